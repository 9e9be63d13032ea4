// ./run.sh, the way to start the program from a clone: run from the
// clone's own folder it starts the program where the desktop entry does
// ($XDG_DATA_HOME/pocitko), from any other folder in that folder; it says
// nothing while all is well (the build's output goes to a log) and shows
// the build's output when the build fails. The script runs in a copy of the
// repository's layout whose tools/setup.sh installs nothing and whose build
// prints a lot, and whose program says where it was started.

#include "../common/files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWaitMs = 30000;

const QByteArray kSetup = R"sh(POCITKO_PACKAGES=()
pocitko_install() { :; }
pocitko_build() {
  echo "-- Configuring done"
  echo "-- Could NOT find XKB (missing: XKB_LIBRARY XKB_INCLUDE_DIR)" >&2
  echo "[100%] Built target pocitko"
  if [ -n "${TEST_BUILD_FAILS:-}" ]; then echo "main.cpp:1: error: it broke" >&2; return 1; fi
}
)sh";

// The program: where it runs, then its arguments.
const QByteArray kProgram = "#!/bin/sh\npwd -P\nprintf '%s\\n' \"$@\"\n";

} // namespace

class TestRunScript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folder_data();
    void folder();
};

void TestRunScript::folder_data()
{
    QTest::addColumn<QString>("from"); // under the test's folder; "repo" is the clone
    QTest::addColumn<QString>("dataHome"); // "-": unset; "@" stands for the test's folder
    QTest::addColumn<bool>("oldData"); // a Data folder in the clone, of an earlier run
    QTest::addColumn<bool>("buildFails");
    QTest::addColumn<QString>("expected"); // where the program starts; empty: it does not

    QTest::newRow("the clone, XDG_DATA_HOME unset") << "repo" << "-" << false << false << "home/.local/share/pocitko";
    QTest::newRow("the clone, XDG_DATA_HOME") << "repo" << "@/xdg data" << false << false << "xdg data/pocitko";
    QTest::newRow("the clone, XDG_DATA_HOME empty") << "repo" << "" << false << false << "home/.local/share/pocitko";
    QTest::newRow("the clone, XDG_DATA_HOME relative")
        << "repo" << "xdg" << false << false << "home/.local/share/pocitko";
    QTest::newRow("the clone, with an old Data") << "repo" << "-" << true << false << "home/.local/share/pocitko";
    QTest::newRow("another folder") << "elsewhere" << "@/xdg" << false << false << "elsewhere";
    QTest::newRow("a folder in the clone") << "repo/docs" << "-" << false << false << "repo/docs";
    QTest::newRow("the build fails") << "repo" << "-" << false << true << "";
}

void TestRunScript::folder()
{
    QFETCH(QString, from);
    QFETCH(QString, dataHome);
    QFETCH(bool, oldData);
    QFETCH(bool, buildFails);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir top(root.path());
    QVERIFY(top.mkpath(QStringLiteral("repo/tools")) && top.mkpath(QStringLiteral("repo/build"))
            && top.mkpath(QStringLiteral("repo/docs")) && top.mkpath(QStringLiteral("elsewhere"))
            && top.mkpath(QStringLiteral("home")));
    QFile script(QStringLiteral(RUN_SCRIPT));
    QVERIFY(script.open(QIODevice::ReadOnly));
    QVERIFY(writeExecutable(top.filePath(QStringLiteral("repo/run.sh")), script.readAll()));
    QVERIFY(writeBytes(top.filePath(QStringLiteral("repo/tools/setup.sh")), kSetup));
    QVERIFY(writeExecutable(top.filePath(QStringLiteral("repo/build/pocitko")), kProgram));
    if (oldData)
        QVERIFY(top.mkpath(QStringLiteral("repo/Data")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), top.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    if (dataHome != QLatin1String("-"))
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString(dataHome).replace(u'@', root.path()));
    if (buildFails)
        env.insert(QStringLiteral("TEST_BUILD_FAILS"), QStringLiteral("1"));

    QProcess run;
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(top.filePath(from));
    run.start(QStringLiteral("bash"), {top.filePath(QStringLiteral("repo/run.sh")), QStringLiteral("-v")});
    QVERIFY(run.waitForFinished(kWaitMs));
    const QByteArray out = run.readAllStandardOutput();
    const QByteArray err = run.readAllStandardError();

    // The build's output is in the log either way.
    QFile log(top.filePath(QStringLiteral("repo/build/run.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("Could NOT find XKB"));
    if (buildFails) {
        QCOMPARE(run.exitCode(), 1);
        QCOMPARE(out, QByteArray());
        QVERIFY2(err.contains("Could NOT find XKB") && err.contains("error: it broke"), err.constData());
        QVERIFY2(err.contains("run.sh: the build failed"), err.constData());
        QVERIFY(!QFileInfo::exists(top.filePath(QStringLiteral("home/.local"))));
        return;
    }
    QCOMPARE(run.exitCode(), 0);
    const QString folder = QFileInfo(top.filePath(expected)).canonicalFilePath();
    QVERIFY2(!folder.isEmpty(), qPrintable(expected + QStringLiteral(" was not made")));
    QCOMPARE(QString::fromLocal8Bit(out), folder + QStringLiteral("\n-v\n"));
    if (oldData) {
        QVERIFY2(err.contains("/repo/Data, of an earlier run, is not used") && err.contains("mv \""),
                 err.constData());
    } else {
        QCOMPARE(err, QByteArray());
    }
    if (expected.endsWith(QLatin1String("/pocitko"))) {
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
    } else {
        // Run elsewhere, it makes no data folder of its own.
        QVERIFY(!QFileInfo::exists(top.filePath(QStringLiteral("home/.local"))));
        QVERIFY(!QFileInfo::exists(top.filePath(QStringLiteral("xdg"))));
    }
}

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_runscript.moc"
