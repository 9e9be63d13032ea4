#pragma once

// Weston, the reference Wayland compositor, nested on the X server of an
// XSession: its output is one window on that X server, so the screen can be
// grabbed there and the keys that xdotool sends to that window reach the
// Wayland client that has the keyboard. Weston runs with its own runtime
// folder (mode 0700, as XDG_RUNTIME_DIR must be) and a socket of its own
// name, its configuration written by the driver (no panel, no on-screen
// keyboard), and with its debug interface on: weston-debug gives the scene
// (each top-level window with its title and its place), which is how a test
// sees the windows; xclip on its X server (Xwayland) reads the clipboard.

#include "xsession.h"

#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

namespace xtest {

// A top-level window as Weston shows it: the whole surface, the frame that
// Qt or the program draws included.
struct Toplevel
{
    QString title;
    QRect rect;
    qint64 pid = 0;
};

class Weston
{
public:
    explicit Weston(const XSession &x) : m_x(x) {}
    Weston(const Weston &) = delete;
    Weston &operator=(const Weston &) = delete;
    ~Weston() { stop(); }

    // Starts Weston on the X server, its output as large as the screen;
    // false and the reason where it is missing or does not come up.
    bool start(QString *why);
    void stop();
    bool running() const { return m_weston.state() == QProcess::Running; }

    // The environment of a Wayland client of it: the session's, with this
    // compositor's runtime folder and socket, the Wayland platform chosen,
    // and no X display.
    QProcessEnvironment environment() const;

    // The top-level windows that Weston shows, from its scene, the top
    // first.
    QList<Toplevel> toplevels() const;
    // Waits until exactly one top-level window of that title is shown;
    // gives it (an empty title where none came).
    Toplevel waitForToplevel(const QString &title) const;
    // Waits until no top-level window of that title is shown.
    bool waitForNoToplevel(const QString &title) const;

    // A click of the left button at a point of the screen, once Weston has
    // taken the pointer there (a click that comes with the move may reach
    // no window); the pointer goes back to its corner after.
    bool click(const QPoint &at) const;

    // How many pop-up windows (menus) Weston shows.
    int popupCount() const;

    // The clipboard's text as an X client of Weston's pastes it.
    QString clipboardText() const;
    QString waitForClipboard(const QString &expected) const;

    // What Weston wrote, for a failure message.
    QByteArray log();

private:
    ToolRun client(const QString &program, const QStringList &args) const;
    bool pointerAt(const QPoint &at) const;
    bool movePointer(const QPoint &at) const;

    const XSession &m_x;
    QTemporaryDir m_runtimeDir;
    QString m_socket;
    QString m_xwayland; // the display of its X server
    QByteArray m_log;
    QProcess m_weston;
};

} // namespace xtest
