#include "toolkit/keyrouter.h"

#include "toolkit/tbutton.h"
#include "toolkit/tform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>

namespace {

bool isPlainKey(const QKeyEvent *event)
{
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isAltLetter(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::AltModifier)
        return false;
    const int key = event->key();
    return key <= 0xFFFF && QChar(key).isLetterOrNumber();
}

QChar letterOf(const QKeyEvent *event)
{
    const int key = event->key();
    return key <= 0xFFFF ? QChar(key) : QChar();
}

} // namespace

KeyRouter::KeyRouter(QApplication *application) : QObject(application)
{
    application->installEventFilter(this);
    connect(application, &QApplication::focusChanged, this, [](QWidget *, QWidget *now) {
        if (now)
            updateDefaultLook(now);
    });
}

bool KeyRouter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;

    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    // Decide once, where the key first arrives: at the focused control, or
    // at the window itself when no control has the focus.
    QWidget *focus = QApplication::focusWidget();
    if (focus ? widget != focus : !widget->isWindow())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (auto *bar = qobject_cast<QMenuBar *>(widget)) {
        // The menu bar's own navigation, and F10 that leaves it.
        if (type == QEvent::KeyPress && key->key() == Qt::Key_F10 && isPlainKey(key)) {
            toggleMenuBarKeyboard(bar);
            return true;
        }
        return false;
    }
    auto *form = qobject_cast<TForm *>(widget->window());
    if (!form)
        return false;
    return type == QEvent::KeyPress ? keyPress(form, key) : shortcutOverride(key);
}

bool KeyRouter::shortcutOverride(QKeyEvent *event)
{
    // Alt with a letter belongs to the buttons' accelerators, never to a
    // shortcut of Qt's own.
    if (isAltLetter(event)) {
        event->accept();
        return true;
    }
    return false;
}

bool KeyRouter::keyPress(TForm *form, QKeyEvent *event)
{
    const int key = event->key();
    QWidget *focus = QApplication::focusWidget();
    auto *focusedButton = qobject_cast<TButton *>(focus);

    if (key == Qt::Key_F10 && isPlainKey(event)) {
        if (QMenuBar *bar = form->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (bar->isVisible()) {
                toggleMenuBarKeyboard(bar);
                return true;
            }
        }
    }
    if (key == Qt::Key_Escape && isPlainKey(event)) {
        if (TButton *b = form->cancelButton())
            b->press();
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && isPlainKey(event)) {
        if (focusedButton)
            focusedButton->press();
        else if (TButton *b = form->defaultButton())
            b->press();
        return true;
    }
    if (isAltLetter(event)) {
        if (TButton *b = form->buttonFor(letterOf(event)))
            b->press();
        return true;
    }
    if (focusedButton && (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier) {
        if (TButton *b = form->buttonFor(letterOf(event))) {
            b->press();
            return true;
        }
    }
    return false;
}

void KeyRouter::toggleMenuBarKeyboard(QMenuBar *bar)
{
    // QMenuBar keeps its keyboard mode to itself and switches it on the
    // release of a lone Alt, which it watches for in its window: it is
    // given one.
    // A key event of a modifier key reports the modifiers as they are after
    // it: Alt held on the press, none on the release.
    QWidget *window = bar->window();
    QKeyEvent altDown(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &altDown);
    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(window, &altUp);
}

void KeyRouter::updateDefaultLook(QWidget *focus)
{
    auto *form = qobject_cast<TForm *>(focus->window());
    if (!form)
        return;
    // The focused button is drawn as the default one; with the focus
    // elsewhere, the default button is.
    auto *focused = qobject_cast<TButton *>(focus);
    const QList<TButton *> buttons = form->findChildren<TButton *>();
    for (TButton *b : buttons)
        b->setDefault(focused ? b == focused : b->defaultButton());
}
