#pragma once

#include "design.h"

#include "windowmanagers.h"

// An X server of the test's own and what the tests that start the built
// program do on it. Xvfb picks a free display itself, so that parallel runs
// never collide; a real window manager may run on it too. The test drives
// the screen through real X clients: xdotool finds windows, types and
// clicks, xprop reads properties, xwininfo reads geometry and map states,
// xclip reads and sets the clipboard, wmctrl sends the requests a task bar
// sends; and it takes pictures of the screen over the X connection itself.
// The tests/e2e and tests/desktop tests share this one driver.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <sys/types.h>

namespace xtest {

using Wid = quint32;
using WidList = QList<Wid>;

// Every wait for the program or an X client ends after this long.
constexpr int kWaitMs = 15000;

// The screen that Xvfb is started with.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// The program's main window's client area, below the menu bar, is
// clientSize(), read from the window's design.

// Reads a value again and again until done(value) holds or the wait runs
// out; gives what was read last, for the failure message.
template <class Read, class Done>
auto pollFor(Read read, Done done) -> decltype(read())
{
    decltype(read()) value{};
    (void)QTest::qWaitFor([&] {
        value = read();
        return done(value);
    }, kWaitMs);
    return value;
}

// How an X client ran: whether it ended by itself, its exit code and what
// it printed.
struct ToolRun
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;

    // Whether it ended by itself with exit code 0.
    bool ok() const { return finished && exitCode == 0; }
};

// Window ids as a failure message shows them: "[0x400007, 0x600003]".
QString toString(const WidList &ids);
// The decimal window ids that xdotool prints, one a line.
WidList parseDecimalIds(const QByteArray &out);
// Whether the program ended by itself with exit code 0; the reason when not.
bool endedWithZero(QProcess *program, QString *why);

class XSession
{
public:
    XSession() = default;
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;
    ~XSession() { stop(); }

    // --- the X server ---------------------------------------------------

    // Starts Xvfb (a screen of the size given) and rests the pointer in a
    // corner, away from every tooltip; false and the reason when it does
    // not come up. A session stopped may be started again.
    bool start(QString *why, const QSize &screen = QSize(kScreenWidth, kScreenHeight));
    // Gives the letters that the tests type keys of their own (see the
    // source for why); false and the reason when the keyboard map cannot be
    // changed.
    bool addLetterKeys(QString *why) const;
    // Starts the window manager of that name in the table
    // (tests/common/windowmanagers.ini) on the X server, in a home of its
    // own, and waits until it has taken over the screen and is ready;
    // false and the reason where it is not installed, does not come up, or
    // says of itself otherwise than the table.
    bool startWindowManager(const QString &name, QString *why);
    bool underWindowManager() const { return m_wm.state() == QProcess::Running; }
    // The one that runs, as the table gives it: its name and what it
    // offers; an entry without a name, offering nothing, where none runs.
    const WindowManager &windowManager() const;
    // Ends the programs, the window manager and the X server.
    void stop();
    // Keeps the X server and the window manager (with what it runs) on the
    // cores listed ("0,1"), or, with none, lets them run where the test
    // may; false when one of them cannot be moved.
    bool pinServers(const QString &cpus) const;

    QString display() const { return m_display; }

    // The environment of the program and of the X clients: this display,
    // a private runtime folder, UTF-8, and nothing that forces a platform,
    // a theme or a scale from outside; a test adds what it means to set.
    QProcessEnvironment environment() const;

    // --- X clients and programs -----------------------------------------

    // Runs an X client to its end, in environment() or the given one, in the
    // given folder; one that runs longer than timeoutMs is killed.
    ToolRun tool(const QString &program, const QStringList &args, int timeoutMs = kWaitMs) const;
    ToolRun tool(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                 const QString &folder = {}, int timeoutMs = kWaitMs) const;

    // Starts a program that runs beside the test, in the folder and in the
    // environment (environment() where none is given); ended by
    // endPrograms() (or with the session) if it has not ended by then.
    QProcess *startProgram(const QString &program, const QStringList &args, const QString &folder,
                           const QProcessEnvironment &env = {});
    // An X client that keeps running beside the program, its input given at
    // once; ended with the programs.
    QProcess *startClient(const QString &program, const QStringList &args, const QByteArray &input);
    // What startProgram and startClient started, in that order.
    const QList<QProcess *> &programs() const { return m_programs; }
    // Ends them all; prints what each wrote when the test failed.
    void endPrograms();

    // The processes that run the executable with this session's display in
    // their environment, whoever their parent is. One that has ended but was
    // not reaped yet has no executable any more and does not count.
    QList<pid_t> processesOf(const QString &executable) const;

    // --- windows ----------------------------------------------------------

    // The windows whose name matches (an extended regular expression, as
    // xdotool takes it); only the visible ones unless told.
    WidList windowsNamed(const QString &pattern, bool onlyVisible = true) const;
    // The windows that xdotool finds by that criterion ("--name",
    // "--class", "--pid") and pattern.
    WidList search(const QString &by, const QString &pattern, bool onlyVisible = true) const;
    // Waits until exactly `count` visible windows match the name; gives what
    // matched last.
    WidList waitForWindows(const QString &pattern, int count) const;
    // Waits for exactly one visible window of that name (or class, with by
    // "--class"); 0 when none came.
    Wid waitForWindow(const QString &pattern, const QString &by = QStringLiteral("--name")) const;
    // The top-level windows that are mapped and can be seen: the program's
    // windows, menus, tooltips, dialogs and message boxes alike; or only
    // those that bypass the window manager (menus and tooltips). Under a
    // window manager, a window in a frame counts as itself, not as its
    // frame, and the window manager's own windows do not count.
    WidList viewableWindows(bool onlyOverrideRedirect = false) const;

    // The value that xprop prints for a property, a text without its
    // quotes; "<not set>" when the window lacks it, "<no window>" when there
    // is no such window.
    QString property(Wid window, const QString &name) const;
    QString waitForProperty(Wid window, const QString &name, const QString &expected) const;
    // The window that a property of type WINDOW names; 0 when it is not set.
    Wid windowProperty(Wid window, const QString &name) const;
    // "Normal", "Iconic" or "Withdrawn", as the window manager records it.
    QString windowState(Wid window) const;
    // A list of windows on the root window: the window manager's
    // _NET_CLIENT_LIST or _NET_CLIENT_LIST_STACKING (bottom first). Under
    // one that keeps no such lists (twm), the windows it has framed, in
    // their stacking order, for either.
    WidList clientList(const QString &property) const;
    // The windows of the process that a task bar lists: those that the
    // window manager manages and that do not ask to be left out of task
    // bars.
    WidList taskbarEntries(const QString &pid) const;

    // The window's place on the screen, its frame excluded.
    QRect geometry(Wid window) const;
    // The frame that the window manager put around the window; none without
    // one.
    QMargins frameExtents(Wid window) const;
    // The whole window on the screen: the client area with its frame.
    QRect outerGeometry(Wid window) const;
    // Why the whole window is not centred on the screen; empty when it is:
    // exactly without a window manager (to the pixel that halving drops),
    // within 2 pixels under one.
    // Or centred on that area (a monitor).
    QString centringError(Wid window, const QRect &area = QRect()) const;
    // Waits until the whole window is centred (the window manager may
    // report its frame only after the mapping, and the program then centres
    // it again); gives the last reason it was not, empty once it is.
    QString waitForCentring(Wid window, const QRect &area = QRect()) const;
    // Moves a window as its user would: by its caption bar under a window
    // manager, else straight (no one else decides where it goes).
    bool moveWindow(Wid window, const QPoint &by) const;
    // Waits until the window manager has handled every request made so far
    // about the window: one more request, and its answer.
    bool waitForWindowManager(Wid window) const;

    // --- input --------------------------------------------------------------

    Wid focusedWindow() const;
    bool waitForFocus(Wid window) const;
    // Keys as xdotool names them, typed into whatever window has the focus.
    bool keys(const QStringList &keys) const;
    // Text typed, character by character, into whatever window has the
    // focus; xdotool lends a spare key code to a character that the
    // keyboard lacks.
    bool type(const QString &text) const;
    // A click of the left button at a point of the screen. The pointer goes
    // back to its resting place at once, so that no tooltip opens over the
    // windows.
    bool click(const QPoint &at) const;
    // Where the pointer rests between the test's moves: the screen's
    // corner; under a window manager whose focus follows the pointer onto
    // the root window (twm), the caption bar of the window that has the
    // input focus.
    QPoint restingPlace() const;
    bool restPointer() const;

    // --- the clipboard and the screen ----------------------------------------

    // The clipboard's text as another program pastes it, in UTF-8.
    QString clipboardText() const;
    // Waits until the clipboard's text is the expected one; gives what was
    // read last.
    QString waitForClipboard(const QString &expected) const;

    // What the screen shows in the rectangle, as the X server holds it; a
    // null image where the tests were built without xcb.
    QImage grab(const QRect &area) const;

private:
    QProcess m_xvfb;
    QProcess m_wm;
    QProcess m_bus; // a session bus for a window manager that wants one
    bool startSessionBus(const QProcessEnvironment &env, QString *address, QString *why);
    WindowManager m_wmEntry;
    bool agreesWithTheTable(QString *why) const;
    bool startedWithoutEwmh(QString *why);
    // The windows that the window manager has framed, bottom first, read
    // from the window tree and ICCCM's WM_STATE: for one that keeps no
    // EWMH client lists.
    WidList managedWindows() const;
    bool probeWindowManager() const;
    WidList m_wmWindows; // the window manager's own windows, seen before any program
    // The window manager's X client: every window it makes later is its own
    // as well (an id is the client's base with the low bits its own).
    Wid m_wmClientBase = 0;
    bool isWindowManagers(Wid id) const;
    Wid resourceIdMask() const;
    QString m_display;
    QSize m_screen;
    QTemporaryDir m_runtimeDir; // private to the user, as XDG_RUNTIME_DIR must be
    void *m_connection = nullptr; // the xcb connection, where built with xcb
    QList<QProcess *> m_programs;
};

} // namespace xtest
