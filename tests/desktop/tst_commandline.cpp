// The built program started from a terminal: --help and --version (-h, -v)
// answer on standard output without a window or a display; without a
// display the program says in one line which variable is missing and ends
// with 1; a platform that needs no display (offscreen, chosen by Qt's own
// option or its variable) starts the program as before. Each run is in an
// empty folder of its own, which only a started program may fill.

#include "../common/files.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWaitMs = 30000;

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The environment of a terminal without any display: no DISPLAY, no
// WAYLAND_DISPLAY, no platform chosen; then the variables given.
QProcessEnvironment environment(const QStringList &set)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    for (const QString &pair : set) {
        const qsizetype equals = pair.indexOf(u'=');
        env.insert(pair.left(equals), pair.mid(equals + 1));
    }
    return env;
}

// The built program started in the given empty folder, in a terminal's
// environment with the variables given.
void startIn(QProcess &program, const QTemporaryDir &folder, const QStringList &variables,
             const QStringList &arguments)
{
    program.setWorkingDirectory(folder.path());
    program.setProcessEnvironment(environment(variables));
    program.start(QStringLiteral(POCITKO_BINARY), arguments);
}

// Empty when the program ended by itself with the code given, else what
// it did instead.
QByteArray endedOtherwise(QProcess &program, int code)
{
    if (!program.waitForFinished(kWaitMs))
        return "the program did not end";
    if (program.exitStatus() != QProcess::NormalExit)
        return "the program crashed";
    if (program.exitCode() != code)
        return "the program ended with " + QByteArray::number(program.exitCode());
    return QByteArray();
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
    void noDisplay_data();
    void noDisplay();
    void platformWithoutDisplay_data();
    void platformWithoutDisplay();
};

void TestCommandLine::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("help"); // else the version

    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << true;
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << true;
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << false;
    QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << false;
    QTest::newRow("after another argument") << QStringList{QStringLiteral("sms.txt"), QStringLiteral("-h")} << true;
    QTest::newRow("the first of two") << QStringList{QStringLiteral("-v"), QStringLiteral("--help")} << false;
    QTest::newRow("beside a Qt option")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--version")} << false;
}

void TestCommandLine::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, help);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess program;
    startIn(program, folder, {}, arguments);
    const QByteArray ended = endedOtherwise(program, 0);
    QVERIFY2(ended.isEmpty(), ended.constData());
    QCOMPARE(program.readAllStandardError(), QByteArray());
    const QByteArray out = program.readAllStandardOutput();
    if (help) {
        QVERIFY2(out.startsWith("Usage: pocitko "), out.constData());
        for (const char *option : {"  -h, --help ", "  -v, --version ", "-platform"})
            QVERIFY2(out.contains(option), option);
        QVERIFY(out.endsWith('\n'));
    } else {
        QCOMPARE(out, QByteArray("pocitko " POCITKO_VERSION "\n"));
    }
    QCOMPARE(entries(folder.path()), QStringList());
}

void TestCommandLine::noDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QByteArray>("missing");

    const QByteArray neither = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    QTest::newRow("no variable") << QStringList() << QStringList() << neither;
    QTest::newRow("empty variables") << QStringList() << QStringList{QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY=")}
                                     << neither;
    QTest::newRow("X11 or Wayland") << QStringList() << QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland;xcb")}
                                    << neither;
    QTest::newRow("X11 chosen, Wayland there")
        << QStringList() << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("WAYLAND_DISPLAY=wayland-0")}
        << QByteArray("DISPLAY is not set");
    QTest::newRow("Wayland chosen, X11 there")
        << QStringList() << QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland"), QStringLiteral("DISPLAY=:0")}
        << QByteArray("WAYLAND_DISPLAY is not set");
    QTest::newRow("-platform xcb over offscreen")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb")}
        << QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen")} << QByteArray("DISPLAY is not set");
}

void TestCommandLine::noDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, variables);
    QFETCH(QByteArray, missing);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess program;
    startIn(program, folder, variables, arguments);
    const QByteArray ended = endedOtherwise(program, 1);
    QVERIFY2(ended.isEmpty(), ended.constData());
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    const QByteArray err = program.readAllStandardError();
    QCOMPARE(err.count('\n'), 1);
    QVERIFY2(err.endsWith(", and " + missing + '\n'), err.constData());
    QVERIFY2(err.startsWith("pocitko: Počítko needs a graphical session (X11 or Wayland)"), err.constData());
    // Nothing was started, so nothing was written.
    QCOMPARE(entries(folder.path()), QStringList());
}

void TestCommandLine::platformWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("variables");

    QTest::newRow("QT_QPA_PLATFORM=offscreen") << QStringList() << QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen")};
    QTest::newRow("-platform offscreen") << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")}
                                         << QStringList();
    QTest::newRow("--platform offscreen over xcb")
        << QStringList{QStringLiteral("--platform"), QStringLiteral("offscreen")}
        << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb")};
}

// The program starts: it makes its data files, and runs until it is ended.
void TestCommandLine::platformWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, variables);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess program;
    startIn(program, folder, variables, arguments);
    QVERIFY(program.waitForStarted(kWaitMs));
    const QString limit = folder.filePath(QStringLiteral("Data/sms1.txt"));
    const bool started = QTest::qWaitFor(
        [&] { return program.state() != QProcess::Running || readBytes(limit) == "32766"; }, kWaitMs);
    const QProcess::ProcessState state = program.state();
    program.terminate();
    if (!program.waitForFinished(kWaitMs))
        program.kill();
    QVERIFY2(started, "no Data/sms1.txt with the default limit");
    QVERIFY2(state == QProcess::Running, program.readAllStandardError().constData());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
