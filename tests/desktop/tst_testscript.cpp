// ./test.sh, the run of every test: its last line, and the only one on its
// standard output, is the verdict over all its parts, "N passed, N failed,
// N skipped", each test of a CTest run counted once and each other part
// once, followed by the parts that failed and the tests that failed in
// them; its exit status is 0 only when nothing failed, and a part that
// fails does not keep the next ones from running. The script runs in a copy
// of the repository's layout whose tools/setup.sh installs nothing and
// builds small CTest projects of passing, failing, skipped, disabled and
// missing tests, and whose other parts pass, fail or skip as a row says;
// the counting is CTest's own.

#include "../common/files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWaitMs = 120000;

// A CTest project of one test per word of RESULTS, named tN_WORD.
const QByteArray kSuite = R"cmake(cmake_minimum_required(VERSION 3.25)
project(suite NONE)
enable_testing()
set(i 0)
foreach(result IN LISTS RESULTS)
  math(EXPR i "${i} + 1")
  set(name t${i}_${result})
  if(result STREQUAL "pass" OR result STREQUAL "disabled")
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E true)
  elseif(result STREQUAL "fail")
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E false)
  elseif(result STREQUAL "skip")
    add_test(NAME ${name} COMMAND sh -c "exit 77")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  elseif(result STREQUAL "missing")
    add_test(NAME ${name} COMMAND ${CMAKE_BINARY_DIR}/no-such-program)
  endif()
  if(result STREQUAL "disabled")
    set_tests_properties(${name} PROPERTIES DISABLED ON)
  endif()
endforeach()
)cmake";

// pocitko_build builds the suite of TEST_SUITE; each part leaves a mark in
// TEST_MARKS when it runs.
const QByteArray kSetup = R"sh(POCITKO_PACKAGES=()
POCITKO_TEST_PACKAGES=()
pocitko_install() { echo "installing"; [ -z "${TEST_INSTALL_FAILS:-}" ]; }
pocitko_build() {
  touch "$TEST_MARKS/build"
  [ -z "${TEST_BUILD_FAILS:-}" ] || { echo "main.cpp:1: error: it broke" >&2; return 1; }
  cmake -S "$TEST_PROJECT" -B "$2" "-DRESULTS=$TEST_SUITE" >/dev/null
}
)sh";

const QByteArray kPackageCheck = R"sh(#!/bin/sh
touch "$TEST_MARKS/package"
case $TEST_PACKAGE in
  skip) echo "package check: SKIPPED: the build dependencies are not installed" >&2 ;;
  fail) echo "package check: FAIL: lintian" >&2; exit 1 ;;
esac
echo "package check: pocitko_7.1w_amd64.deb passed" >&2
)sh";

const QByteArray kFuzz = R"sh(#!/bin/sh
touch "$TEST_MARKS/fuzz"
[ "$TEST_FUZZ" = pass ]
)sh";

// The sanitizer run: its own suite, TEST_SANITIZE ("broken": its build
// fails before any test runs).
const QByteArray kSanitize = R"sh(#!/bin/sh
touch "$TEST_MARKS/sanitize"
[ "$TEST_SANITIZE" != broken ] || { echo "g++: error: it broke" >&2; exit 1; }
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$TEST_PROJECT" -B "$top/build-asan" "-DRESULTS=$TEST_SANITIZE" >/dev/null || exit 1
cd "$top/build-asan" && ctest --output-on-failure
)sh";

} // namespace

class TestTestScript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void verdict_data();
    void verdict();
};

void TestTestScript::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("ctest")).isEmpty())
        QFAIL("cmake and ctest are needed to run the suites");
}

void TestTestScript::verdict_data()
{
    QTest::addColumn<QString>("suite"); // the tests of the suite in build/
    QTest::addColumn<QString>("package"); // pass, fail, skip
    QTest::addColumn<QString>("fuzz"); // pass, fail
    QTest::addColumn<QString>("sanitize"); // the tests of the sanitizer run, or broken
    QTest::addColumn<QString>("failing"); // install, build, or empty
    QTest::addColumn<QString>("expected"); // the verdict line
    QTest::addColumn<int>("status");

    QTest::newRow("all pass") << "pass;pass;pass" << "pass" << "pass" << "pass;pass" << ""
                              << "test.sh: 7 passed, 0 failed, 0 skipped" << 0;
    QTest::newRow("skipped and disabled tests") << "pass;skip;disabled" << "skip" << "pass" << "skip;pass" << ""
                                                << "test.sh: 3 passed, 0 failed, 4 skipped" << 0;
    QTest::newRow("a test fails") << "pass;fail;skip;pass" << "pass" << "pass" << "pass" << ""
                                  << "test.sh: 5 passed, 1 failed, 1 skipped; FAILED: ctest in build/ (t2_fail)"
                                  << 1;
    QTest::newRow("a test cannot run") << "missing;pass" << "pass" << "pass" << "pass" << ""
                                       << "test.sh: 4 passed, 1 failed, 0 skipped; FAILED: ctest in build/ (t1_missing)"
                                       << 1;
    QTest::newRow("failures in every part")
        << "fail;fail;pass" << "fail" << "fail" << "pass;fail" << ""
        << "test.sh: 2 passed, 5 failed, 0 skipped; FAILED: ctest in build/ (t1_fail, t2_fail); "
           "tools/package-check.sh; fuzz/run.sh; tools/sanitize.sh (t2_fail)"
        << 1;
    QTest::newRow("the sanitizer build fails") << "pass" << "pass" << "pass" << "broken" << ""
                                               << "test.sh: 3 passed, 1 failed, 0 skipped; FAILED: tools/sanitize.sh "
                                                  "(no test ran, status 1)"
                                               << 1;
    QTest::newRow("the build fails") << "pass" << "pass" << "pass" << "pass" << "build"
                                     << "test.sh: 0 passed, 1 failed, 0 skipped; FAILED: the build in build/" << 1;
    QTest::newRow("the packages cannot be installed")
        << "pass" << "pass" << "pass" << "pass" << "install"
        << "test.sh: 0 passed, 1 failed, 0 skipped; FAILED: installing the packages (tools/setup.sh)" << 1;
}

void TestTestScript::verdict()
{
    QFETCH(QString, suite);
    QFETCH(QString, package);
    QFETCH(QString, fuzz);
    QFETCH(QString, sanitize);
    QFETCH(QString, failing);
    QFETCH(QString, expected);
    QFETCH(int, status);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir top(root.path());
    QVERIFY(top.mkpath(QStringLiteral("repo/tools")) && top.mkpath(QStringLiteral("repo/fuzz"))
            && top.mkpath(QStringLiteral("project")) && top.mkpath(QStringLiteral("marks")));
    QFile script(QStringLiteral(TEST_SCRIPT));
    QVERIFY(script.open(QIODevice::ReadOnly));
    QVERIFY(writeExecutable(top.filePath(QStringLiteral("repo/test.sh")), script.readAll()));
    QVERIFY(writeBytes(top.filePath(QStringLiteral("repo/tools/setup.sh")), kSetup));
    QVERIFY(writeExecutable(top.filePath(QStringLiteral("repo/tools/package-check.sh")), kPackageCheck));
    QVERIFY(writeExecutable(top.filePath(QStringLiteral("repo/fuzz/run.sh")), kFuzz));
    QVERIFY(writeExecutable(top.filePath(QStringLiteral("repo/tools/sanitize.sh")), kSanitize));
    QVERIFY(writeBytes(top.filePath(QStringLiteral("project/CMakeLists.txt")), kSuite));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TEST_PROJECT"), top.filePath(QStringLiteral("project")));
    env.insert(QStringLiteral("TEST_MARKS"), top.filePath(QStringLiteral("marks")));
    env.insert(QStringLiteral("TEST_SUITE"), suite);
    env.insert(QStringLiteral("TEST_PACKAGE"), package);
    env.insert(QStringLiteral("TEST_FUZZ"), fuzz);
    env.insert(QStringLiteral("TEST_SANITIZE"), sanitize);
    if (failing == QLatin1String("install"))
        env.insert(QStringLiteral("TEST_INSTALL_FAILS"), QStringLiteral("1"));
    if (failing == QLatin1String("build"))
        env.insert(QStringLiteral("TEST_BUILD_FAILS"), QStringLiteral("1"));

    QProcess run;
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(root.path());
    run.start(QStringLiteral("bash"), {top.filePath(QStringLiteral("repo/test.sh"))});
    QVERIFY(run.waitForFinished(kWaitMs));
    const QByteArray out = run.readAllStandardOutput();
    const QByteArray err = run.readAllStandardError();
    QVERIFY2(run.exitStatus() == QProcess::NormalExit, err.constData());
    QCOMPARE(QString::fromUtf8(out), expected + u'\n');
    QVERIFY2(run.exitCode() == status, err.constData());

    // Every part ran, one failing or not, unless the set-up or the build
    // of the suite failed; their output is shown.
    const QStringList marks = QDir(top.filePath(QStringLiteral("marks"))).entryList(QDir::Files, QDir::Name);
    if (failing == QLatin1String("install")) {
        QCOMPARE(marks, QStringList());
    } else if (failing == QLatin1String("build")) {
        QCOMPARE(marks, QStringList{QStringLiteral("build")});
        QVERIFY2(err.contains("error: it broke"), err.constData());
    } else {
        QCOMPARE(marks, (QStringList{QStringLiteral("build"), QStringLiteral("fuzz"), QStringLiteral("package"),
                                     QStringLiteral("sanitize")}));
        QVERIFY2(err.contains("tests passed") && err.contains("package check:"), err.constData());
    }
}

QTEST_GUILESS_MAIN(TestTestScript)
#include "tst_testscript.moc"
