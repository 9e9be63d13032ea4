/*
 * Runs programs on an Xvfb display of the tests' own and works them from outside, through
 * command-line X tools whose printed text it parses. start() comes first, as the display it learns
 * goes into the environment of the later processes; addLetterKeys() and startWindowManager()
 * follow before the tested programs. Little is remembered about windows: a question runs its tool
 * afresh, and the waiting methods repeat the question until the answer fits or time runs out. What
 * is kept of the window manager (its entry, its windows, its client's id base) decides which
 * windows count as the programs' own. stop() ends the processes, the X server last.
 */
#include "xsession.h"

#include "diewithtest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <memory>
#include <utility>

#include <sched.h>
#include <unistd.h>

#ifdef POCITKO_XSESSION_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace xtest {

// Hexadecimal, as xwininfo prints ids: 1 and 255 give "[0x1, 0xff]", an empty list "[]".
QString toString(const WidList &ids)
{
    QStringList parts;
    for (Wid id : ids)
        parts.append(QStringLiteral("0x%1").arg(id, 0, 16));
    return u'[' + parts.join(u", ") + u']';
}

// A line that is not wholly a decimal number is dropped, so the empty output of a failed tool
// becomes an empty list.
WidList parseDecimalIds(const QByteArray &out)
{
    WidList ids;
    for (const QByteArray &line : out.split('\n')) {
        bool ok = false;
        const Wid id = line.trimmed().toUInt(&ok);
        if (ok)
            ids.append(id);
    }
    return ids;
}

bool endedWithZero(QProcess *program, QString *why)
{
    // Comes first because a program that never started is also "not running", and its exit status
    // and code could pass for a good end.
    if (program->error() == QProcess::FailedToStart) {
        *why = QStringLiteral("the program never started");
        return false;
    }
    // A program whose end the event loop has already seen is not waited for:
    // waitForFinished() says false for it.
    if (program->state() != QProcess::NotRunning && !program->waitForFinished(kWaitMs)) {
        *why = QStringLiteral("the program is still running");
        return false;
    }
    // Before the exit code, which means nothing after a crash.
    if (program->exitStatus() != QProcess::NormalExit) {
        *why = QStringLiteral("the program crashed");
        return false;
    }
    if (program->exitCode() != 0) {
        *why = QStringLiteral("exit code %1").arg(program->exitCode());
        return false;
    }
    return true;
}

namespace {

// The processes whose parent is the one given.
QList<pid_t> childrenOf(pid_t parent)
{
    // Direct children only, from one pass over /proc; grandchildren are not followed.
    QList<pid_t> children;
    const QByteArray wanted = QByteArray::number(parent);
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(name));
        // A process may end between the listing and this open, which is no error here.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold blanks.
        const QByteArray line = stat.readAll();
        // Counts from the last ")", since the name may hold that character as well: "12 (a b) S 7
        // ..." leaves "S", "7", ..., and field 1 is the parent, 7.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == wanted)
            children.append(pid_t(name.toInt()));
    }
    return children;
}

} // namespace

// --- the X server -------------------------------------------------------------

bool XSession::start(QString *why, const QSize &screen)
{
    // Kept for centringError(), which takes the whole screen where no area is given.
    m_screen = screen;
    // Asked beforehand because tool() does not report a missing program: its output would just be
    // empty and look like "no windows".
    for (const char *program : {"Xvfb", "xdotool", "xwininfo"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            *why = QStringLiteral("%1 is missing (packages xvfb, xdotool, x11-utils)").arg(QLatin1String(program));
            return false;
        }
    }
    if (!m_runtimeDir.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    // Xvfb picks a free display itself and writes its number to the given
    // descriptor once it accepts clients, so parallel runs never collide.
    m_xvfb.setProgram(QStringLiteral("Xvfb"));
    // Descriptor 1 is the standard output, from which the display number is read below. The depth
    // of 24 is the one that grab() insists on, and -noreset keeps the server from resetting when
    // its last client leaves.
    m_xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                         QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    m_xvfb.setStandardErrorFile(QProcess::nullDevice());
    dieWithTest(m_xvfb);
    m_xvfb.start();
    if (!m_xvfb.waitForStarted(kWaitMs)) {
        *why = m_xvfb.errorString();
        return false;
    }
    // The number may come in pieces, and the newline shows that it is whole: a lone "1" could be
    // the start of "12".
    QByteArray number;
    (void)QTest::qWaitFor([&] {
        // A server that has ended will write nothing more, so the wait stops at once; the check
        // after it tells this case from success.
        if (m_xvfb.state() != QProcess::Running)
            return true;
        m_xvfb.waitForReadyRead(50);
        number += m_xvfb.readAllStandardOutput();
        return number.contains('\n');
    }, kWaitMs);
    if (m_xvfb.state() != QProcess::Running) {
        *why = QStringLiteral("Xvfb ended at start");
        return false;
    }
    if (!number.contains('\n')) {
        *why = QStringLiteral("Xvfb did not report its display");
        return false;
    }
    // "99" and its newline become ":99".
    m_display = u':' + QString::fromLatin1(number.trimmed());
#ifdef POCITKO_XSESSION_XCB
    xcb_connection_t *connection = xcb_connect(qPrintable(m_display), nullptr);
    // Stored before the error check: xcb_connect() gives an object even on failure, and stop() has
    // to release it.
    m_connection = connection;
    if (xcb_connection_has_error(connection)) {
        *why = QStringLiteral("no X connection to ") + m_display;
        return false;
    }
#endif
    // The pointer rests in a corner, away from every tooltip.
    const ToolRun move = tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"),
                                                          QStringLiteral("0")});
    // This is also the first proof that a separate client process reaches the display.
    if (!move.ok()) {
        *why = QStringLiteral("xdotool cannot reach the X server");
        return false;
    }
    return true;
}

// The keyboard that Xvfb starts with is the US one. For a letter that it
// lacks, xdotool would bind a spare key for the moment of the key press
// and unbind it right after, and a program that reads the changed keyboard
// map only after the unbinding gets no letter at all. So the letters that
// the tests type get keys of their own, before any program starts.
bool XSession::addLetterKeys(QString *why) const
{
    // Dumps the server's map as text, adds one key to it and loads the result back. It must run
    // after start(), as xkbcomp is given the display's name.
    const QString path = m_runtimeDir.filePath(QStringLiteral("keyboard.xkb"));
    const ToolRun dump = tool(QStringLiteral("xkbcomp"), {QStringLiteral("-xkb"), m_display, path});
    QString map;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            map = QString::fromLatin1(file.readAll());
    }
    // A dump that could not be opened leaves the map empty, which the test of its first word
    // catches. A missing xkbcomp ends here too.
    if (!dump.ok() || !map.startsWith(QLatin1String("xkb_keymap"))) {
        *why = QStringLiteral("xkbcomp cannot read the keyboard map");
        return false;
    }
    const qsizetype keycodes = map.indexOf(QLatin1String("xkb_keycodes"));
    const qsizetype symbols = map.indexOf(QLatin1String("\nxkb_symbols"));
    // The first "};" at the start of a line after the symbols closes their section.
    const qsizetype symbolsEnd = map.indexOf(QLatin1String("\n};"), symbols);
    // A missing symbols section gives -1, which is below the position of the key codes and so is
    // caught by the middle test.
    if (keycodes < 0 || symbols < keycodes || symbolsEnd < 0) {
        *why = QStringLiteral("a keyboard map of an unknown form");
        return false;
    }
    // The key code with the highest number that the map names but gives no
    // symbol and no modifier.
    const QString used = map.mid(symbols, symbolsEnd - symbols);
    // Matches a line such as "<AB01> = 52;". Aliases have a name instead of a number after the "="
    // and are passed over.
    static const QRegularExpression named(QStringLiteral("^\\s*(<\\w+>)\\s*=\\s*(\\d+)\\s*;"),
                                          QRegularExpression::MultilineOption);
    QString free;
    int freeCode = 0;
    QRegularExpressionMatchIterator it = named.globalMatch(map.mid(keycodes, symbols - keycodes));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int code = m.captured(2).toInt();
        // The name is looked up with its angle brackets, so <K1> is not taken as used because
        // <K10> is. The text searched is the symbols section with its modifier lines.
        if (code > freeCode && !used.contains(m.captured(1))) {
            free = m.captured(1);
            freeCode = code;
        }
    }
    if (free.isEmpty()) {
        *why = QStringLiteral("the keyboard map has no free key");
        return false;
    }
    // symbolsEnd is the newline before "};", so one further on the new key becomes the last entry
    // of the section. Its two symbols are the plain and the shifted level.
    map.insert(symbolsEnd + 1, QStringLiteral("    key %1 { [ ccaron, Ccaron ] };\n").arg(free));
    bool written = false;
    {
        // The inner block closes the file, which puts its buffered text on disk before xkbcomp
        // reads it.
        QFile file(path);
        const QByteArray bytes = map.toLatin1();
        // Latin-1 has one byte per character; a short write, as on a full disk, counts as failed.
        written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }
    const ToolRun load = written ? tool(QStringLiteral("xkbcomp"), {path, m_display}) : ToolRun();
    QFile::remove(path);
    if (!load.ok()) {
        *why = QStringLiteral("xkbcomp cannot load the keyboard map");
        return false;
    }
    return true;
}

// The caller's environment becomes that of the bus, and so of the services the bus starts.
bool XSession::startSessionBus(const QProcessEnvironment &env, QString *address, QString *why)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        *why = QStringLiteral("dbus-daemon is missing: install the package dbus-daemon");
        return false;
    }
    m_bus.setProcessEnvironment(env);
    dieWithTest(m_bus);
    // With --nofork the daemon stays the very process that m_bus holds, so stop() can end it. The
    // address comes on the standard output, which is read below.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    // The address comes on the first line once the bus listens.
    QByteArray line;
    (void)QTest::qWaitFor([&] {
        m_bus.waitForReadyRead(50);
        line += m_bus.readAllStandardOutput();
        // A daemon that has ended stops the wait early and shows as an empty address.
        return line.contains('\n') || m_bus.state() == QProcess::NotRunning;
    }, kWaitMs);
    *address = QString::fromUtf8(line.left(line.indexOf('\n'))).trimmed();
    if (address->isEmpty()) {
        *why = QStringLiteral("dbus-daemon gave no address");
        return false;
    }
    return true;
}

// Without a window manager this is an entry with an empty name, for which without() gives a reason
// whatever the offer. With one, the reference is to the session's own entry, which stop() empties.
const WindowManager &XSession::windowManager() const
{
    static const WindowManager none;
    return underWindowManager() ? m_wmEntry : none;
}

bool XSession::startWindowManager(const QString &name, QString *why)
{
    // Needs start() before it and no tested program on the screen yet. Only after the window
    // manager has shown its check window, got ready and agreed with the table are its own windows
    // recorded. A failure on the way may leave processes running, which stop() ends.
    WindowManager wm;
    if (!windowManagerNamed(name, &wm, why))
        return false;
    // A home inside the temporary folder keeps the settings of the user who runs the tests out of
    // it.
    const QString home = m_runtimeDir.filePath(QStringLiteral("wm-home"));
    QDir().mkpath(home);
    // complete() has refused an entry without a command, so there is a first word.
    const QString program = wm.command.first();
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        *why = QStringLiteral("%1 is missing: install %2").arg(program, wm.packages.join(u' '));
        return false;
    }
    // A program that it calls and that would do what no test wants (fluxbox
    // sets the wallpaper through fbsetbg, which without a wallpaper program
    // opens a message window of its own): a stand-in that does nothing comes
    // first in its path.
    QDir().mkpath(home + QStringLiteral("/bin"));
    for (const QString &stubbed : std::as_const(wm.stubs)) {
        // The script ends with 0, so its caller sees success. Without the execute permission the
        // path search would pass over it and find the real program.
        QFile stub(home + QStringLiteral("/bin/") + stubbed);
        if (!stub.open(QIODevice::WriteOnly | QIODevice::Truncate) || stub.write("#!/bin/sh\nexit 0\n") <= 0
            || !stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
            *why = QStringLiteral("cannot write the stand-in for ") + stubbed;
            return false;
        }
    }
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    // Settings in memory, not in a dconf of the machine's.
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    // Taken out first, so that an entry without "needs = session-bus" gets no bus address at all
    // rather than that of the machine's session.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    if (wm.sessionBus) {
        // A session bus of the session's own, ended with it.
        QString address;
        if (!startSessionBus(env, &address, why))
            return false;
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    }
    env.insert(QStringLiteral("PATH"), home + QStringLiteral("/bin:") + env.value(QStringLiteral("PATH")));
    // Last, so that the table can override what was set above. The name ends at the first "=":
    // "A=b=c" sets A to "b=c".
    for (const QString &setting : std::as_const(wm.env))
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    // Needed from here on: agreesWithTheTable() compares against m_wmEntry.
    m_wmEntry = wm;
    m_wm.setProcessEnvironment(env);
    // Both channels go to the null device together, so no unread pipe can fill up and hold the
    // window manager back.
    m_wm.setProcessChannelMode(QProcess::MergedChannels);
    m_wm.setStandardOutputFile(QProcess::nullDevice());
    dieWithTest(m_wm);
    m_wm.start(program, wm.command.mid(1));
    if (!m_wm.waitForStarted(kWaitMs)) {
        *why = name + QStringLiteral(" did not start");
        return false;
    }
    // EWMH's check window shows that it has taken over the screen.
    const QString check = pollFor(
        [&] {
            const ToolRun run = tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-notype"),
                                                                QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            // "ended" stands in for the output once the process is gone, which stops the polling
            // at once instead of after the full time.
            return m_wm.state() == QProcess::Running ? QString::fromUtf8(run.out) : QStringLiteral("ended");
        },
        [](const QString &out) { return out.contains(QLatin1String("window id")) || out == u"ended"; });
    if (!check.contains(QLatin1String("window id"))) {
        *why = name + QStringLiteral(" never took over the screen");
        return false;
    }
    // The output ends in "window id # 0x600003"; what follows the "#" is read as hexadecimal, for
    // which the 0x is allowed.
    const Wid checkWindow = check.section(u'#', 1).trimmed().toUInt(nullptr, 16);
    // One that takes over the screen before it is ready says when it is
    // (herbstluftwm, started locked, unlocks at its configuration's end,
    // once its rules are in).
    if (!wm.ready.isEmpty()
        && !QTest::qWaitFor([&] { return tool(wm.ready.first(), wm.ready.mid(1)).ok(); }, kWaitMs)) {
        *why = QStringLiteral("%1 never got ready: %2 never ended with 0").arg(name, wm.ready.join(u' '));
        return false;
    }
    if (!agreesWithTheTable(why))
        return false;
    m_wmWindows.append(checkWindow);
    // With the mask 0x1fffff, a check window 0x600003 gives the base 0x600000, which marks other
    // windows of the same client.
    m_wmClientBase = checkWindow & ~resourceIdMask();
    // Set after the base, so this adds just the override-redirect windows that the base does not
    // cover, such as those of a helper process. A pop-up of a tested program open at this moment
    // would be taken for the window manager's from then on.
    m_wmWindows += viewableWindows(true);
    return true;
}

// Three of the offers have an atom to compare; the others rest on the table alone. *why is written
// on success as well, with an empty text.
bool XSession::agreesWithTheTable(QString *why) const
{
    // What the window manager says of itself on the root window, against
    // what the table says it offers: a wrong table would have checks skip
    // or wait for a state that never comes.
    const std::pair<Offer, QString> told[] = {
        {Offer::FrameExtents, QStringLiteral("_NET_FRAME_EXTENTS")},
        {Offer::AllowedActions, QStringLiteral("_NET_WM_ALLOWED_ACTIONS")},
        {Offer::Above, QStringLiteral("_NET_WM_STATE_ABOVE")},
    };
    auto disagreement = [&] {
        const QString out = QString::fromUtf8(
            tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTED")}).out);
        // Splits "... = _NET_A, _NET_B" into whole names, so that an atom is not found within a
        // longer one.
        const QStringList supported = out.section(u'=', 1).trimmed().split(QStringLiteral(", "));
        for (const auto &[offer, atom] : told) {
            // Both directions count: an offer the window manager does not announce, and an
            // announced one that the table denies.
            if (m_wmEntry.offers(offer) != supported.contains(atom)) {
                return QStringLiteral("the table says %1 %2 %3, but its _NET_SUPPORTED %4 %5")
                    .arg(m_wmEntry.name,
                         m_wmEntry.offers(offer) ? QStringLiteral("offers") : QStringLiteral("does not offer"),
                         offerWord(offer), m_wmEntry.offers(offer) ? QStringLiteral("lacks") : QStringLiteral("holds"),
                         atom);
            }
        }
        return QString();
    };
    // The list may come a moment after the check window.
    *why = pollFor(disagreement, [](const QString &wrong) { return wrong.isEmpty(); });
    return why->isEmpty();
}

void XSession::stop()
{
    // The order runs from the dependents to what they depend on: the programs, the window manager,
    // its bus, the connection, and then the X server that they use.
    endPrograms();
    auto end = [](QProcess &server) {
        if (server.state() == QProcess::NotRunning)
            return;
        // A polite request first; a process that has not ended within kWaitMs is killed.
        server.terminate();
        if (!server.waitForFinished(kWaitMs)) {
            server.kill();
            server.waitForFinished(kWaitMs);
        }
    };
    end(m_wm);
    end(m_bus);
    // Cleared so that isWindowManagers() does not match ids that a later server gives out again.
    m_wmWindows.clear();
    m_wmClientBase = 0;
    m_wmEntry = WindowManager();
#ifdef POCITKO_XSESSION_XCB
    if (m_connection)
        xcb_disconnect(static_cast<xcb_connection_t *>(m_connection));
#endif
    // Lets a second stop() pass over the connection, and makes grab() and resourceIdMask() take
    // their ways without one.
    m_connection = nullptr;
    end(m_xvfb);
}

// Binds the X server and the window manager, with their direct children, to the CPUs given: "0,2"
// means CPU 0 and CPU 2.
bool XSession::pinServers(const QString &cpus) const
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (cpus.isEmpty()) {
        // An empty list takes the calling thread's own CPUs, which undoes an earlier pinning of
        // the servers.
        if (sched_getaffinity(0, sizeof set, &set) != 0)
            return false;
    } else {
        for (const QString &cpu : cpus.split(u','))
            CPU_SET(cpu.toInt(), &set);
    }
    QList<pid_t> processes;
    for (const QProcess *server : {&m_xvfb, &m_wm}) {
        if (server->state() == QProcess::Running) {
            processes.append(pid_t(server->processId()));
            // What a window manager starts as a helper runs as a process of its own and would keep
            // its old CPUs.
            processes += childrenOf(pid_t(server->processId()));
        }
    }
    bool ok = true;
    for (pid_t pid : std::as_const(processes)) {
        // Every thread of it.
        const QStringList threads = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Linux sets the affinity thread by thread, hence the walk through /proc/PID/task. The
        // call stands before "&& ok", so one failure does not keep the remaining threads from
        // being set.
        for (const QString &thread : threads)
            ok = sched_setaffinity(pid_t(thread.toInt()), sizeof set, &set) == 0 && ok;
    }
    return ok;
}

// Built afresh from the test's own environment at each call, so a caller may change its copy
// freely.
QProcessEnvironment XSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // The sockets of the machine's own session are looked for in this folder, and here it is the
    // temporary one.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    // The program chooses its own look: no platform, theme, scaling or
    // accessibility forced from outside, and no data or settings folder of
    // the machine's.
    for (const char *name : {"QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR",
                             "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_FONT_DPI",
                             "QT_ENABLE_HIGHDPI_SCALING", "WAYLAND_DISPLAY", "GTK_THEME",
                             "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY", "XDG_DATA_HOME",
                             "XDG_CONFIG_HOME", "GDK_GL", "NO_AT_BRIDGE"})
        env.remove(QString::fromLatin1(name));
    // The X clients print and match names in UTF-8.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

// --- X clients and programs -------------------------------------------------

ToolRun XSession::tool(const QString &program, const QStringList &args, int timeoutMs) const
{
    // An empty folder leaves the working directory as it is.
    return tool(program, args, environment(), QString(), timeoutMs);
}

// Runs the tool to its end and blocks without an event loop, so a window of the test process
// itself is not served in the meantime.
ToolRun XSession::tool(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                       const QString &folder, int timeoutMs) const
{
    // Returned as it stands when the tool does not start or is killed for taking too long;
    // clipboardText() tells such a run by "finished".
    ToolRun run;
    QProcess process;
    process.setProcessEnvironment(env.isEmpty() ? environment() : env);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    // The callers parse the standard output alone; an error message shows to them as missing text.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, args);
    // The start has its own limit, kWaitMs; timeoutMs counts for the run after it.
    if (!process.waitForStarted(kWaitMs))
        return run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the end of the killed process as well, so that none is left when the QProcess
        // goes out of scope.
        process.waitForFinished(kWaitMs);
        return run;
    }
    // A tool that crashed does not count as finished, whatever it had printed by then.
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    return run;
}

QProcess *XSession::startProgram(const QString &program, const QStringList &args, const QString &folder,
                                 const QProcessEnvironment &env)
{
    auto *process = new QProcess;
    // In the list before it starts, so that a program that fails to start is deleted by
    // endPrograms() too. The session owns the object; a caller must not delete it.
    m_programs.append(process);
    process->setProgram(program);
    process->setArguments(args);
    if (!folder.isEmpty())
        process->setWorkingDirectory(folder);
    process->setProcessEnvironment(env.isEmpty() ? environment() : env);
    // Both channels in one, in the order written, for endPrograms() to print when a test fails.
    process->setProcessChannelMode(QProcess::MergedChannels);
    dieWithTest(*process);
    process->start();
    return process->waitForStarted(kWaitMs) ? process : nullptr;
}

QProcess *XSession::startClient(const QString &program, const QStringList &args, const QByteArray &input)
{
    QProcess *client = startProgram(program, args, QString());
    if (!client)
        return nullptr;
    client->write(input);
    // The channel closes once the input has been written, and the client sees its end, for which a
    // tool that reads the whole standard input waits. The client itself may run on and stays the
    // session's to end.
    client->closeWriteChannel();
    return client;
}

// Deletes the objects that startProgram() and startClient() gave out, so pointers kept by a test
// are dead after it.
void XSession::endPrograms()
{
    for (QProcess *process : std::as_const(m_programs)) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(kWaitMs);
        }
        // Read after the end of the process, so its last words are in it; what a test has read
        // before is not repeated.
        const QByteArray output = process->readAll();
        if (QTest::currentTestFailed() && !output.isEmpty())
            qWarning("output of %s:\n%s", qPrintable(process->program()), output.constData());
        delete process;
    }
    m_programs.clear();
}

// Finds programs that the session did not start itself, by their executable and their display. A
// copy of the program on another display, as in a parallel run, is left out.
QList<pid_t> XSession::processesOf(const QString &executable) const
{
    // Resolves symbolic links, as the target of /proc/PID/exe is a resolved path.
    const QByteArray wanted = QFile::encodeName(QFileInfo(executable).canonicalFilePath());
    const QByteArray display = "DISPLAY=" + m_display.toLatin1();
    QList<pid_t> found;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        bool number = false;
        const pid_t pid = name.toInt(&number);
        if (!number)
            continue;
        const QByteArray proc = "/proc/" + name.toLatin1();
        char target[4096];
        // readlink() puts no zero at the end, hence the explicit length below. It fails for
        // processes that this user may not look into, and they are skipped.
        const ssize_t n = ::readlink((proc + "/exe").constData(), target, sizeof target);
        if (n <= 0)
            continue;
        QByteArray exe(target, n);
        // The kernel adds this when the file has been replaced or removed; the addition is ten
        // characters long.
        if (exe.endsWith(" (deleted)")) // rebuilt while it ran
            exe.chop(10);
        if (exe != wanted)
            continue;
        QFile environment(QString::fromLatin1(proc + "/environ"));
        // The entries are separated by zero bytes and compared whole, so ":1" does not match a
        // process on ":12".
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(display))
            found.append(pid);
    }
    return found;
}

// --- windows --------------------------------------------------------------------

WidList XSession::windowsNamed(const QString &pattern, bool onlyVisible) const
{
    // xdotool takes the pattern as a regular expression and finds it anywhere in the name; an
    // exact title needs ^ and $.
    return search(QStringLiteral("--name"), pattern, onlyVisible);
}

// "by" is xdotool's own option, such as --name, and says what the pattern is compared with.
WidList XSession::search(const QString &by, const QString &pattern, bool onlyVisible) const
{
    QStringList args = {QStringLiteral("search")};
    if (onlyVisible)
        args.append(QStringLiteral("--onlyvisible"));
    args << by << pattern;
    // The exit code is not looked at: no output means no window.
    return parseDecimalIds(tool(QStringLiteral("xdotool"), args).out);
}

// The list may have another length when time runs out, so the caller still has to compare the
// count.
WidList XSession::waitForWindows(const QString &pattern, int count) const
{
    return pollFor([&] { return windowsNamed(pattern); }, [&](const WidList &found) { return found.size() == count; });
}

Wid XSession::waitForWindow(const QString &pattern, const QString &by) const
{
    const WidList found = pollFor([&] { return search(by, pattern); },
                                  [](const WidList &ids) { return ids.size() == 1; });
    // 0 stands for no window, and also for several that match.
    return found.size() == 1 ? found.first() : 0;
}

// The bits of a window id that a client chooses; the others name the client.
Wid XSession::resourceIdMask() const
{
#ifdef POCITKO_XSESSION_XCB
    // The mask comes with the connection's setup and is taken to hold for the ids of other clients
    // of the server too.
    if (m_connection) {
        if (const xcb_setup_t *setup = xcb_get_setup(static_cast<xcb_connection_t *>(m_connection)))
            return setup->resource_id_mask;
    }
#endif
    return 0x1fffff; // the X server's usual mask for 256 clients
}

bool XSession::isWindowManagers(Wid id) const
{
    // A base of 0 means that none is recorded; without that test, the ids of the server's own
    // windows would match it. With the base 0x600000 and the mask 0x1fffff, 0x600010 is the window
    // manager's and 0x800001 is not.
    return m_wmWindows.contains(id) || (m_wmClientBase != 0 && (id & ~resourceIdMask()) == m_wmClientBase);
}

// Without a window manager, the programs' windows are children of the root. With one, they sit
// inside frames, so the root's children give just the override-redirect ones, such as menus, and
// the client list gives the rest.
WidList XSession::viewableWindows(bool onlyOverrideRedirect) const
{
    const ToolRun tree = tool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    // The children's lines begin with the id after their indent, unlike those that name the root
    // and its parent.
    static const QRegularExpression child(QStringLiteral("^\\s+(0x[0-9a-fA-F]+) "),
                                          QRegularExpression::MultilineOption);
    WidList viewable;
    QRegularExpressionMatchIterator it = child.globalMatch(QString::fromUtf8(tree.out));
    while (it.hasNext()) {
        const Wid id = it.next().captured(1).toUInt(nullptr, 16);
        const ToolRun info = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
        // A window that closed after the listing has no map state in its output and drops out. The
        // last part lets ordinary windows in only where no window manager frames them.
        if (!isWindowManagers(id) && info.out.contains("Map State: IsViewable")
            && (info.out.contains("Override Redirect State: yes") || (!onlyOverrideRedirect && !underWindowManager())))
            viewable.append(id);
    }
    if (underWindowManager() && !onlyOverrideRedirect) {
        for (Wid id : clientList(QStringLiteral("_NET_CLIENT_LIST"))) {
            const ToolRun info = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
            // A minimised window stays in the client list but is not viewable.
            if (info.out.contains("Map State: IsViewable"))
                viewable.append(id);
        }
    }
    // Sorted by id, so two lists can be compared whatever the stacking order was.
    std::sort(viewable.begin(), viewable.end());
    return viewable;
}

// Gives the value, "<not set>" or "<no window>". The two markers are ordinary texts, so a waiting
// test can expect them and a failed comparison shows them.
QString XSession::property(Wid window, const QString &name) const
{
    const ToolRun run = tool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), name});
    if (!run.ok())
        return QStringLiteral("<no window>");
    const QString out = QString::fromUtf8(run.out).trimmed();
    const qsizetype eq = out.indexOf(QLatin1String(" = "));
    // Looks for the form NAME(TYPE) = value. xprop prints window ids and WM_STATE without the " =
    // ", so they would come out as "<not set>"; windowProperty() and windowState() read those.
    if (!out.startsWith(name + u'(') || eq < 0)
        return QStringLiteral("<not set>");
    QString value = out.mid(eq + 3);
    // WM_NAME(STRING) = "Text" gives Text; the size test keeps a lone quotation mark from counting
    // as both ends.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

QString XSession::waitForProperty(Wid window, const QString &name, const QString &expected) const
{
    // Expecting "<not set>" or "<no window>" waits for the property or the window to go.
    return pollFor([&] { return property(window, name); }, [&](const auto &value) { return value == expected; });
}

// For a property that holds a window, such as WM_TRANSIENT_FOR; the first id where it holds
// several, and 0 where it is not set or the window is gone.
Wid XSession::windowProperty(Wid window, const QString &name) const
{
    const ToolRun run = tool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), name});
    static const QRegularExpression id(QStringLiteral("window id # (0x[0-9a-fA-F]+)"));
    const QRegularExpressionMatch m = id.match(QString::fromUtf8(run.out));
    return m.hasMatch() ? m.captured(1).toUInt(nullptr, 16) : 0;
}

QString XSession::windowState(Wid window) const
{
    const ToolRun run = tool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                                       QStringLiteral("WM_STATE")});
    static const QRegularExpression state(QStringLiteral("window state: (\\w+)"));
    const QRegularExpressionMatch m = state.match(QString::fromUtf8(run.out));
    // A window without WM_STATE counts as withdrawn, and so does one that no longer exists.
    return m.hasMatch() ? m.captured(1) : QStringLiteral("Withdrawn");
}

WidList XSession::clientList(const QString &name) const
{
    WidList ids;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    const ToolRun run = tool(QStringLiteral("xprop"), {QStringLiteral("-root"), name});
    const QString out = QString::fromUtf8(run.out);
    // Reads ids only after the "#" of "window id # 0x..., 0x...". A property that is not set
    // prints none and gives an empty list.
    const qsizetype hash = out.indexOf(u'#');
    QRegularExpressionMatchIterator it = id.globalMatch(hash < 0 ? QString() : out.mid(hash));
    while (it.hasNext())
        ids.append(it.next().captured(0).toUInt(nullptr, 16));
    return ids;
}

WidList XSession::taskbarEntries(const QString &pid) const
{
    WidList entries;
    for (Wid id : clientList(QStringLiteral("_NET_CLIENT_LIST"))) {
        // The process id stays a text because property() gives one. A window without _NET_WM_STATE
        // reads as "<not set>", which holds no skip mark, so it counts as an entry.
        if (property(id, QStringLiteral("_NET_WM_PID")) == pid
            && !property(id, QStringLiteral("_NET_WM_STATE")).contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")))
            entries.append(id);
    }
    return entries;
}

QRect XSession::geometry(Wid window) const
{
    const ToolRun run = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    const QString out = QString::fromUtf8(run.out);
    auto field = [&](const char *label) {
        const QRegularExpression re(QStringLiteral("^\\s*%1:\\s*(-?\\d+)\\s*$").arg(QLatin1String(label)),
                                    QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = re.match(out);
        // For a window that is gone each field becomes -1, and so the rectangle is not a valid
        // one.
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    // xwininfo gives the corner outside the window's own border, which
    // some window managers set on the client (fluxbox).
    const int border = std::max(0, field("Border width"));
    return QRect(field("Absolute upper-left X") + border, field("Absolute upper-left Y") + border, field("Width"),
                 field("Height"));
}

QMargins XSession::frameExtents(Wid window) const
{
    const QStringList v = property(window, QStringLiteral("_NET_FRAME_EXTENTS")).split(QStringLiteral(", "));
    // QMargins takes left, top, right, bottom: "4, 5, 24, 6" becomes 4, 24, 5, 6. The markers of
    // property() split into one part and fall through.
    if (v.size() == 4) // left, right, top, bottom
        return QMargins(v[0].toInt(), v[2].toInt(), v[1].toInt(), v[3].toInt());
    if (!underWindowManager())
        return QMargins();
    // A window manager that does not say (i3): the window right below the
    // root that holds the client is its frame.
    static const QRegularExpression parentLine(QStringLiteral("Parent window id: (0x[0-9a-fA-F]+)( \\(the root window\\))?"));
    Wid top = window;
    // Climbs from parent to parent and stops below the root, whose line carries the words in
    // brackets. The bound of 16 ends the climb even if the tree keeps changing under it.
    for (int depth = 0; depth < 16; ++depth) {
        const ToolRun tree = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(top),
                                                               QStringLiteral("-tree")});
        const QRegularExpressionMatch m = parentLine.match(QString::fromUtf8(tree.out));
        if (!m.hasMatch() || !m.captured(2).isEmpty())
            break;
        top = m.captured(1).toUInt(nullptr, 16);
    }
    // The window is itself a child of the root, so nothing frames it.
    if (top == window)
        return QMargins();
    const QRect client = geometry(window);
    const ToolRun info = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(top)});
    static const QRegularExpression border(QStringLiteral("Border width: (\\d+)"));
    const int b = border.match(QString::fromUtf8(info.out)).captured(1).toInt();
    const QRect outer = geometry(top).adjusted(0, 0, 2 * b, 2 * b);
    return QMargins(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                    outer.bottom() - client.bottom());
}

QRect XSession::outerGeometry(Wid window) const
{
    // A client of 100 x 50 at 10, 30 with margins of 4 left, right and below and 24 above gives
    // 108 x 78 at 6, 6.
    return geometry(window).marginsAdded(frameExtents(window));
}

QString XSession::centringError(Wid window, const QRect &on) const
{
    const QRect area = on.isValid() ? on : QRect(QPoint(0, 0), m_screen);
    const QMargins frame = frameExtents(window);
    const QRect g = geometry(window).marginsAdded(frame);
    // Doubled values avoid half pixels. A window 101 wide on 200 would belong at 49.5: at 49 the
    // sum is 98 + 101 - 200 = -1, at 50 it is 1, and both pass. The slack of 4 allows two whole
    // pixels.
    const int slack = underWindowManager() ? 4 : 1; // in doubled pixels
    if (qAbs(2 * (g.x() - area.x()) + g.width() - area.width()) <= slack
        && qAbs(2 * (g.y() - area.y()) + g.height() - area.height()) <= slack)
        return QString();
    return QStringLiteral("window with its frame at %1, %2, %3 x %4 (frame %5, %6, %7, %8) on an area of %9 x %10 at %11, %12")
        .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
        .arg(frame.left()).arg(frame.top()).arg(frame.right()).arg(frame.bottom())
        .arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
}

QString XSession::waitForCentring(Wid window, const QRect &area) const
{
    // Position and frame are asked anew in each round, as a window manager may add the frame or
    // place the window late. The text that comes back is the last error, ready for a failure
    // message.
    return pollFor([&] { return centringError(window, area); }, [](const QString &error) { return error.isEmpty(); });
}

// With a window manager the window is dragged with the mouse as a user would; without one it is
// put in its place directly. True means that xdotool did its part, not that the window has
// arrived.
bool XSession::moveWindow(Wid window, const QPoint &by) const
{
    const QRect g = geometry(window);
    QStringList args;
    if (underWindowManager()) {
        const QMargins frame = frameExtents(window);
        // A top edge this thin has no caption bar to take hold of.
        if (frame.top() <= 4)
            return false;
        // The middle of the caption, which bears the title there. Where a
        // dialog is not moved by its caption (awesome), the window is dragged
        // by its middle with the super key held, that one's own way to move
        // any window.
        const bool bySuper = !m_wmEntry.offers(Offer::CaptionDrag);
        // With the client at y = 100 below a frame top of 24, the grip is at 100 - 12 = 88.
        const QPoint grip = bySuper ? g.center() : QPoint(g.x() + g.width() / 2, g.y() - frame.top() / 2);
        // In steps, each given time: some window managers drop a motion that
        // comes before they have handled the last one.
        // fluxbox begins the drag at the first motion: a pixel's nudge and
        // back begins it where the button went down.
        args = {QStringLiteral("mousemove"), QString::number(grip.x()), QString::number(grip.y())};
        if (bySuper)
            args << QStringLiteral("keydown") << QStringLiteral("super");
        args += {QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.2"),
                QStringLiteral("mousemove"), QString::number(grip.x() + 1), QString::number(grip.y()),
                QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("mousemove"), QString::number(grip.x()),
                QString::number(grip.y()), QStringLiteral("sleep"), QStringLiteral("0.1")};
        constexpr int steps = 4;
        for (int i = 1; i <= steps; ++i) {
            // Counted from the grip and multiplied before dividing, so rounding does not add up
            // and the last step lands exactly on the target: a move by 10 goes to 2, 5, 7, 10.
            args << QStringLiteral("mousemove") << QString::number(grip.x() + by.x() * i / steps)
                 << QString::number(grip.y() + by.y() * i / steps) << QStringLiteral("sleep") << QStringLiteral("0.1");
        }
        // The pause lets the last motion be handled before the button goes up. Button and super
        // key are released in the same xdotool run that pressed them, whose sleeps add up to one
        // second; the time limit of tool() has to allow for that.
        args << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mouseup") << QStringLiteral("1");
        if (bySuper)
            args << QStringLiteral("keyup") << QStringLiteral("super");
        args << QStringLiteral("mousemove") << QStringLiteral("0") << QStringLiteral("0");
    } else {
        args = {QStringLiteral("windowmove"), QString::number(window), QString::number(g.x() + by.x()),
                QString::number(g.y() + by.y())};
    }
    const ToolRun run = tool(QStringLiteral("xdotool"), args);
    return run.ok();
}

// A barrier: requests are handled in turn, so once the window manager has acted on this one, those
// sent before it are done.
bool XSession::waitForWindowManager(Wid window) const
{
    // One that keeps none of the states below (herbstluftwm) answers its
    // own client, whose commands come through the X server: it answers once
    // it has handled what came before.
    const QStringList &answers = m_wmEntry.answers;
    if (!answers.isEmpty())
        return tool(answers.first(), answers.mid(1)).ok();
    // A state that every other window manager here keeps: above the others,
    // or (i3, which keeps no such state) on every workspace.
    const QString state = m_wmEntry.offers(Offer::Above) ? QStringLiteral("above") : QStringLiteral("sticky");
    // Becomes _NET_WM_STATE_ABOVE or _NET_WM_STATE_STICKY, the name that xprop shows for the state
    // wmctrl calls by the short word.
    const QString atom = QStringLiteral("_NET_WM_STATE_") + state.toUpper();
    auto ask = [&] {
        return tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"), QString::number(window),
                                               QStringLiteral("-b"), QStringLiteral("add,") + state})
            .ok();
    };
    if (!ask())
        return false;
    // Asked again now and then: a window manager that is still busy with an
    // earlier request may drop the state again (fluxbox, leaving full screen,
    // puts back the layer the window had before).
    int polls = 0;
    const bool answered = pollFor(
                              [&] {
                                  // Every fiftieth poll repeats the request.
                                  if (++polls % 50 == 0)
                                      ask();
                                  return property(window, QStringLiteral("_NET_WM_STATE"));
                              },
                              [&](const QString &now) { return now.contains(atom); })
                              .contains(atom);
    // Taken back even after a failed wait, and its effect is not waited for. The window must not
    // have the state beforehand: it would pass for the answer at once and then be lost.
    tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"), QString::number(window),
                                    QStringLiteral("-b"), QStringLiteral("remove,") + state});
    return answered;
}

// --- input ----------------------------------------------------------------------

Wid XSession::focusedWindow() const
{
    const WidList ids = parseDecimalIds(tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).out);
    // 0 where xdotool names no window, which is never a real window's id.
    return ids.isEmpty() ? 0 : ids.first();
}

bool XSession::waitForFocus(Wid window) const
{
    return QTest::qWaitFor([&] { return focusedWindow() == window; }, kWaitMs);
}

// Each entry is a key or a combination in xdotool's spelling, such as "ctrl+s". They go to
// whichever window has the focus, so waitForFocus() belongs before it.
bool XSession::keys(const QStringList &keys) const
{
    const ToolRun run = tool(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys);
    return run.ok();
}

bool XSession::type(const QString &text) const
{
    // Four milliseconds per character: a text of 1000 takes about four seconds, which the time
    // limit of tool() must cover. A letter that the keyboard map lacks needs addLetterKeys()
    // first.
    const ToolRun run = tool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                         QStringLiteral("4"), text});
    return run.ok();
}

bool XSession::click(const QPoint &at) const
{
    // One run moves, clicks and takes the pointer back to the corner where start() put it, so that
    // no tooltip opens over a later picture.
    const ToolRun run = tool(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                              QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("mousemove"),
                              QStringLiteral("0"), QStringLiteral("0")});
    return run.ok();
}

// --- the clipboard and the screen ---------------------------------------------

QString XSession::clipboardText() const
{
    // xclip gets the text from the program that owns the clipboard and waits for it; the limit of
    // two seconds ends that wait when the owner does not answer.
    const ToolRun run = tool(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                       QStringLiteral("clipboard"), QStringLiteral("-t"),
                                                       QStringLiteral("UTF8_STRING")},
                             2000);
    // The markers keep a hang and a clipboard without text apart from a text that is empty.
    return !run.finished ? QStringLiteral("<xclip hung>")
        : run.exitCode != 0 ? QStringLiteral("<no text on the clipboard>")
                            : QString::fromUtf8(run.out);
}

QString XSession::waitForClipboard(const QString &expected) const
{
    return pollFor([&] { return clipboardText(); }, [&](const auto &text) { return text == expected; });
}

QImage XSession::grab(const QRect &area) const
{
#ifdef POCITKO_XSESSION_XCB
    auto *connection = static_cast<xcb_connection_t *>(m_connection);
    // A null image stands for failure here and below, so a caller has to test for it.
    if (!connection || area.isEmpty())
        return QImage();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_get_image_cookie_t cookie =
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, qint16(area.x()), qint16(area.y()),
                      quint16(area.width()), quint16(area.height()), ~0u);
    // xcb allocates replies with malloc(), so free() must release them. An area that reaches
    // beyond the screen is refused by the server and leaves no reply.
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(xcb_get_image_reply(connection, cookie, nullptr),
                                                                       &std::free);
    // Four bytes a pixel: an area of 100 x 50 needs 20000. The image below reads that many, so a
    // shorter reply must not get through.
    if (!reply || reply->depth != 24 || xcb_get_image_data_length(reply.get()) < area.width() * area.height() * 4)
        return QImage();
    // A 24-bit screen of Xvfb: 32 bits a pixel, blue first.
    QImage image(xcb_get_image_data(reply.get()), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32);
    // The QImage above only points into the reply, which is freed on return; copy() gives it
    // pixels of its own.
    return image.copy();
#else
    (void)area;
    // Built without xcb there is no picture, and the null image says so.
    return QImage();
#endif
}

} // namespace xtest
