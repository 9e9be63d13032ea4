#pragma once

#include <QObject>

class QApplication;
class QKeyEvent;
class QMenuBar;
class QWidget;
class TForm;

// The keys of the program's windows (TForm), taken where each key first
// arrives (at the focused control, or at the window when no control has the
// focus) and before that control sees it:
// - Escape presses the window's cancel button; Enter presses the focused
//   button, else the default button; Alt with a button's accelerator letter
//   presses it, and so does the bare letter while a button has the focus.
//   A disabled button takes none of them. The keys are the window's even
//   when no button takes them, so they never reach the field as text, and
//   Alt with a letter is never taken for a shortcut of Qt's own.
// - F10, like a lone Alt, puts the keyboard on the menu bar, its first menu
//   highlighted, and takes it off again.
// The focused button is drawn as the default one, since Enter presses it;
// with the focus elsewhere, the default button is.
// The application makes one, which watches every key of the program.
class KeyRouter : public QObject
{
    Q_OBJECT
public:
    explicit KeyRouter(QApplication *application);

    // The menu bar's keyboard mode on or off, as a lone Alt sets it.
    static void toggleMenuBarKeyboard(QMenuBar *bar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Keys meant for the window, seen before the focused control sees them.
    // True when the window took the key.
    static bool keyPress(TForm *form, QKeyEvent *event);
    static bool shortcutOverride(QKeyEvent *event);
    static void updateDefaultLook(QWidget *focus);
};
