#include "toolkit/modalkeeper.h"

#include "toolkit/tapplication.h"
#include "toolkit/tform.h"

ModalKeeper::ModalKeeper(TApplication *application) : QObject(application), m_application(application) {}

void ModalKeeper::modalStarted(TForm *modal)
{
    m_modals.append(modal);
}

void ModalKeeper::modalEnded(TForm *modal)
{
    m_modals.removeAll(modal);
    m_modals.removeAll(nullptr);
    m_tookMainDown = false;
}

void ModalKeeper::formChanged(TForm *form)
{
    m_lastChange = form;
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
    TForm *main = m_application->mainForm();
    TForm *modal = pairedModal(main);
    if (!main || !modal)
        return;
    const bool mainDown = main->windowState() & Qt::WindowMinimized;
    const bool modalDown = modal->windowState() & Qt::WindowMinimized;

    if (m_lastChange == modal) {
        if (modalDown && !mainDown) {
            // The task bar lists only the main window, and it is disabled:
            // a modal window minimised alone would be out of reach.
            m_tookMainDown = true;
            main->showMinimized();
        } else if (!modalDown && mainDown && m_tookMainDown) {
            // Brought back by the window system (a window list, or a late
            // word on a state already left): the main window it took down
            // comes back with it.
            m_tookMainDown = false;
            main->showNormal();
        }
        return;
    }
    if (m_lastChange == main && !mainDown) {
        // The main window back from the task bar, or activated: the modal
        // window is the one that takes the input, so it comes back above it.
        m_tookMainDown = false;
        if (modalDown)
            modal->showNormal();
        modal->raise();
        TActivationKeeper::activate(modal);
    }
}
