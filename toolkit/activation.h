#pragma once

#include <QPointer>
#include <QWidget>

// Keeps which window is active and which control has the focus, and gives
// both back when it goes out of scope: around a modal window, which the
// platform does not always hand back by itself.
class TActivationKeeper
{
public:
    TActivationKeeper();
    ~TActivationKeeper();
    TActivationKeeper(const TActivationKeeper &) = delete;
    TActivationKeeper &operator=(const TActivationKeeper &) = delete;

    // Makes window the active one, also where the platform does not tell
    // the program at once (or at all, without a window manager).
    static void activate(QWidget *window);
    // The same, and for a while after the keyboard is watched: where the
    // window manager turns the request down (herbstluftwm prevents focus
    // stealing) and leaves the input focus on another window of the
    // program's, the window takes it itself; where it leaves it on a window
    // of its own, as after a modal window's end.
    static void activateAndKeepFocus(QWidget *window);

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};
