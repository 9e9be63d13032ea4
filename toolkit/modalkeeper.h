#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class TApplication;
class TForm;

// Keeps a window shown modally and the main window under it together. The
// modal window disables the main window, so the user must always be able to
// reach it; yet window managers treat the two as windows of their own, and
// let the user minimise either one alone. The application owns one keeper,
// which holds what the pair's rules need to know; the windows only tell it
// what the window system told them.
//
// The window system tells of states after the fact, and may still tell of
// one that a later request has already left; so what to do is decided once
// everything it had to say has been heard (settle()), from the states the
// two windows are in then and from which of them changed last.
class ModalKeeper : public QObject
{
    Q_OBJECT
public:
    explicit ModalKeeper(TApplication *application);

    // ShowModal's window, from the start of its loop to the end.
    void modalStarted(TForm *modal);
    void modalEnded(TForm *modal);

    // The window system told the form of a new window state, or made it
    // the active window.
    void formChanged(TForm *form);

private:
    // The window shown modally over the main window, while it is the one
    // that takes the input (not while a message box stands over it).
    TForm *pairedModal(TForm *main) const;
    void settle();

    TApplication *m_application;
    QList<QPointer<TForm>> m_modals; // innermost last
    QPointer<TForm> m_lastChange;    // which window of the pair changed last
    bool m_settlePending = false;
    bool m_tookMainDown = false; // the modal window went down and took the main window along
};
