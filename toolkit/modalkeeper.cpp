#include "toolkit/modalkeeper.h"

#include "toolkit/activation.h"
#include "toolkit/tform.h"
#include "winsys/windowmanager.h"

#include <QApplication>
#include <QWindow>

#include <utility>

namespace {

// How long a window manager may take to answer a request to move a window
// to another workspace, on a busy machine.
constexpr int kAnswerWaitMs = 2000;
// How long a window's state as Qt tells it may lag behind the window
// system's before the keeper takes Qt's word, and how often it looks again
// meanwhile.
constexpr int kStateWaitMs = 1000;
constexpr int kStateRetryMs = 20;
// How often one showing of a modal window raises it over its main window
// again at most, against a window manager that keeps putting the main window
// on top.
constexpr int kMaxRaises = 20;
// How often one showing of a modal window has its states put back at most.
constexpr int kMaxStatesKept = 10;

} // namespace

ModalKeeper::ModalKeeper(QObject *parent) : QObject(parent), m_stateRetry(new QTimer(this))
{
    setWorkspaces({});
    setIconicState({});
    m_stateRetry->setSingleShot(true);
    m_stateRetry->setInterval(kStateRetryMs);
    connect(m_stateRetry, &QTimer::timeout, this, &ModalKeeper::settleSoon);
    using Property = windowmanager::PropertyWatch::Property;
    m_watch = std::make_unique<windowmanager::PropertyWatch>(Property::Workspace, [this](QWindow *window) {
        const QList<QPointer<TForm>> forms = m_forms;
        for (TForm *form : forms) {
            if (form && form->windowHandle() == window)
                formMoved(form);
        }
    });
    m_stackingWatch = std::make_unique<windowmanager::StackingWatch>([this] {
        if (m_modals.isEmpty())
            return;
        m_restacked = true;
        settleSoon();
    });
    // A window manager that writes a modal window's states anew with only
    // those it knows (herbstluftwm) has them back: the modal window keeps
    // telling task bars and pagers what it is. A few times a showing at
    // most, against one that drops them again each time.
    m_stateWatch = std::make_unique<windowmanager::PropertyWatch>(Property::State, [this](QWindow *window) {
        if (m_modals.isEmpty() || m_statesKept >= kMaxStatesKept)
            return;
        TForm *modal = m_modals.last();
        if (modal && modal->windowHandle() == window && windowmanager::keepModalStates(window))
            ++m_statesKept;
    });
}

ModalKeeper::~ModalKeeper() = default;

void ModalKeeper::watch(TForm *form)
{
    m_forms.append(form);
    connect(form, &TForm::aboutToBeDestroyed, this, [this, form] { m_forms.removeAll(form); });
    // What the window system said of a window may call for the other window
    // of the pair.
    connect(form, &TForm::windowActivated, this, [this, form] { formChanged(form); });
    connect(form, &TForm::windowStateChanged, this, [this, form] { formChanged(form); });
    connect(form, &TForm::modalLoopStarted, this, [this, form] { modalStarted(form); });
    connect(form, &TForm::modalLoopEnded, this, [this, form] { modalEnded(form); });
}

TForm *ModalKeeper::mainForm() const
{
    for (TForm *form : m_forms) {
        if (form)
            return form;
    }
    return nullptr;
}

void ModalKeeper::setWorkspaces(Workspaces workspaces)
{
    if (!workspaces.of || !workspaces.move) {
        workspaces.of = [](TForm *form) { return windowmanager::workspace(form->windowHandle()); };
        workspaces.move = [](TForm *form, quint32 workspace) {
            windowmanager::moveToWorkspace(form->windowHandle(), workspace);
        };
    }
    m_workspaces = std::move(workspaces);
}

void ModalKeeper::setIconicState(IconicState iconic)
{
    if (!iconic)
        iconic = [](TForm *form) { return windowmanager::isIconic(form->windowHandle()); };
    m_iconic = std::move(iconic);
}

void ModalKeeper::modalStarted(TForm *modal)
{
    m_modals.append(modal);
    m_raisesAsked = 0;
    m_statesKept = 0;
    if (QWindow *window = modal->windowHandle())
        windowmanager::keepModalStates(window);
}

void ModalKeeper::modalEnded(TForm *modal)
{
    m_modals.removeAll(modal);
    m_modals.removeAll(nullptr);
    m_downTogether = false;
    m_asked.clear();
    m_answerDue = QDeadlineTimer();
    m_stateRetry->stop();
    m_stateHeardBy.reset();
}

void ModalKeeper::formChanged(TForm *form)
{
    m_lastChange = form;
    settleSoon();
}

void ModalKeeper::formMoved(TForm *form)
{
    m_lastMove = form;
    settleSoon();
}

void ModalKeeper::settleSoon()
{
    if (m_settlePending)
        return;
    m_settlePending = true;
    QMetaObject::invokeMethod(this, &ModalKeeper::settle, Qt::QueuedConnection);
}

TForm *ModalKeeper::pairedModal(TForm *main) const
{
    if (m_modals.isEmpty())
        return nullptr;
    TForm *modal = m_modals.last();
    if (!modal || modal == main || !modal->isShownModally() || !modal->isVisible())
        return nullptr;
    return QApplication::activeModalWidget() == modal ? modal : nullptr;
}

void ModalKeeper::settle()
{
    m_settlePending = false;
    TForm *main = mainForm();
    TForm *modal = pairedModal(main);
    const bool restacked = std::exchange(m_restacked, false);
    if (!main || !modal) {
        m_lastMove = nullptr;
        return;
    }
    // The window system tells of a state after the fact: by the time the
    // keeper settles, a window may already have left the state that Qt
    // reported (a window manager that minimises and restores a window in
    // one go while it changes workspace). Acting on the old word would
    // minimise or restore the other window for nothing, and that again
    // calls for an answer: the keeper waits for Qt to catch up.
    if (!stateHeard(main) || !stateHeard(modal)) {
        if (!m_stateHeardBy)
            m_stateHeardBy = QDeadlineTimer(kStateWaitMs);
        if (!m_stateHeardBy->hasExpired()) {
            m_stateRetry->start();
            return;
        }
    }
    m_stateHeardBy.reset();
    const bool mainDown = main->windowState() & Qt::WindowMinimized;
    const bool modalDown = modal->windowState() & Qt::WindowMinimized;
    keepOneWorkspace(main, modal, mainDown);
    keepOneState(main, modal, mainDown, modalDown);
    if (restacked && !mainDown && !modalDown)
        keepModalAbove(main, modal);
}

// The main window raised over its modal window, by a click, a task bar or a
// request of its own, without being activated (or where the window manager
// does not keep a dialog above the window it belongs to): the modal window is
// the one that takes the input, so it goes above again, active. A disabled
// main window over its dialog would look like a program that hangs.
// The same where the window manager made the main window itself the active
// one and gave it the input focus: Qt passes the activation on to the modal
// window by a request that a window manager preventing focus stealing turns
// down (herbstluftwm), and the keys would go to a disabled window.
void ModalKeeper::keepModalAbove(TForm *main, TForm *modal)
{
    if (m_raisesAsked >= kMaxRaises)
        return;
    const bool below = windowmanager::isAbove(main->windowHandle(), modal->windowHandle()) == true;
    const std::optional<windowmanager::Focus> focus = windowmanager::focusOf(main->windowHandle());
    if (!below && !(focus && focus->active && focus->onWindow))
        return;
    ++m_raisesAsked;
    modal->raise();
    TActivationKeeper::activateAndKeepFocus(modal);
}

bool ModalKeeper::stateHeard(TForm *form) const
{
    const std::optional<bool> iconic = m_iconic(form);
    return !iconic || *iconic == bool(form->windowState() & Qt::WindowMinimized);
}

bool ModalKeeper::wasAsked(TForm *form, quint32 workspace) const
{
    for (const Request &r : m_asked) {
        if (r.form == form && r.workspace == workspace)
            return true;
    }
    return false;
}

void ModalKeeper::keepOneWorkspace(TForm *main, TForm *modal, bool mainDown)
{
    TForm *moved = m_lastMove;
    m_lastMove = nullptr;
    const std::optional<quint32> mainAt = m_workspaces.of(main);
    const std::optional<quint32> modalAt = m_workspaces.of(modal);
    if (!mainAt || !modalAt || *mainAt == *modalAt) {
        m_asked.clear();
        m_answerDue = QDeadlineTimer();
        return;
    }
    // A window that went where the keeper asked it to go has answered a
    // request; it was not sent away.
    if (moved && wasAsked(moved, moved == main ? *mainAt : *modalAt))
        moved = nullptr;
    TForm *lead = nullptr;
    if (moved == main || moved == modal) {
        // Sent to another workspace (by the window manager, a pager, the
        // user's key): the other one follows, so that the disabled main
        // window is never left where its modal window is not.
        lead = moved;
    } else if (m_lastChange == main && !mainDown && m_answerDue.hasExpired()) {
        // The main window activated on its workspace: the modal window
        // comes there, to be shown above it. Not while a request is still
        // being answered: a window manager hands the focus to the main
        // window as soon as the modal window has left, before it moves the
        // main window after it.
        lead = main;
    } else {
        return;
    }
    TForm *follower = lead == main ? modal : main;
    const quint32 to = lead == main ? *mainAt : *modalAt;
    // Never the same request twice before the two are on one workspace
    // again: no loop of requests against a window manager that insists.
    if (wasAsked(follower, to))
        return;
    m_asked.append({follower, to});
    m_answerDue.setRemainingTime(kAnswerWaitMs);
    m_workspaces.move(follower, to);
}

void ModalKeeper::keepOneState(TForm *main, TForm *modal, bool mainDown, bool modalDown)
{
    // Both down, however they got there (some window managers minimise a
    // window's dialogs with it): one brought back brings the other.
    if (mainDown && modalDown)
        m_downTogether = true;
    if (m_lastChange == modal) {
        if (modalDown && !mainDown) {
            // The task bar lists only the main window, and it is disabled:
            // a modal window minimised alone would be out of reach.
            m_downTogether = true;
            main->showMinimized();
        } else if (!modalDown && mainDown && m_downTogether) {
            // Brought back by the window system (a window list, or a late
            // word on a state already left): the main window that went
            // down with it comes back too, and brings it above itself.
            m_downTogether = false;
            main->showNormal();
        }
        return;
    }
    if (m_lastChange != main)
        return;
    if (mainDown) {
        // Minimising the main window minimises the program: a modal window
        // left on the screen alone would stand for a program that is gone
        // from the task bar (some window managers leave it there).
        if (!modalDown) {
            m_downTogether = true;
            modal->showMinimized();
        }
        return;
    }
    // The main window back from the task bar, or activated: the modal window
    // is the one that takes the input, so it comes back above it, active.
    m_downTogether = false;
    if (modalDown)
        modal->showNormal();
    modal->raise();
    TActivationKeeper::activateAndKeepFocus(modal);
}
