#include "toolkit/tlistbox.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

class FixedHeightDelegate : public QStyledItemDelegate
{
public:
    FixedHeightDelegate(const TListBox *list) : QStyledItemDelegate(const_cast<TListBox *>(list)), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(m_list->itemHeight());
        return size;
    }

private:
    const TListBox *m_list;
};

} // namespace

TListBox::TListBox(QWidget *parent)
    : TControl<QListView>(parent), Items(new TStrings)
{
    setModel(Items->model());
    setUniformItemSizes(true);
    // A long list is laid out in one pass before it is drawn (a hundred
    // thousand messages take a few milliseconds): laid out in batches, the
    // first picture would show the first rows without the scroll bar, and
    // the scroll bar would come a moment later.
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt gives the focus for a press of any button; the left button's press
    // gives it here (mousePressEvent), the others leave it where it is.
    setFocusPolicy(Qt::TabFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new FixedHeightDelegate(this));
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    connect(this, &QAbstractItemView::pressed, this, [this] { Q_EMIT userClicked(); });
    // A list filled anew shows its first items.
    connect(Items->model(), &QAbstractItemModel::modelReset, this, [this] { scrollToTop(); });

    // A mouse press raises the click; a selection made from the keyboard
    // raises it through the selection model. A model reset clears the
    // selection without either.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_selecting && !(QGuiApplication::mouseButtons() & Qt::LeftButton) && itemIndex() >= 0)
            Q_EMIT userClicked();
    });
}

TListBox::~TListBox()
{
    delete Items;
}

void TListBox::setItemHeight(int pixels)
{
    if (m_itemHeight == pixels)
        return;
    m_itemHeight = pixels;
    scheduleDelayedItemsLayout();
}

QItemSelectionModel::SelectionFlags TListBox::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
    // Qt's single selection lets Ctrl take the selected item away.
    if (selectionMode() == SingleSelection && index.isValid() && (command & QItemSelectionModel::Deselect))
        command = (command & ~QItemSelectionModel::Deselect) | QItemSelectionModel::ClearAndSelect;
    return command;
}

// Only the left button works the list; Qt's view selects with any of them.
// True when the event is for the view; the others are taken here. A left
// press gives the list the focus, as the view's focus policy does not.
bool TListBox::leftButtonOnly(QMouseEvent *event, bool takesFocus)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return false;
    }
    if (takesFocus && !hasFocus())
        setFocus(Qt::MouseFocusReason);
    return true;
}

void TListBox::mousePressEvent(QMouseEvent *event)
{
    if (leftButtonOnly(event, true))
        QListView::mousePressEvent(event);
}

void TListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (leftButtonOnly(event, true))
        QListView::mouseDoubleClickEvent(event);
}

void TListBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (leftButtonOnly(event, false))
        QListView::mouseReleaseEvent(event);
}

bool TListBox::selected(int index) const
{
    return selectionModel()->isRowSelected(index, QModelIndex());
}

int TListBox::itemIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TListBox::setItemIndex(int index)
{
    m_selecting = true;
    if (index >= 0 && index < Items->count())
        selectionModel()->setCurrentIndex(model()->index(index, 0), QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clearSelection();
    m_selecting = false;
}
