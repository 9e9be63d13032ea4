#include "toolkit/tlistbox.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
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
    // A long list is laid out in batches between other events: the first
    // rows are drawn at once, and the rest (a hundred thousand messages take
    // a few milliseconds) follow before the user can scroll to them.
    setLayoutMode(QListView::Batched);
    setBatchSize(1000);
    setSelectionMode(QAbstractItemView::SingleSelection);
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
