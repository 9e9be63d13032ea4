#pragma once

#include "base/exceptions.h"
#include "toolkit/tcontrol.h"
#include "toolkit/tobject.h"
#include "winsys/placement.h"
#include "winsys/windowmanager.h"

#include <QMainWindow>
#include <QPointer>

class QEventLoop;
class OwnFrame;
class TButton;

// A window of the program: a fixed-size client area (below the menu bar,
// when the window has one) holding the controls of its design.
//
// - Placed in the centre of the screen at its first showing (a window shown
//   over the main window: of the monitor that holds the main window then)
//   and where it was left at later ones (see FormPlacement); each showing
//   gives the focus back to the control that had it when the window was
//   last hidden (the first showing: the active control, else the first
//   control in tab order).
// - Keyboard: Escape, Enter and the buttons' accelerator letters press its
//   buttons, F10 puts the keyboard on its menu bar (toolkit/keyrouter.h).
// - ShowModal() shows the window over the others and returns its modal
//   result once a button or close() sets one.
// - Where no one frames the window (a Wayland compositor that leaves the
//   frame to its clients), it draws its own, with the caption and the
//   border icons of its design (OwnFrame).
// - Under a window manager: centred with its frame; the border icons of its
//   design and no others, as far as the window manager lets the program say
//   so; a window shown modally belongs to the main window (its transient
//   parent), has no task-bar entry of its own, and is never lost by being
//   minimised; a window without a maximise box is never left maximised, and
//   a window of a fixed size never left larger or smaller.
// - It knows nothing of the application or the modal keeper: what the window
//   system did to it and where ShowModal stands it tells by its signals, and
//   whoever keeps the program's windows listens (toolkit/tapplication.h).
class TForm : public TControl<QMainWindow>, public ModalResultTaker
{
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr);
    ~TForm() override;

    // The design's properties.
    void setClientWidth(int width) { m_clientSize.setWidth(width); }
    void setClientHeight(int height) { m_clientSize.setHeight(height); }
    QSize clientSize() const { return m_clientSize; }
    // "biSystemMenu", "biMinimize", joined by commas; none for a dialog.
    void setBorderIcons(const QString &icons);
    void setActiveControl(const QString &name) { m_activeControlName = name; }
    // The main window's design gives the window a font colour (red), and its
    // generated code sets it here. That colour would serve only controls
    // that draw their text in the platform's own colours (the buttons) or
    // are never shown (the hidden list), so it shows nowhere, and is not
    // kept: this hides TControl::setFontColor, whose palette a window would
    // hand down to every child that sets no colour of its own.
    void setFontColor(const QColor &) {}

    // The caption; setting the one it shows does nothing.
    void setCaption(const QString &caption);
    QString caption() const { return windowTitle(); }

    int ShowModal();
    void Close();
    int ModalResult() const { return m_modalResult; }
    void setModalResult(int result) override;
    bool isShownModally() const { return m_loop != nullptr; }
    // The frame the window draws itself, where no one else frames it
    // (toolkit/ownframe.h); none elsewhere, and before the first showing.
    OwnFrame *ownFrame() const { return m_frame; }

    TButton *defaultButton() const;
    TButton *cancelButton() const;
    // The enabled, shown button whose accelerator is letter, in either case.
    TButton *buttonFor(QChar letter) const;

    // The program's main window, which every other window is shown over;
    // the one that creates the windows names it to each.
    void setMainForm(TForm *main) { m_mainForm = main; }

    void setVisible(bool visible) override;

    // The client area, as the design sets it.
    void setCentralWidget(QWidget *client);

    // Builds the window's controls from its design, once. A window that
    // builds them late (see createDesign) has none before this; showing the
    // window calls it.
    void ensureDesign();

Q_SIGNALS:
    // The window became the program's focused window while the program's
    // record of its focused window named no window or another one: told by
    // the application, which keeps that record.
    void activated();
    // The pointer moved over the bare client area, where no control is.
    void mouseMoved();

    // What the window system did to the window, as it told it:
    // made it the active window;
    void windowActivated();
    // gave it a new window state (minimised, restored); a large state that
    // the window takes back again (see changeEvent) is not told.
    void windowStateChanged();
    // The window closed, other than by the end of its ShowModal.
    void closed();
    // ShowModal's steps: about to show the window; its loop started; its
    // loop ended; the window hidden again, before the window that was active
    // before it is activated again.
    void modalShowing();
    void modalLoopStarted();
    void modalLoopEnded();
    void modalHidden();
    // A handler run through bind() let this error escape.
    void handlerFailed(const Exception &error);
    // The window is being destroyed, its controls still there.
    void aboutToBeDestroyed();

protected:
    // A dialog that is made at start-up but may never be shown builds its
    // controls here instead of in its constructor: the first showing (or
    // ensureDesign) runs it, so start-up pays only for the main window.
    virtual void createDesign() {}

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

    // Runs handler(sender) on signal; an error that escapes it is told by
    // handlerFailed (the application shows it in the error box).
    template <class Sender, class Signal, class Form>
    void bind(Sender *sender, Signal signal, Form *form, void (Form::*handler)(TObject *));

private:
    void prepareFirstShow();
    void prepareNativeWindow();
    QScreen *screenForFirstShowing() const;

    QSize m_clientSize;
    windowmanager::BorderIcons m_borderIcons;
    QString m_activeControlName;
    bool m_shownBefore = false;
    bool m_designed = false;
    QPointer<QWidget> m_lastFocus;
    FormPlacement m_placement{{[this] { return windowHandle(); }, [this] { return geometry(); },
                               [this](const QRect &rect) { setGeometry(rect); },
                               [this](const QSize &size) { resize(size); }}};
    OwnFrame *m_frame = nullptr; // where the window draws its own frame
    int m_modalResult = mrNone;
    QEventLoop *m_loop = nullptr;
    QPointer<TForm> m_mainForm;
};

template <class Sender, class Signal, class Form>
void TForm::bind(Sender *sender, Signal signal, Form *form, void (Form::*handler)(TObject *))
{
    connect(sender, signal, form, [form, handler, sender] {
        try {
            (form->*handler)(sender);
        } catch (const Exception &e) {
            Q_EMIT form->handlerFailed(e);
        }
    });
}
