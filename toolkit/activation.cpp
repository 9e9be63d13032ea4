#include "toolkit/activation.h"

#include "winsys/windowmanager.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>

#include <optional>

namespace {

// How long after a modal window has gone the keyboard is watched, how often
// it is looked at meanwhile, and when the window is asked for again where
// the window manager has made another window the active one.
constexpr int kFocusWatchMs = 2000;
constexpr int kFocusLookMs = 20;
constexpr int kFocusAskAgainMs = 300;
constexpr int kFocusMendsAtMost = 3;

// The keyboard back to the window that had it, once the window manager is
// done with the modal window's going. Some window managers (awesome) take a
// request for the active window while the modal window is still being
// unmapped, name the window active, and leave the input focus on a window of
// their own: keys, clicks and F10 then do nothing. Where the X server has
// the focus on no window of the program's, the window asks for it: directly
// while the window manager names it active, else once more by the
// active-window request.
class FocusReturn : public QObject
{
public:
    // fromProgram: the focus is taken also from another window of the
    // program's (one that the modal window blocks).
    FocusReturn(QWidget *window, bool fromProgram)
        : QObject(window), m_window(window), m_fromProgram(fromProgram), m_until(kFocusWatchMs)
    {
        m_since.start();
        m_timer.setInterval(kFocusLookMs);
        connect(&m_timer, &QTimer::timeout, this, &FocusReturn::look);
        m_timer.start();
    }

private:
    void look()
    {
        QWindow *handle = m_window->windowHandle();
        const std::optional<windowmanager::Focus> focus = handle && m_window->isVisible()
                && !(QApplication::activeModalWidget() && QApplication::activeModalWidget() != m_window)
                && !(m_window->windowState() & Qt::WindowMinimized)
            ? windowmanager::focusOf(handle)
            : std::nullopt;
        if (!focus || m_until.hasExpired() || m_mends >= kFocusMendsAtMost) {
            deleteLater();
            m_timer.stop();
            return;
        }
        if (focus->onWindow || (focus->onProgram && !m_fromProgram))
            return;
        if (focus->active || focus->onProgram) {
            ++m_mends;
            windowmanager::setInputFocus(handle);
        } else if (!m_askedAgain && m_since.elapsed() >= kFocusAskAgainMs) {
            m_askedAgain = true;
            ++m_mends;
            handle->requestActivate();
        }
    }

    QWidget *m_window;
    bool m_fromProgram;
    QDeadlineTimer m_until;
    QElapsedTimer m_since;
    QTimer m_timer;
    int m_mends = 0;
    bool m_askedAgain = false;
};

} // namespace

TActivationKeeper::TActivationKeeper()
    : m_window(QApplication::activeWindow()),
      m_focus(QApplication::focusWidget())
{
}

TActivationKeeper::~TActivationKeeper()
{
    if (m_window) {
        activate(m_window);
        if (m_focus)
            m_focus->setFocus(Qt::ActiveWindowFocusReason);
        if (m_window->isWindow() && windowmanager::isRunning(m_window->windowHandle()))
            new FocusReturn(m_window, false);
    }
}

void TActivationKeeper::activateAndKeepFocus(QWidget *window)
{
    activate(window);
    if (window->isWindow() && windowmanager::isRunning(window->windowHandle()))
        new FocusReturn(window, true);
}

void TActivationKeeper::activate(QWidget *window)
{
    window->activateWindow();
    if (QApplication::activeWindow() != window)
        QApplication::setActiveWindow(window);
}
