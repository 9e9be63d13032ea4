#pragma once

#include "base/exceptions.h"
#include "winsys/clipboardhandover.h"

#include <QApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <new>
#include <utility>

class ModalKeeper;
namespace windowmanager {
class PopupFocusWatch;
}
class TForm;

// The program's application object: its title (the task-bar text, which is
// the main window's icon name, and the caption of the error box), its
// windows, the message loop and the error box. It listens to what each
// window it creates tells (toolkit/tform.h): which window the program has
// as its focused one, the end of the program when the main window closes,
// the error box for an error a handler let escape; it hands each window to
// the modal keeper, and the keys of every window go through its key router
// (toolkit/keyrouter.h).
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    ~TApplication() override;

    // The start-up's first step (app/startup.cpp), kept there so that the
    // program starts in the order it was written in: prepare the
    // application, set it up, create the windows, run. What it would
    // prepare the constructor has already done, so it does nothing.
    void Initialize() {}

    // Installs one of Qt's own translations (for the texts Qt draws: a
    // field's context menu, the OK of the error box), where it is there.
    void installQtTranslation(const QString &name);

    // How the clipboard's text is handed over when the program ends
    // (winsys/clipboardhandover.h): where to look for the helper that keeps
    // it, relative to the program's executable, and the property a clipboard
    // manager answers on. No hand-over without a helper.
    void setClipboardHandOver(const ClipboardHandOver &handOver) { m_clipboardHandOver = handOver; }

    // The light colours the windows were designed against: a light grey
    // face, white fields and lists, black text. The windows keep them under
    // every desktop theme (a dark one would leave their black texts on dark
    // grey); what else the theme sets, such as the double-click interval and
    // the cursor blink, still applies.
    static QPalette standardPalette();

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    // Creates a window of class T into reference. The reference names the
    // window while its constructor runs, and is null again if the
    // constructor throws. The first window created is the main window.
    template <class T>
    void CreateForm(T *&reference);

    // Shows the main window and runs the message loop until it closes.
    void Run();
    // Run's showing: the main window shown and made active. Its first
    // activation happens at the latest when it is first drawn on the
    // screen, also where the window manager gives it the focus late or
    // never (focus-stealing prevention).
    void showMainForm();

    // The error box: the error icon, one OK button, the title of the moment
    // as caption, and the message with a full stop added when its last
    // character sorts after ".".
    void ShowException(const Exception &e);
    static QString exceptionText(const QString &message);

    // Runs f; an Exception escaping it is shown in the error box.
    template <class F>
    static void guard(F &&f);

    TForm *mainForm() const { return m_forms.isEmpty() ? nullptr : m_forms.first(); }
    const QList<TForm *> &forms() const { return m_forms; }

    // Keeps a window shown modally and the main window together.
    ModalKeeper *modalKeeper() const { return m_modalKeeper; }

    // The window the program last knew as its focused one.
    TForm *focusedForm() const { return m_focusedForm; }
    void setFocusedForm(TForm *form) { m_focusedForm = form; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What must be settled before Qt starts; gives back argc.
    static int &beforeStart(int &argc);

    void addForm(TForm *form);
    void removeForm(TForm *form);
    void formActivated(TForm *form);
    // Around a window's ShowModal: the focused window of before is the
    // program's focused one again once the window is hidden, before the
    // window under it is activated, so that activation is no new one.
    void keepFocusedForm(TForm *modal);
    void giveFocusedFormBack(TForm *modal);
    // before, where it is still a window of the program's.
    void setFocusedFormBack(TForm *before);

    QString m_title;
    ClipboardHandOver m_clipboardHandOver;
    QStringList m_qtTranslations;
    QList<TForm *> m_forms;
    TForm *m_focusedForm = nullptr; // cleared when the window goes
    QHash<TForm *, QPointer<TForm>> m_focusedBeforeModal;
    bool m_activateOnExpose = false;
    // The main window's first paint waits for its activation (see
    // showMainForm), for at most kFirstPaintWaitMs.
    bool m_firstPaintHeld = false;
    void releaseFirstPaint();
    ModalKeeper *m_modalKeeper;
    std::unique_ptr<windowmanager::PopupFocusWatch> m_popupFocusWatch;
};

extern TApplication *Application;

template <class T>
void TApplication::CreateForm(T *&reference)
{
    void *memory = ::operator new(sizeof(T));
    reference = static_cast<T *>(memory);
    T *form = nullptr;
    try {
        form = new (memory) T(this);
    } catch (...) {
        reference = nullptr;
        ::operator delete(memory);
        throw;
    }
    addForm(form);
}

template <class F>
void TApplication::guard(F &&f)
{
    try {
        std::forward<F>(f)();
    } catch (const Exception &e) {
        if (Application)
            Application->ShowException(e);
    }
}
