#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class TForm;

namespace windowmanager {
class StackingWatch;
class PropertyWatch;
}

// Keeps a window shown modally and the main window under it together. The
// modal window disables the main window, so the user must always be able to
// reach it; yet window managers treat the two as windows of their own, and
// let the user minimise either one alone or send it to another workspace.
// The application owns one keeper, which holds what the pair's rules need to
// know, and hands it each window it creates, the main window first; the
// keeper listens to what the windows tell of the window system and of their
// ShowModal.
//
// The window system tells of states after the fact, and may still tell of
// one that a later request has already left; so what to do is decided once
// everything it had to say has been heard (settle()), from the states the
// two windows are in then and from which of them changed last.
class ModalKeeper : public QObject
{
    Q_OBJECT
public:
    explicit ModalKeeper(QObject *parent = nullptr);
    ~ModalKeeper() override;

    // A window of the program's to keep; the first one given is the main
    // window.
    void watch(TForm *form);

    // How the keeper reads a window's workspace and asks for another: the
    // window manager's (winsys/windowmanager.h) unless set otherwise, and
    // again once set to none.
    struct Workspaces
    {
        std::function<std::optional<quint32>(TForm *)> of;
        std::function<void(TForm *, quint32)> move;
    };
    void setWorkspaces(Workspaces workspaces);

    // Whether a window is minimised as the window system holds it now, which
    // Qt may not have heard yet: the window manager's (WM_STATE) unless set
    // otherwise, and again once set to none. Nothing where it has not said.
    using IconicState = std::function<std::optional<bool>(TForm *)>;
    void setIconicState(IconicState iconic);

    // ShowModal's window, from the start of its loop to the end.
    void modalStarted(TForm *modal);
    void modalEnded(TForm *modal);

    // The window system told the form of a new window state, or made it
    // the active window.
    void formChanged(TForm *form);
    // The window manager put the form on another workspace.
    void formMoved(TForm *form);

private:
    // The first window watched that is still there.
    TForm *mainForm() const;
    // The window shown modally over the main window, while it is the one
    // that takes the input (not while a message box stands over it).
    TForm *pairedModal(TForm *main) const;
    void settleSoon();
    void settle();
    // Whether what Qt says of the form's minimised state is what the window
    // system holds now.
    bool stateHeard(TForm *form) const;
    void keepOneWorkspace(TForm *main, TForm *modal, bool mainDown);
    void keepOneState(TForm *main, TForm *modal, bool mainDown, bool modalDown);
    void keepModalAbove(TForm *main, TForm *modal);

    QList<QPointer<TForm>> m_forms;
    Workspaces m_workspaces;
    IconicState m_iconic;
    // While Qt's word on a window's state is older than the window system's:
    // the settle is tried again until this runs out, then taken on Qt's word.
    QTimer *m_stateRetry;
    std::optional<QDeadlineTimer> m_stateHeardBy;
    std::unique_ptr<windowmanager::PropertyWatch> m_watch;
    std::unique_ptr<windowmanager::StackingWatch> m_stackingWatch;
    std::unique_ptr<windowmanager::PropertyWatch> m_stateWatch;
    int m_statesKept = 0;     // the modal states put back, this showing
    bool m_restacked = false; // restacked or activated windows since the last settle
    int m_raisesAsked = 0;    // the modal window raised over a main window on top, this showing
    QList<QPointer<TForm>> m_modals; // innermost last
    QPointer<TForm> m_lastChange;    // which window of the pair changed state last
    QPointer<TForm> m_lastMove;      // which one changed workspace since the last settle
    bool m_settlePending = false;
    bool m_downTogether = false; // one of the two went down and took the other along
    // The requests that a window follow the other to a workspace, made since
    // the two were last seen on one; and until when the window manager's
    // answer to the last one is due.
    struct Request
    {
        QPointer<TForm> form;
        quint32 workspace;
    };
    QList<Request> m_asked;
    QDeadlineTimer m_answerDue;
    bool wasAsked(TForm *form, quint32 workspace) const;
};
