#include "weston.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

namespace xtest {

namespace {

// The configuration: no panel (its clock would change the screen under the
// tests' pictures), no animations (a closed window would stay in the scene
// while it fades), no on-screen keyboard over the windows, and no key
// repeat: a Wayland client repeats a key itself while it has seen the press
// and not yet the release, and on a busy machine the release of a key that
// xdotool taps may come late (F10 twice is the menu bar on and off again).
const QByteArray kConfiguration = QByteArrayLiteral("[shell]\n"
                                                    "panel-position=none\n"
                                                    "animation=none\n"
                                                    "close-animation=none\n"
                                                    "startup-animation=none\n"
                                                    "focus-animation=none\n"
                                                    "[input-method]\n"
                                                    "path=\n"
                                                    "[keyboard]\n"
                                                    "repeat-rate=0\n");

} // namespace

bool Weston::start(QString *why)
{
    for (const char *program : {"weston", "weston-debug", "Xwayland", "xclip", "xdpyinfo"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            *why = QStringLiteral("%1 is missing (packages weston, xwayland, xclip, x11-utils)").arg(QLatin1String(program));
            return false;
        }
    }
    if (!m_runtimeDir.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    QFile::setPermissions(m_runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString config = m_runtimeDir.filePath(QStringLiteral("weston.ini"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(kConfiguration) != kConfiguration.size()) {
        *why = QStringLiteral("cannot write Weston's configuration");
        return false;
    }
    file.close();
    m_socket = QStringLiteral("pocitko-%1").arg(::getpid());

    QProcessEnvironment env = m_x.environment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    m_weston.setProcessEnvironment(env);
    m_weston.setProcessChannelMode(QProcess::MergedChannels);
    m_weston.start(QStringLiteral("weston"),
                   {QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--use-pixman"),
                    QStringLiteral("--socket=") + m_socket, QStringLiteral("--config=") + config,
                    QStringLiteral("--width=%1").arg(kScreenWidth), QStringLiteral("--height=%1").arg(kScreenHeight),
                    QStringLiteral("--idle-time=0"), QStringLiteral("--xwayland"), QStringLiteral("--debug")});
    if (!m_weston.waitForStarted(kWaitMs)) {
        *why = QStringLiteral("weston did not start: ") + m_weston.errorString();
        return false;
    }
    // Ready once it listens for X clients and its shell has given the
    // output its background.
    static const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
    QByteArray scene;
    const bool ready = QTest::qWaitFor([&] {
        if (m_weston.state() != QProcess::Running)
            return true;
        m_log += m_weston.readAll();
        const QRegularExpressionMatch m = listening.match(QString::fromLocal8Bit(m_log));
        if (!m.hasMatch())
            return false;
        m_xwayland = m.captured(1);
        if (!QFileInfo::exists(m_runtimeDir.filePath(m_socket)))
            return false;
        scene = client(QStringLiteral("weston-debug"), {QStringLiteral("scene-graph")}).out;
        return scene.contains("background for output");
    }, kWaitMs);
    if (!ready || m_weston.state() != QProcess::Running) {
        *why = QStringLiteral("weston did not come up:\n") + QString::fromLocal8Bit(log());
        return false;
    }
    // Weston starts its X server with the first X client that comes, and
    // moves the keyboard's focus as it does: it is started now, before any
    // window is there.
    QProcessEnvironment xwayland = environment();
    xwayland.insert(QStringLiteral("DISPLAY"), m_xwayland);
    if (!m_x.tool(QStringLiteral("xdpyinfo"), {}, xwayland, QString(), kWaitMs).ok()) {
        *why = QStringLiteral("weston's X server did not come up:\n") + QString::fromLocal8Bit(log());
        return false;
    }
    // Weston moves its pointer by the X pointer's moves, from where it
    // stands, and takes the first move only as the start: the X pointer
    // goes to the far corner and back to the near one, which puts Weston's
    // there too (it stops at the screen's edge), and from then on the two
    // agree.
    auto moveTo = [&](const QPoint &to) {
        return m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(to.x()),
                                                    QString::number(to.y())})
            .ok();
    };
    const QPoint centre(kScreenWidth / 2, kScreenHeight / 2);
    const bool moved = moveTo(QPoint(kScreenWidth - 1, kScreenHeight - 1)) && moveTo(QPoint(0, 0))
        && movePointer(centre);
    if (!moved) {
        *why = QStringLiteral("weston's pointer does not follow the X server's");
        return false;
    }
    if (!movePointer(QPoint(0, 0))) {
        *why = QStringLiteral("weston's pointer does not go back to its corner");
        return false;
    }
    return true;
}

void Weston::stop()
{
    if (m_weston.state() == QProcess::NotRunning)
        return;
    m_weston.terminate();
    if (!m_weston.waitForFinished(kWaitMs)) {
        m_weston.kill();
        m_weston.waitForFinished(kWaitMs);
    }
}

QProcessEnvironment Weston::environment() const
{
    QProcessEnvironment env = m_x.environment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.remove(QStringLiteral("DISPLAY"));
    return env;
}

ToolRun Weston::client(const QString &program, const QStringList &args) const
{
    return m_x.tool(program, args, environment(), QString(), 5000);
}

QList<Toplevel> Weston::toplevels() const
{
    // "View 0 (role xdg_toplevel, PID 12, surface ID 16, top-level window
    // 'TITLE' of APP, 0x...):", then "position: (x0, y0) -> (x1, y1)".
    static const QRegularExpression view(
        QStringLiteral("^\\s*View \\d+ \\(role xdg_toplevel, PID (\\d+), .*top-level window '(.*)' of "));
    static const QRegularExpression position(QStringLiteral("^\\s*position: \\((-?\\d+), (-?\\d+)\\) -> "
                                                            "\\((-?\\d+), (-?\\d+)\\)"));
    QList<Toplevel> found;
    const ToolRun run = client(QStringLiteral("weston-debug"), {QStringLiteral("scene-graph")});
    if (!run.ok())
        return found;
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = view.match(lines.at(i));
        if (!m.hasMatch())
            continue;
        Toplevel toplevel;
        toplevel.pid = m.captured(1).toLongLong();
        toplevel.title = m.captured(2);
        if (i + 1 < lines.size()) {
            const QRegularExpressionMatch p = position.match(lines.at(i + 1));
            if (p.hasMatch())
                toplevel.rect = QRect(QPoint(p.captured(1).toInt(), p.captured(2).toInt()),
                                      QPoint(p.captured(3).toInt() - 1, p.captured(4).toInt() - 1));
        }
        found.append(toplevel);
    }
    return found;
}

// Whether Weston's pointer stands at the point: its cursor's picture covers
// it.
bool Weston::pointerAt(const QPoint &at) const
{
    // "View 0 (role wl_pointer-cursor, ...", then its place.
    static const QRegularExpression position(QStringLiteral("^\\s*position: \\((-?\\d+), (-?\\d+)\\) -> "
                                                            "\\((-?\\d+), (-?\\d+)\\)"));
    const ToolRun run = client(QStringLiteral("weston-debug"), {QStringLiteral("scene-graph")});
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n');
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (!lines.at(i).contains(QLatin1String("(role wl_pointer-cursor,")))
            continue;
        const QRegularExpressionMatch p = position.match(lines.at(i + 1));
        if (p.hasMatch()
            && QRect(QPoint(p.captured(1).toInt(), p.captured(2).toInt()),
                     QPoint(p.captured(3).toInt(), p.captured(4).toInt()))
                   .contains(at))
            return true;
    }
    return false;
}

bool Weston::movePointer(const QPoint &at) const
{
    const QStringList move = {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())};
    return m_x.tool(QStringLiteral("xdotool"), move).ok() && QTest::qWaitFor([&] { return pointerAt(at); }, kWaitMs);
}

bool Weston::click(const QPoint &at) const
{
    return movePointer(at)
        && m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("mousemove"),
                                                QStringLiteral("0"), QStringLiteral("0")})
               .ok();
}

int Weston::popupCount() const
{
    const ToolRun run = client(QStringLiteral("weston-debug"), {QStringLiteral("scene-graph")});
    return int(run.out.count("(role xdg_popup,"));
}

Toplevel Weston::waitForToplevel(const QString &title) const
{
    Toplevel found;
    (void)QTest::qWaitFor([&] {
        int count = 0;
        for (const Toplevel &toplevel : toplevels()) {
            if (toplevel.title == title) {
                found = toplevel;
                ++count;
            }
        }
        if (count != 1)
            found = Toplevel();
        return count == 1;
    }, kWaitMs);
    return found;
}

bool Weston::waitForNoToplevel(const QString &title) const
{
    return QTest::qWaitFor([&] {
        for (const Toplevel &toplevel : toplevels()) {
            if (toplevel.title == title)
                return false;
        }
        return true;
    }, kWaitMs);
}

// Read through Weston's X server, which hands the Wayland clipboard to its X
// clients: a Wayland client that pastes (wl-paste) needs the keyboard focus
// for it, which Weston gives to no window again when that client ends.
QString Weston::clipboardText() const
{
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("DISPLAY"), m_xwayland);
    const ToolRun run = m_x.tool(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                         QStringLiteral("clipboard"), QStringLiteral("-t"),
                                                         QStringLiteral("UTF8_STRING")},
                                 env, QString(), 5000);
    return !run.finished ? QStringLiteral("<xclip hung>")
        : run.exitCode != 0 ? QStringLiteral("<no text on the clipboard>")
                            : QString::fromUtf8(run.out);
}

QString Weston::waitForClipboard(const QString &expected) const
{
    return pollFor([&] { return clipboardText(); }, [&](const QString &text) { return text == expected; });
}

QByteArray Weston::log()
{
    m_log += m_weston.readAll();
    return m_log;
}

} // namespace xtest
