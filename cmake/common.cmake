# What the program, its tests and benchmarks, and the fuzz targets are all
# built with: the project's CMakeLists.txt and fuzz/CMakeLists.txt (a
# project of its own, built with clang) include this right after project().

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release)
endif()

# Qt's signals, slots and emit are spelt Q_SIGNALS, Q_SLOTS and Q_EMIT in
# every source, generated ones included.
add_compile_definitions(QT_NO_KEYWORDS)

# One warnings setting for every target, tests and benchmarks included;
# the test run makes them errors.
option(POCITKO_WERROR "Treat compiler warnings as errors" OFF)
add_library(pocitko_warnings INTERFACE)
target_compile_options(pocitko_warnings INTERFACE -Wall -Wextra $<$<BOOL:${POCITKO_WERROR}>:-Werror>)
