#include "toolkit/accessibility.h"

#include "toolkit/caption.h"
#include "toolkit/tform.h"
#include "toolkit/timage.h"
#include "toolkit/tpanel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusFrame>
#include <QMenu>

namespace accessibility {
namespace {

// A control that a click may work (the picture, a panel): a button, with
// the press action, while a click on it does something, else what it plainly
// is. Asked each time: the window may give the control its click after Qt
// first described it.
template <class Control>
class ClickableAccessible : public QAccessibleWidget
{
public:
    ClickableAccessible(Control *control, QAccessible::Role plainRole)
        : QAccessibleWidget(control, plainRole), m_plainRole(plainRole) {}

    Control *control() const { return static_cast<Control *>(object()); }

    QAccessible::Role role() const override
    {
        return control()->isClickable() ? QAccessible::Button : m_plainRole;
    }

    QStringList actionNames() const override
    {
        if (!control()->isClickable())
            return QAccessibleWidget::actionNames();
        return {pressAction()};
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && control()->isClickable() && control()->isEnabled())
            Q_EMIT control()->clicked();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    QAccessible::Role m_plainRole;
};

// The picture: a button when a click on it does something, else a graphic.
class ImageAccessible : public ClickableAccessible<TImage>
{
public:
    explicit ImageAccessible(TImage *image) : ClickableAccessible(image, QAccessible::Graphic) {}
};

// A panel: a button when a click on it does something (the about dialogs'
// "O.K."), else a label whose text is its caption (the length, the clock).
class PanelAccessible : public ClickableAccessible<TPanel>, public QAccessibleTextInterface
{
public:
    explicit PanelAccessible(TPanel *panel) : ClickableAccessible(panel, QAccessible::StaticText) {}

    QString caption() const { return Caption::read(control()->text()).shown; }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && control()->accessibleName().isEmpty())
            return caption();
        return QAccessibleWidget::text(t);
    }

    // The caption, read only, with no caret and no selection.
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = caption();
        startOffset = qBound(0, startOffset, int(all.size()));
        endOffset = endOffset < 0 ? int(all.size()) : qBound(startOffset, endOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(caption().size()); }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        Q_UNUSED(selectionIndex);
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }
};

// A window's client area: its controls, less those that it never shows.
class ClientAccessible : public QAccessibleWidget
{
public:
    explicit ClientAccessible(QWidget *client) : QAccessibleWidget(client, QAccessible::Client) {}

    QList<QWidget *> shownChildren() const
    {
        QList<QWidget *> list;
        for (QObject *o : widget()->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (w && !w->isWindow() && !w->isHidden() && !qobject_cast<QFocusFrame *>(w)
                && !qobject_cast<QMenu *>(w))
                list.append(w);
        }
        return list;
    }

    int childCount() const override { return int(shownChildren().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> list = shownChildren();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(shownChildren().indexOf(static_cast<QWidget *>(child->object())));
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    Q_UNUSED(className);
    if (!object || !object->isWidgetType())
        return nullptr;
    // Only the exact classes: Qt's own interfaces serve every other widget.
    if (object->metaObject() == &TImage::staticMetaObject)
        return new ImageAccessible(static_cast<TImage *>(object));
    if (object->metaObject() == &TPanel::staticMetaObject)
        return new PanelAccessible(static_cast<TPanel *>(object));
    auto *widget = static_cast<QWidget *>(object);
    auto *form = qobject_cast<TForm *>(widget->parentWidget());
    if (form && form->centralWidget() == widget)
        return new ClientAccessible(widget);
    return nullptr;
}

} // namespace

void install()
{
    QAccessible::installFactory(factory);
}

} // namespace accessibility
