#include "toolkit/tapplication.h"

#include "toolkit/clipboardhandover.h"
#include "toolkit/tform.h"
#include "toolkit/windowmanager.h"

#include <QKeyEvent>
#include <QLibraryInfo>
#include <QTranslator>
#include <QMenuBar>
#include <QMessageBox>
#include <QProxyStyle>
#include <QWindow>

TApplication *Application = nullptr;

namespace {

// The desktop's style, but for one icon: the windows are of a fixed size
// and their menu bars never overflow, so the overflow button's icon is never
// seen, and looking it up is a good part of what a menu bar costs to make.
class TStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton)
            return QIcon();
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    Application = this;
    // The menu bar belongs in the window, as the windows were designed;
    // looking for a desktop's global menu would also cost start-up time.
    setAttribute(Qt::AA_DontUseNativeMenuBar);
    setStyle(new TStyle(style()->name()));
    setQuitOnLastWindowClosed(false);
    installEventFilter(this);
    connect(this, &QApplication::focusChanged, this, [](QWidget *, QWidget *now) {
        if (now) {
            if (auto *form = qobject_cast<TForm *>(now->window()))
                form->updateDefaultLook(now);
        }
    });
}

TApplication::~TApplication()
{
    // The windows go before the application, the last created first.
    while (!m_forms.isEmpty())
        delete m_forms.takeLast();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    // The windows speak Slovak, and so should what Qt draws for them (the
    // field's own context menu, the OK of the error box), where Qt's Slovak
    // translations are installed.
    auto *translator = new QTranslator(this);
    if (translator->load(QStringLiteral("qtbase_sk"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    else
        delete translator;
}

void TApplication::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    if (TForm *main = mainForm()) {
        main->setWindowIconText(title);
        windowmanager::setIconName(main->windowHandle(), title);
    }
}

void TApplication::addForm(TForm *form)
{
    m_forms.append(form);
    if (form == mainForm())
        form->setWindowIconText(m_title);
}

void TApplication::removeForm(TForm *form)
{
    m_forms.removeAll(form);
    if (m_focusedForm == form)
        m_focusedForm = nullptr;
}

void TApplication::Run()
{
    if (mainForm()) {
        showMainForm();
        exec();
        handOverClipboard();
    }
}

void TApplication::showMainForm()
{
    TForm *main = mainForm();
    if (!main)
        return;
    m_activateOnExpose = true;
    main->show();
    main->activateWindow();
}

QString TApplication::exceptionText(const QString &message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void TApplication::ShowException(const Exception &e)
{
    TActivationKeeper keeper;
    QWidget *parent = activeModalWidget();
    if (!parent)
        parent = activeWindow();
    QMessageBox box(QMessageBox::Critical, m_title, exceptionText(e.message()), QMessageBox::Ok, parent);
    box.exec();
}

void TApplication::formActivated(TForm *form)
{
    if (m_focusedForm == form)
        return;
    m_focusedForm = form;
    Q_EMIT form->activated();
}

bool TApplication::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Expose && m_activateOnExpose) {
        // The main window is on the screen: if no window was active before,
        // this is its first activation, whenever the focus follows.
        TForm *main = mainForm();
        if (main && watched == static_cast<QObject *>(main->windowHandle()) && main->isVisible()) {
            m_activateOnExpose = false;
            if (!m_focusedForm)
                formActivated(main);
        }
    }
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QApplication::eventFilter(watched, event);

    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    // Decide once, where the key first arrives: at the focused control, or
    // at the window itself when no control has the focus.
    QWidget *focus = focusWidget();
    if (focus ? widget != focus : !widget->isWindow())
        return false;
    if (qobject_cast<QMenuBar *>(widget))
        return false; // the menu bar's own navigation
    auto *form = qobject_cast<TForm *>(widget->window());
    if (!form)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    return type == QEvent::KeyPress ? form->keyPress(key) : form->shortcutOverride(key);
}

TActivationKeeper::TActivationKeeper()
    : m_window(QApplication::activeWindow()),
      m_focus(QApplication::focusWidget()),
      m_focusedForm(Application ? Application->focusedForm() : nullptr)
{
}

TActivationKeeper::~TActivationKeeper()
{
    // The window under the modal one is the program's focused window again
    // before it is activated, so its activation is no new one.
    if (Application && Application->forms().contains(m_focusedForm))
        Application->setFocusedForm(m_focusedForm);
    if (m_window) {
        activate(m_window);
        if (m_focus)
            m_focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void TActivationKeeper::activate(QWidget *window)
{
    window->activateWindow();
    if (QApplication::activeWindow() != window)
        QApplication::setActiveWindow(window);
}
