#include "toolkit/tform.h"

#include "toolkit/activation.h"
#include "toolkit/ownframe.h"
#include "toolkit/tbutton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <QWindow>

namespace {

// Our own exit code for the modal loop, so that it can tell a result from
// the application ending underneath it.
constexpr int kResultSet = 1;

// Fusion highlights a menu title only while its menu is open. With the
// keyboard on the menu bar (F10, a lone Alt) the title it stands on is
// highlighted the same way, so that the user sees where the keyboard is.
class MenuBarStyle : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element == CE_MenuBarItem && item && (item->state & State_Selected) && widget && widget->hasFocus()) {
            QStyleOptionMenuItem keyboard(*item);
            keyboard.state |= State_Sunken;
            QProxyStyle::drawControl(element, &keyboard, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

TForm::TForm(QWidget *parent) : TControl<QMainWindow>(parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

TForm::~TForm()
{
    Q_EMIT aboutToBeDestroyed();
}

void TForm::setBorderIcons(const QString &icons)
{
    const QStringList names = icons.split(u',', Qt::SkipEmptyParts);
    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    const Qt::WindowFlags type = names.isEmpty() ? Qt::Dialog : Qt::Window;
    flags |= type;
    m_borderIcons = {};
    for (const QString &name : names) {
        const QString n = name.trimmed();
        if (n == u"biSystemMenu") {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            m_borderIcons.systemMenu = true;
        } else if (n == u"biMinimize") {
            flags |= Qt::WindowMinimizeButtonHint;
            m_borderIcons.minimize = true;
        } else if (n == u"biMaximize") {
            flags |= Qt::WindowMaximizeButtonHint;
            m_borderIcons.maximize = true;
        }
    }
    // Where no one else frames the window, it draws its frame itself
    // (prepareFirstShow), and the boxes are its frame's: Qt drops the
    // frameless flag from a window that asks for any box.
    if (OwnFrame::wanted())
        flags = type | Qt::FramelessWindowHint;
    setWindowFlags(flags);
}

void TForm::setCaption(const QString &caption)
{
    if (caption == windowTitle())
        return;
    setWindowTitle(caption);
}

void TForm::setModalResult(int result)
{
    m_modalResult = result;
    if (result != mrNone && m_loop)
        m_loop->exit(kResultSet);
}

void TForm::Close()
{
    close();
}

void TForm::closeEvent(QCloseEvent *event)
{
    if (m_loop) {
        // A window shown modally is only hidden, by its modal loop.
        event->ignore();
        setModalResult(mrCancel);
        return;
    }
    QMainWindow::closeEvent(event);
    Q_EMIT closed();
}

int TForm::ShowModal()
{
    Q_EMIT modalShowing();
    TActivationKeeper keeper;
    m_modalResult = mrNone;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    TActivationKeeper::activate(this);

    QEventLoop loop;
    m_loop = &loop;
    Q_EMIT modalLoopStarted();
    for (;;) {
        if (loop.exec(QEventLoop::DialogExec) != kResultSet) {
            m_modalResult = mrCancel; // the application is ending
            break;
        }
        if (m_modalResult != mrNone)
            break;
    }
    m_loop = nullptr;
    Q_EMIT modalLoopEnded();
    const int result = m_modalResult;
    hide();
    setWindowModality(Qt::NonModal);
    Q_EMIT modalHidden();
    return result;
}

void TForm::ensureDesign()
{
    if (m_designed)
        return;
    m_designed = true;
    const fonts::Batch fonts;
    createDesign();
}

void TForm::setVisible(bool visible)
{
    if (visible)
        ensureDesign();
    if (visible && !isVisible()) {
        const bool first = !m_shownBefore;
        if (first)
            prepareFirstShow();
        else if (m_lastFocus)
            m_lastFocus->setFocus(Qt::ActiveWindowFocusReason);
        prepareNativeWindow();
        m_placement.beforeShow(screenForFirstShowing());
    }
    if (!visible && isVisible()) {
        QWidget *focus = focusWidget();
        if (focus && focus->window() == this)
            m_lastFocus = focus;
        m_placement.beforeHide();
    }
    QMainWindow::setVisible(visible);
}

void TForm::prepareFirstShow()
{
    m_shownBefore = true;
    if (OwnFrame::wanted() && (windowFlags() & Qt::FramelessWindowHint))
        m_frame = new OwnFrame(this, m_borderIcons);

    QWidget *client = centralWidget();
    const bool fixed = client && m_clientSize.isValid();
    if (fixed)
        client->setFixedSize(m_clientSize);
    // The menu bar keeps the desktop's menu font, not the window's; set
    // only where it differs, as a new font lays the bar out anew. Taken
    // whole, so that nothing of the window's font (its style hint, say) is
    // resolved into it: the desktop's font as the program has it already,
    // found and loaded once.
    if (QMenuBar *bar = findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly)) {
        QFont menuFont = QApplication::font(bar);
        menuFont.setResolveMask(QFont::AllPropertiesResolved);
        if (bar->font() != menuFont)
            bar->setFont(menuFont);
        auto *style = new MenuBarStyle;
        style->setParent(bar);
        bar->setStyle(style);
    }
    if (fixed && layout())
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    ensurePolished();
    if (layout())
        layout()->activate();

    QWidget *first = nullptr;
    if (!m_activeControlName.isEmpty())
        first = findChild<QWidget *>(m_activeControlName);
    if (!first) {
        // The first control in tab order that takes the focus.
        QWidget *w = this;
        do {
            w = w->nextInFocusChain();
            if (w->window() == this && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()
                && !w->isHidden() && w->isVisibleTo(this)) {
                first = w;
                break;
            }
        } while (w != this);
    }
    if (first)
        first->setFocus(Qt::OtherFocusReason);
}

// What the window manager is told before each mapping: the border icons,
// and for a window shown over the main window, that it belongs to it.
void TForm::prepareNativeWindow()
{
    winId(); // the native window, not mapped yet
    QWindow *window = windowHandle();
    if (!window)
        return;
    TForm *main = m_mainForm;
    if (main && main != this) {
        // Transient for the main window itself, not for the program as a
        // whole: window managers then minimise and restore the two
        // together, keep this one above, and list the program once.
        if (QWindow *parent = main->windowHandle())
            window->setTransientParent(parent);
        windowmanager::skipTaskbar(window);
    }
    windowmanager::setBorderIcons(window, m_borderIcons);
    if (main == this)
        windowmanager::setIconName(window, windowIconText());
}

// The main window comes up on the primary screen; a window shown over it on
// the screen that holds the main window at that moment.
QScreen *TForm::screenForFirstShowing() const
{
    TForm *main = m_mainForm;
    if (main && main != this && main->isVisible()) {
        if (QScreen *screen = QGuiApplication::screenAt(main->frameGeometry().center()))
            return screen;
        return main->screen();
    }
    return QGuiApplication::primaryScreen();
}

void TForm::setCentralWidget(QWidget *client)
{
    QMainWindow::setCentralWidget(client);
    // Moves over the bare client area reach the window; a control under
    // the pointer takes its own.
    client->setMouseTracking(true);
    client->installEventFilter(this);
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && watched == centralWidget()) {
        const auto *move = static_cast<QMouseEvent *>(event);
        if (!centralWidget()->childAt(move->position().toPoint()))
            Q_EMIT mouseMoved();
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TForm::event(QEvent *event)
{
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && event->spontaneous()) {
        // What the window system did to the window, once Qt has taken it in.
        const bool handled = QMainWindow::event(event);
        m_placement.windowEvent(event);
        return handled;
    }
    if (event->type() == QEvent::WindowActivate)
        Q_EMIT windowActivated();
    return QMainWindow::event(event);
}

void TForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    constexpr Qt::WindowStates large = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (!m_borderIcons.maximize && (windowState() & large)) {
        // A window without a maximise box keeps its size and place, whatever
        // the window manager offers instead (a double click on the caption,
        // a key, its window menu, full screen); where the window manager
        // moved it there, it goes back.
        m_placement.largeStateEntered();
        QMetaObject::invokeMethod(
            this, [this, large] { setWindowState(windowState() & ~large); }, Qt::QueuedConnection);
        return;
    }
    Q_EMIT windowStateChanged();
}

namespace {

// The first of the window's buttons whose switch is on.
TButton *buttonWith(const TForm *form, bool (TButton::*isOn)() const)
{
    const QList<TButton *> buttons = form->findChildren<TButton *>();
    for (TButton *b : buttons) {
        if ((b->*isOn)())
            return b;
    }
    return nullptr;
}

} // namespace

TButton *TForm::defaultButton() const
{
    return buttonWith(this, &TButton::defaultButton);
}

TButton *TForm::cancelButton() const
{
    return buttonWith(this, &TButton::cancelButton);
}

TButton *TForm::buttonFor(QChar letter) const
{
    if (letter.isNull())
        return nullptr;
    const QChar wanted = letter.toUpper();
    const QList<TButton *> buttons = findChildren<TButton *>();
    for (TButton *b : buttons) {
        if (b->isEnabled() && b->isVisible() && b->accelerator().toUpper() == wanted)
            return b;
    }
    return nullptr;
}
