#pragma once

#include "toolkit/tapplication.h"

#include <QTest>

// The windows need the program's own application object, so the tests run
// under a TApplication instead of QTEST_MAIN's QApplication.
#define POCITKO_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TApplication app(argc, argv);                                                              \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
