#include "toolkit/tapplication.h"

#include "toolkit/accessibility.h"
#include "toolkit/activation.h"
#include "toolkit/keyrouter.h"
#include "toolkit/modalkeeper.h"
#include "toolkit/tform.h"
#include "winsys/clipboardhandover.h"
#include "winsys/windowmanager.h"

#include <QExposeEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <cstdlib>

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

// Qt's own light palette, copied: the one the Fusion style gives where the
// desktop has no theme of its own (the palette test holds the two equal
// role for role). It cannot be asked of Qt: Fusion's standardPalette()
// follows the desktop's theme, and under GTK's dark Adwaita it is the dark
// palette this one is there to keep out.
QPalette TApplication::standardPalette()
{
    const QColor face(239, 239, 239);
    const QColor dark = face.darker(150);
    const QColor mid = face.darker(130);
    const QColor shadow = dark.darker(135);
    const QColor greyText(190, 190, 190);
    QColor placeholder(Qt::black);
    placeholder.setAlpha(128);

    QPalette p(Qt::black, face, face.lighter(150), dark, mid, Qt::black, Qt::white);
    p.setColor(QPalette::Midlight, mid.lighter(110));
    p.setColor(QPalette::Button, face);
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Shadow, shadow);
    p.setColor(QPalette::Highlight, QColor(48, 140, 198));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(247, 247, 247));
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Link, QColor(0, 0, 255));
    p.setColor(QPalette::LinkVisited, QColor(255, 0, 255));
    p.setColor(QPalette::PlaceholderText, placeholder);
    p.setColor(QPalette::Disabled, QPalette::Text, greyText);
    p.setColor(QPalette::Disabled, QPalette::WindowText, greyText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, greyText);
    p.setColor(QPalette::Disabled, QPalette::Base, face);
    p.setColor(QPalette::Disabled, QPalette::Dark, QColor(209, 209, 209).darker(110));
    p.setColor(QPalette::Disabled, QPalette::Shadow, shadow.lighter(150));
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(145, 145, 145));
    // Every role of every group set here, so that nothing falls back on the
    // desktop's palette, now or after a change of the desktop's theme.
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        const auto group = QPalette::ColorGroup(g);
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto role = QPalette::ColorRole(r);
            if (role != QPalette::NoRole)
                p.setBrush(group, role, p.brush(group, role));
        }
    }
    return p;
}

int &TApplication::beforeStart(int &argc)
{
    // Under the GTK platform theme Qt starts GTK to learn the desktop's
    // settings. GTK then also prepares what only GTK's own windows use, and
    // the program shows none: OpenGL (on an X server where no GTK program
    // has run yet it probes the driver, loading the whole of Mesa, which
    // takes longer than all the rest of the theme and about 55 MB) and GTK's
    // accessibility bridge (Qt's windows have Qt's). Both are left out; the
    // desktop's settings are read as before. Values set already stay.
    ::setenv("GDK_GL", "disable", 0);
    ::setenv("NO_AT_BRIDGE", "1", 0);
    return argc;
}

TApplication::TApplication(int &argc, char **argv)
    : QApplication(beforeStart(argc), argv), m_modalKeeper(new ModalKeeper(this))
{
    Application = this;
    windowmanager::askAtoms();
    // The menu bar belongs in the window, as the windows were designed;
    // looking for a desktop's global menu would also cost start-up time.
    setAttribute(Qt::AA_DontUseNativeMenuBar);
    setStyle(new TStyle(style()->name()));
    setPalette(standardPalette());
    accessibility::install();
    setQuitOnLastWindowClosed(false);
    installEventFilter(this);
    new KeyRouter(this); // the application's child, as long as it runs
    // An open menu stays open where the window manager moves the input
    // focus off the window for no other program's (winsys/windowmanager.h).
    m_popupFocusWatch = std::make_unique<windowmanager::PopupFocusWatch>(
        [] { return activePopupWidget() != nullptr; },
        [] {
            while (QWidget *popup = activePopupWidget())
                popup->close();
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

void TApplication::installQtTranslation(const QString &name)
{
    if (m_qtTranslations.contains(name))
        return;
    m_qtTranslations.append(name);
    auto *translator = new QTranslator(this);
    if (translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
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
    form->setMainForm(mainForm());
    if (form == mainForm())
        form->setWindowIconText(m_title);
    connect(form, &TForm::aboutToBeDestroyed, this, [this, form] { removeForm(form); });
    connect(form, &TForm::windowActivated, this, [this, form] { formActivated(form); });
    connect(form, &TForm::closed, this, [this, form] {
        if (mainForm() == form)
            quit();
    });
    connect(form, &TForm::handlerFailed, this, &TApplication::ShowException);
    connect(form, &TForm::modalShowing, this, [this, form] { keepFocusedForm(form); });
    connect(form, &TForm::modalHidden, this, [this, form] { giveFocusedFormBack(form); });
    m_modalKeeper->watch(form);
}

void TApplication::removeForm(TForm *form)
{
    m_forms.removeAll(form);
    m_focusedBeforeModal.remove(form);
    if (m_focusedForm == form)
        m_focusedForm = nullptr;
}

void TApplication::keepFocusedForm(TForm *modal)
{
    m_focusedBeforeModal.insert(modal, m_focusedForm);
}

void TApplication::giveFocusedFormBack(TForm *modal)
{
    setFocusedFormBack(m_focusedBeforeModal.take(modal));
}

void TApplication::setFocusedFormBack(TForm *before)
{
    if (before && m_forms.contains(before))
        m_focusedForm = before;
}

void TApplication::Run()
{
    if (mainForm()) {
        showMainForm();
        exec();
        if (!m_clipboardHandOver.keeperPaths.isEmpty())
            handOverClipboard(m_clipboardHandOver);
    }
}

void TApplication::showMainForm()
{
    TForm *main = mainForm();
    if (!main)
        return;
    m_activateOnExpose = true;
    // The window shown before it is active would be drawn twice, first
    // inactive (no caret, no focus frame, the default button and the list
    // in the inactive look), then again once the focus comes, a moment
    // later. Its first exposure is held until it is active, so that the
    // first picture on the screen is the whole one; a window system that
    // gives no focus gets the picture after the wait.
    m_firstPaintHeld = true;
    main->show();
    main->activateWindow();
}

namespace {
constexpr int kFirstPaintWaitMs = 100;
}

void TApplication::releaseFirstPaint()
{
    if (!m_firstPaintHeld)
        return;
    m_firstPaintHeld = false;
    TForm *main = mainForm();
    QWindow *window = main ? main->windowHandle() : nullptr;
    if (window && window->isExposed()) {
        QExposeEvent expose(QRegion(QRect(QPoint(), window->size())));
        QCoreApplication::sendEvent(window, &expose);
    }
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
    // The focused window of before the box is the program's focused one
    // again before its window is activated again.
    const QPointer<TForm> focused = m_focusedForm;
    const auto focusedBack = qScopeGuard([this, focused] { setFocusedFormBack(focused); });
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
    if (m_firstPaintHeld && (type == QEvent::Expose || type == QEvent::FocusIn)) {
        TForm *main = mainForm();
        if (main && watched == static_cast<QObject *>(main->windowHandle())) {
            if (type == QEvent::FocusIn) {
                // Active now: the held exposure is drawn after the focus
                // has been taken in.
                QTimer::singleShot(0, this, [this] { releaseFirstPaint(); });
            } else if (!main->isActiveWindow() && main->windowHandle()->isExposed()) {
                if (m_activateOnExpose) {
                    m_activateOnExpose = false;
                    if (!m_focusedForm)
                        formActivated(main);
                }
                QTimer::singleShot(kFirstPaintWaitMs, this, [this] { releaseFirstPaint(); });
                return true;
            } else {
                m_firstPaintHeld = false;
            }
        }
    }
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
    return QApplication::eventFilter(watched, event);
}
