// The desktop entry (resources/pocitko.desktop.in, made for the build tree)
// as a desktop starts it: the test launches the entry with GLib's launcher
// (gio launch, which parses the entry's Exec line as GNOME does) and with
// dex (a launcher of its own, stricter about the Exec line), under its own
// Xvfb, and looks where the program made its Data. The entry names the
// launcher, which starts the build tree's program. Started from a shell the
// program keeps using ./Data of the folder it runs in.

#include "../common/files.h"
#include "../common/xsession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <csignal>
#include <sys/types.h>

#include <memory>

using namespace xtest;

namespace {

const QString kMainWindow = QStringLiteral("^Počítko 7\\.1w \\(SMS\\): 0$");

// The first run's files, as the program writes them.
bool holdsDefaults(const QString &data)
{
    return QFileInfo(data + QStringLiteral("/sms.txt")).isFile()
        && readBytes(data + QStringLiteral("/sms1.txt")) == "32766"
        && readBytes(data + QStringLiteral("/sms2.txt")) == "Bixel :) ";
}

} // namespace

class TestLauncher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void fromTheMenu_data();
    void fromTheMenu();
    void fromTheMenuKeepsTheData();
    void fromAShell();
    void folderThatCannotBeMade();

private:
    // Launches the entry in the environment, from the folder, with gio or
    // dex; gives whether the launcher launched it.
    bool launch(const QProcessEnvironment &env, const QString &from,
                const QString &launcher = QStringLiteral("gio"));
    // Waits for the program's main window and ends the program by its pid.
    bool waitAndEnd(const QProcessEnvironment &env);
    QProcessEnvironment environment() const;

    XSession m_x;
    std::unique_ptr<QTemporaryDir> m_root;
};

void TestLauncher::initTestCase()
{
    QVERIFY2(QFileInfo(QStringLiteral(POCITKO_BINARY)).isExecutable(), POCITKO_BINARY " is not built");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty(),
             "gio, GLib's launcher, is missing (package libglib2.0-bin)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("dex")).isEmpty(), "dex is missing (package dex)");
    QString why;
    QVERIFY2(m_x.start(&why), qPrintable(why));
}

void TestLauncher::cleanup()
{
    m_x.endPrograms();
    // What the launcher started is no child of the test's: a program left
    // running by a failed test is ended by its window's pid.
    for (const Wid window : m_x.windowsNamed(QStringLiteral("^Počítko"))) {
        const ToolRun run = m_x.tool(QStringLiteral("xdotool"),
                                     {QStringLiteral("getwindowpid"), QString::number(window)});
        const pid_t pid = pid_t(run.out.trimmed().toInt());
        if (pid > 1)
            ::kill(pid, SIGTERM);
    }
    (void)m_x.waitForWindows(QStringLiteral("^Počítko"), 0);
    m_root.reset();
}

// A home and a folder to start from; no XDG_DATA_HOME unless the test sets
// one. The program is not on PATH: the entry names its launcher by its path.
QProcessEnvironment TestLauncher::environment() const
{
    QProcessEnvironment env = m_x.environment();
    env.insert(QStringLiteral("HOME"), m_root->filePath(QStringLiteral("home")));
    return env;
}

bool TestLauncher::launch(const QProcessEnvironment &env, const QString &from, const QString &launcher)
{
    QStringList args{QStringLiteral(DESKTOP_ENTRY)};
    if (launcher == QLatin1String("gio"))
        args.prepend(QStringLiteral("launch"));
    const ToolRun run = m_x.tool(launcher, args, env, from);
    return run.ok();
}

bool TestLauncher::waitAndEnd(const QProcessEnvironment &env)
{
    const Wid window = m_x.waitForWindow(kMainWindow);
    if (!window)
        return false;
    const ToolRun run = m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), QString::number(window)},
                                 env);
    const pid_t pid = pid_t(run.out.trimmed().toInt());
    if (pid <= 1)
        return false;
    ::kill(pid, SIGTERM);
    return m_x.waitForWindows(kMainWindow, 0).isEmpty();
}

void TestLauncher::fromTheMenu_data()
{
    QTest::addColumn<QString>("launcher");
    QTest::addColumn<bool>("setDataHome");
    QTest::addColumn<QString>("dataHome"); // under the test's folder, unless relative
    QTest::addColumn<QString>("expected"); // the data folder, under the test's folder

    for (const char *launcher : {"gio", "dex"}) {
        const QString l = QString::fromLatin1(launcher);
        const auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", launcher, name) << l; };
        row("XDG_DATA_HOME, missing") << true << "xdg/data" << "xdg/data/pocitko/Data";
        row("XDG_DATA_HOME unset") << false << "" << "home/.local/share/pocitko/Data";
        row("XDG_DATA_HOME empty") << true << "" << "home/.local/share/pocitko/Data";
        // A relative path is no valid XDG_DATA_HOME: it is ignored.
        row("XDG_DATA_HOME relative") << true << "relative/data" << "home/.local/share/pocitko/Data";
        row("XDG_DATA_HOME of shell characters")
            << true << "it's a \"data\" $HOME; `x` & * ~" << "it's a \"data\" $HOME; `x` & * ~/pocitko/Data";
    }
}

void TestLauncher::fromTheMenu()
{
    QFETCH(QString, launcher);
    QFETCH(bool, setDataHome);
    QFETCH(QString, dataHome);
    QFETCH(QString, expected);

    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    const QString from = m_root->filePath(QStringLiteral("from"));
    QVERIFY(QDir().mkpath(from));
    QProcessEnvironment env = environment();
    if (setDataHome) {
        const bool absolute = !dataHome.isEmpty() && !dataHome.startsWith(QLatin1String("relative"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), absolute ? m_root->filePath(dataHome) : dataHome);
    }

    QVERIFY2(launch(env, from, launcher), qPrintable(launcher + QStringLiteral(" did not launch the entry")));
    const QString data = m_root->filePath(expected);
    QVERIFY2(QTest::qWaitFor([&] { return holdsDefaults(data); }, kWaitMs),
             qPrintable(QStringLiteral("no Data with the first run's files in ") + data));
    QVERIFY(waitAndEnd(env));
    // The private data folder, and nothing where the launcher was started.
    QCOMPARE(QFileInfo(QFileInfo(data).absolutePath()).permissions() & QFile::ReadOther, QFileDevice::Permissions());
    QCOMPARE(QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("home/Data"))));
}

// A second start finds the messages of the first where it left them.
void TestLauncher::fromTheMenuKeepsTheData()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    const QString data = m_root->filePath(QStringLiteral("home/.local/share/pocitko/Data"));
    QVERIFY(QDir().mkpath(data));
    QFile messages(data + QStringLiteral("/sms.txt"));
    QVERIFY(messages.open(QIODevice::WriteOnly));
    QVERIFY(messages.write("Ahoj\r\n") == 6);
    messages.close();
    const QProcessEnvironment env = environment();
    QVERIFY(launch(env, m_root->path()));
    // One message in the list: "Všetky" is enabled, which the caption does
    // not show; the file is left as it was and the defaults are added.
    QVERIFY(QTest::qWaitFor([&] { return holdsDefaults(data); }, kWaitMs));
    QVERIFY(waitAndEnd(env));
    QCOMPARE(readBytes(messages.fileName()), QByteArray("Ahoj\r\n"));
}

// From a shell, the program reads no XDG_DATA_HOME: ./Data as always.
void TestLauncher::fromAShell()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    const QString from = m_root->filePath(QStringLiteral("from"));
    QVERIFY(QDir().mkpath(from));
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_root->filePath(QStringLiteral("xdg")));
    QVERIFY(m_x.startProgram(QStringLiteral(POCITKO_BINARY), {}, from, env));
    QVERIFY(QTest::qWaitFor([&] { return holdsDefaults(from + QStringLiteral("/Data")); }, kWaitMs));
    QVERIFY(m_x.waitForWindow(kMainWindow));
    QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("xdg"))));
    QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("home"))));
}

// XDG_DATA_HOME is a file: the folder cannot be made, and the program does
// not start (rather than keep its data where it was launched from).
void TestLauncher::folderThatCannotBeMade()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QFile file(m_root->filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString from = m_root->filePath(QStringLiteral("from"));
    QVERIFY(QDir().mkpath(from));
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), file.fileName());
    // The command starts and ends at once; a second launch of a program
    // that does start is the mark that the first had its time.
    QVERIFY(launch(env, from));
    QProcessEnvironment good = environment();
    good.insert(QStringLiteral("XDG_DATA_HOME"), m_root->filePath(QStringLiteral("good")));
    QVERIFY(launch(good, from));
    QVERIFY(waitAndEnd(good));
    QCOMPARE(QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("home"))));
    QVERIFY(QFileInfo(m_root->filePath(QStringLiteral("file"))).isFile());
}

QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
