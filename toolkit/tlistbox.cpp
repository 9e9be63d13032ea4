#include "toolkit/tlistbox.h"

#include <QGuiApplication>
#include <QHoverEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <climits>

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

// --- The rows' geometry ------------------------------------------------------
//
// QListView lays out every row before the list is first drawn: a position
// and a scroll step for each, kept as long as the list (a hundred thousand
// messages: about 40 million instructions before the first picture, and
// 0.8 MB). The rows here are one column of rows of one size, top to bottom,
// with no spacing, grid, wrapping or hidden rows, so where each one stands
// follows from its number. The functions below give what QListView's own
// give for such a list, and the layout is only the row count and the row
// size, taken as the view takes them (the last row's size hint). The whole
// list is still laid out before its first picture, so that picture already
// has its scroll bar.

void TListBox::layOutNow() const
{
    const_cast<TListBox *>(this)->executeDelayedItemsLayout();
}

void TListBox::doItemsLayout()
{
    // Showing a scroll bar resizes the viewport, which must not lay the
    // list out again meanwhile.
    const State oldState = state();
    setState(ExpandingState);
    setViewportMargins(viewportMargins()); // the viewport's size as it stands now
    const QModelIndex root = rootIndex();
    m_rows = model() && model()->columnCount(root) > 0 ? model()->rowCount(root) : 0;
    m_rowSize = QSize();
    if (m_rows > 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex last = model()->index(m_rows - 1, modelColumn(), root);
        if (const QAbstractItemDelegate *delegate = itemDelegateForIndex(last))
            m_rowSize = delegate->sizeHint(option, last);
        // The contents: as wide as a row, as high as all of them. An empty
        // list keeps the extent it had, as QListView's does.
        m_contents = QSize(m_rowSize.width(), m_rows * m_rowSize.height());
    }
    QAbstractItemView::doItemsLayout();
    setState(oldState);
}

void TListBox::reset()
{
    m_rows = 0;
    m_rowSize = QSize();
    QListView::reset();
}

void TListBox::rowsInserted(const QModelIndex &parent, int start, int end)
{
    // The view drops its layout first, and lays the list out again later.
    m_rows = 0;
    m_rowSize = QSize();
    QListView::rowsInserted(parent, start, end);
}

void TListBox::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    QListView::rowsAboutToBeRemoved(parent, start, end);
    m_rows = 0;
    m_rowSize = QSize();
}

// A row's place in the contents: as wide as the viewport where the row is
// narrower.
QRect TListBox::rowRect(int row) const
{
    return QRect(0, row * m_rowSize.height(), qMax(m_rowSize.width(), viewport()->width()), m_rowSize.height());
}

namespace {

// The last row in [first, last] whose top is at most y (the first when
// none is), the search QListView makes over its rows' tops.
int rowAt(int y, int rowHeight, int first, int last)
{
    int i = (first + last + 1) >> 1;
    while (last - first > 0) {
        if (i * rowHeight > y)
            last = i - 1;
        else
            first = i;
        i = (first + last + 1) >> 1;
    }
    return i;
}

} // namespace

// The rows that an area of the contents meets.
QList<QModelIndex> TListBox::rowsIn(const QRect &area) const
{
    QList<QModelIndex> rows;
    const int h = m_rowSize.height();
    if (m_rows <= 0 || area.right() < 0 || m_rows * h < area.top())
        return rows;
    for (int row = rowAt(area.top(), h, 0, m_rows - 1); row < m_rows && row * h <= area.bottom(); ++row)
        rows.append(model()->index(row, modelColumn(), rootIndex()));
    return rows;
}

QModelIndex TListBox::closestRow(const QRect &target, const QList<QModelIndex> &candidates) const
{
    int shortest = INT_MAX;
    QModelIndex closest;
    for (const QModelIndex &index : candidates) {
        if (!index.isValid())
            continue;
        const QRect rect = rowRect(index.row());
        int distance;
        if ((target.center().x() >= rect.x() && target.center().x() < rect.right())
            || (rect.center().x() >= target.x() && rect.center().x() < target.right()))
            distance = qAbs(rect.center().y() - target.center().y());
        else if ((target.center().y() >= rect.y() && target.center().y() < rect.bottom())
                 || (rect.center().y() >= target.y() && rect.center().y() < target.bottom()))
            distance = qAbs(rect.center().x() - target.center().x());
        else
            distance = (rect.center() - target.center()).manhattanLength();
        if (distance < shortest) {
            shortest = distance;
            closest = index;
        }
    }
    return closest;
}

QRect TListBox::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex()
        || index.column() != modelColumn())
        return QRect();
    layOutNow();
    if (index.row() >= m_rows)
        return QRect();
    QRect rect = rowRect(index.row());
    if (!rect.isValid())
        return rect;
    rect.setWidth(qMax(rect.width(), qMax(m_contents.width(), viewport()->width())));
    return rect.translated(-horizontalOffset(), -verticalOffset());
}

QModelIndex TListBox::indexAt(const QPoint &point) const
{
    layOutNow();
    const QList<QModelIndex> rows = rowsIn(QRect(point.x() + horizontalOffset(), point.y() + verticalOffset(), 1, 1));
    const QModelIndex index = rows.isEmpty() ? QModelIndex() : rows.last();
    return index.isValid() && visualRect(index).contains(point) ? index : QModelIndex();
}

int TListBox::horizontalOffset() const
{
    const QScrollBar *bar = horizontalScrollBar();
    return isRightToLeft() ? bar->maximum() - bar->value() : bar->value();
}

int TListBox::verticalOffset() const
{
    const int value = verticalScrollBar()->value();
    if (verticalScrollMode() == ScrollPerItem && m_rows > 0)
        return value > m_rows ? 0 : value * m_rowSize.height();
    return value;
}

void TListBox::scrollContentsBy(int dx, int dy)
{
    // QListView's own stops its delayed scroll to a pressed row, and moves
    // nothing, having no rows laid out.
    QListView::scrollContentsBy(0, 0);
    if (m_rows <= 0)
        return;
    if (verticalScrollMode() == ScrollPerItem && dy != 0) {
        const int current = qBound(0, verticalScrollBar()->value(), m_rows);
        const int previous = qBound(0, current + dy, m_rows);
        dy = (previous - current) * m_rowSize.height();
    }
    QAbstractItemView::scrollContentsBy(isRightToLeft() ? -dx : dx, dy);
}

void TListBox::updateGeometries()
{
    const QModelIndex root = rootIndex();
    if (geometry().isEmpty() || !model() || model()->rowCount(root) <= 0 || model()->columnCount(root) <= 0) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
    } else {
        QSize step = m_rowSize;
        if (!step.isValid()) {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            const QModelIndex last = model()->index(model()->rowCount(root) - 1, modelColumn(), root);
            if (const QAbstractItemDelegate *delegate = itemDelegateForIndex(last))
                step = delegate->sizeHint(option, last);
        }
        // Both bars shown as needed could each make room for the other
        // forever; a bar that is wanted only for the room the other takes
        // is given no range.
        const bool bothAsNeeded = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded
            && horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
        const QSize room = contentsRect().marginsRemoved(viewportMargins()).size();

        QScrollBar *across = horizontalScrollBar();
        across->setSingleStep(step.width());
        across->setPageStep(viewport()->width());
        const bool downWanted = m_contents.height() > room.height();
        const bool acrossWanted = m_contents.width() > room.width() - (downWanted ? verticalScrollBar()->width() : 0);
        if (bothAsNeeded && !acrossWanted)
            across->setRange(0, 0);
        else
            across->setRange(0, m_contents.width() - viewport()->width());

        QScrollBar *down = verticalScrollBar();
        if (verticalScrollMode() == ScrollPerItem) {
            // One step a row; a page is the rows the viewport holds whole.
            if (m_rows > 0) {
                const int h = m_rowSize.height();
                const int page = m_contents.height() <= viewport()->height() ? m_rows + 1
                                 : h > 0                                     ? viewport()->height() / h
                                                                             : 0;
                down->setSingleStep(1);
                down->setPageStep(page);
                down->setRange(0, m_rows - page);
            } else {
                down->setRange(0, 0);
            }
        } else {
            down->setSingleStep(step.height());
            down->setPageStep(viewport()->height());
            const bool acrossShown = m_contents.width() > room.width();
            const bool downShown = m_contents.height() > room.height() - (acrossShown ? across->height() : 0);
            if (bothAsNeeded && !downShown)
                down->setRange(0, 0);
            else
                down->setRange(0, m_contents.height() - viewport()->height());
        }
    }

    QAbstractItemView::updateGeometries();

    setViewportMargins(viewportMargins()); // the viewport's size for the bars just shown or hidden
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
        m_contents.setWidth(viewport()->width());
        horizontalScrollBar()->setRange(0, 0);
    }
}

void TListBox::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (index.parent() != rootIndex() || index.column() != modelColumn())
        return;
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    const QRect area = viewport()->rect();
    if (hint == EnsureVisible && area.contains(rect)) {
        viewport()->update(rect);
        return;
    }
    const bool above = hint == EnsureVisible && rect.top() < area.top();
    const bool below = hint == EnsureVisible && rect.bottom() > area.bottom();
    QScrollBar *down = verticalScrollBar();
    int value = down->value();
    if (verticalScrollMode() == ScrollPerItem) {
        value = m_rows > 0 ? qBound(0, value, m_rows) : 0;
        if (above)
            hint = PositionAtTop;
        else if (below)
            hint = PositionAtBottom;
        if (hint != EnsureVisible) {
            // The rows that fit above and with this one in the viewport.
            const int row = index.row();
            const int h = m_rowSize.height();
            int top = row;
            while (top > 0 && row * h - (top - 1) * h + rect.height() <= area.height())
                --top;
            const int shown = row - top + 1;
            if (hint == PositionAtTop)
                value = row;
            else if (hint == PositionAtBottom)
                value = row - shown + 1;
            else if (hint == PositionAtCenter)
                value = row - shown / 2;
        }
    } else {
        if (hint == PositionAtTop || above)
            value += rect.top();
        else if (hint == PositionAtBottom || below)
            value += qMin(rect.top(), rect.bottom() - area.height() + 1);
        else if (hint == PositionAtCenter)
            value += rect.top() - ((area.height() - rect.height()) / 2);
    }
    down->setValue(value);
}

QModelIndex TListBox::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex root = rootIndex();
    const int rows = model()->rowCount(root);
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return rows > 0 ? model()->index(0, modelColumn(), root) : QModelIndex();

    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        return current.row() > 0 ? model()->index(current.row() - 1, modelColumn(), root) : current;
    case MoveDown:
    case MoveNext:
        return current.row() + 1 < rows ? model()->index(current.row() + 1, modelColumn(), root) : current;
    default:
        break;
    }

    layOutNow();
    const QRect initialRect = current.row() < m_rows ? rowRect(current.row()) : QRect();
    QRect rect = initialRect;
    if (rect.isEmpty())
        return model()->index(0, modelColumn(), root);
    const QSize contents = m_contents;
    const int viewportHeight = viewport()->height();
    QList<QModelIndex> found;
    const auto others = [&](const QRect &area) {
        QList<QModelIndex> list = rowsIn(area);
        list.removeIf([&](const QModelIndex &index) {
            return index == current || !(model()->flags(index) & Qt::ItemIsEnabled);
        });
        return list;
    };

    switch (cursorAction) {
    case MoveLeft:
        while (found.isEmpty()) {
            rect.translate(-rect.width(), 0);
            if (rect.right() <= 0)
                return current;
            if (rect.left() < 0)
                rect.setLeft(0);
            found = others(rect);
        }
        return closestRow(initialRect, found);
    case MoveRight:
        while (found.isEmpty()) {
            rect.translate(rect.width(), 0);
            if (rect.left() >= contents.width())
                return current;
            if (rect.right() > contents.width())
                rect.setRight(contents.width());
            found = others(rect);
        }
        return closestRow(initialRect, found);
    case MovePageUp: {
        if (rect.height() >= viewportHeight)
            return moveCursor(MoveUp, modifiers);
        rect.moveTop(rect.top() - viewportHeight + 1);
        if (rect.top() < rect.height()) {
            rect.setTop(0);
            rect.setBottom(1);
        }
        QModelIndex index = current;
        while (found.isEmpty() || rowRect(index.row()).top() <= rowRect(current.row()).bottom() - viewportHeight
               || rect.top() <= 0) {
            rect.translate(0, 1);
            if (rect.bottom() <= 0)
                return current;
            found = rowsIn(rect);
            index = closestRow(initialRect, found);
        }
        return index;
    }
    case MovePageDown: {
        if (rect.height() >= viewportHeight)
            return moveCursor(MoveDown, modifiers);
        rect.moveTop(rect.top() + viewportHeight - 1);
        if (rect.bottom() > contents.height() - rect.height()) {
            rect.setTop(contents.height() - 1);
            rect.setBottom(contents.height());
        }
        QModelIndex index = current;
        while (found.isEmpty() || rowRect(index.row()).bottom() >= viewportHeight + rowRect(current.row()).top()
               || rect.bottom() > contents.height()) {
            rect.translate(0, -1);
            if (rect.top() >= contents.height())
                return current;
            found = rowsIn(rect);
            index = closestRow(initialRect, found);
        }
        return index;
    }
    case MoveHome:
        return model()->index(0, modelColumn(), root);
    case MoveEnd:
        return model()->index(m_rows - 1, modelColumn(), root);
    default:
        break;
    }
    return current;
}

void TListBox::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    const QPoint offset(horizontalOffset(), verticalOffset());
    const auto enabled = [this](const QModelIndex &index) {
        return index.isValid() && (model()->flags(index) & Qt::ItemIsEnabled);
    };
    // The rows an area of the contents meets, as ranges of neighbours.
    const auto selectionIn = [this](const QRect &area) {
        QItemSelection selection;
        QModelIndex tl, br;
        for (const QModelIndex &index : rowsIn(area)) {
            if (!tl.isValid() && !br.isValid()) {
                tl = br = index;
            } else if (index.row() == tl.row() - 1) {
                tl = index;
            } else if (index.row() == br.row() + 1) {
                br = index;
            } else {
                selection.select(tl, br);
                tl = br = index;
            }
        }
        if (tl.isValid() && br.isValid())
            selection.select(tl, br);
        return selection;
    };
    layOutNow();

    QItemSelection selection;
    if (rect.width() == 1 && rect.height() == 1) {
        // A press: the one row under it.
        const QList<QModelIndex> rows = rowsIn(rect.translated(offset));
        const QModelIndex tl = rows.isEmpty() ? QModelIndex() : rows.last();
        if (enabled(tl))
            selection.select(tl, tl);
    } else if (state() == DragSelectingState) {
        selection = selectionIn(rect.translated(offset));
    } else {
        QModelIndex tl, br;
        QList<QModelIndex> rows = rowsIn(QRect(rect.topLeft() + offset, QSize(1, 1)));
        if (!rows.isEmpty())
            tl = rows.last();
        rows = rowsIn(QRect(rect.bottomRight() + offset, QSize(1, 1)));
        if (!rows.isEmpty())
            br = rows.last();
        if (enabled(tl) && enabled(br)) {
            QRect first = rowRect(tl.row());
            QRect last = rowRect(br.row());
            if (first.center().x() > last.center().x())
                qSwap(first, last);
            if (first.bottom() < last.top())
                first.setBottom(last.top() - 1);
            else
                last.setBottom(first.top() - 1);
            selection.merge(selectionIn(first), QItemSelectionModel::Select);
            selection.merge(selectionIn(last), QItemSelectionModel::Select);
        }
    }
    selectionModel()->select(selection, command);
}

QRegion TListBox::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const QRect viewportRect = viewport()->rect();
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid() || range.topLeft().parent() != rootIndex())
            continue;
        const QRect rect(visualRect(model()->index(range.top(), modelColumn(), rootIndex())).topLeft(),
                         visualRect(model()->index(range.bottom(), modelColumn(), rootIndex())).bottomRight());
        if (viewportRect.intersects(rect))
            region += rect;
    }
    return region;
}

bool TListBox::viewportEvent(QEvent *event)
{
    // The row under the pointer, as the view tracks it, for the picture.
    switch (event->type()) {
    case QEvent::HoverMove:
    case QEvent::HoverEnter:
        m_hover = indexAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
        m_hover = QPersistentModelIndex();
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void TListBox::paintEvent(QPaintEvent *event)
{
    if (!itemDelegate())
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QStylePainter painter(viewport());

    const QList<QModelIndex> shown = rowsIn(event->rect().translated(horizontalOffset(), verticalOffset()));
    const QModelIndex current = currentIndex();
    const QModelIndex hover = m_hover;
    const QItemSelectionModel *selections = selectionModel();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const bool alternate = alternatingRowColors();
    const QStyle::State state = option.state;
    const bool enabled = (state & QStyle::State_Enabled) != 0;
    const int maxWidth = qMax(viewport()->size().width(), m_contents.width());
    bool alternateBase = false;
    int previousRow = -2;

    for (const QModelIndex &index : shown) {
        option.rect = visualRect(index);
        option.rect.setWidth(qMin(maxWidth, option.rect.width()));
        option.state = state;
        if (selections && selections->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            QPalette::ColorGroup group = QPalette::Normal;
            if (!(model()->flags(index) & Qt::ItemIsEnabled)) {
                option.state &= ~QStyle::State_Enabled;
                group = QPalette::Disabled;
            }
            option.palette.setCurrentColorGroup(group);
        }
        if (focus && current == index) {
            option.state |= QStyle::State_HasFocus;
            if (this->state() == EditingState)
                option.state |= QStyle::State_Editing;
        }
        option.state.setFlag(QStyle::State_MouseOver, index == hover);
        if (alternate) {
            const int row = index.row();
            if (row != previousRow + 1)
                alternateBase = (row & 1) != 0;
            option.features.setFlag(QStyleOptionViewItem::Alternate, alternateBase);
            const QStyle::State withSelection = option.state;
            option.state &= ~QStyle::State_Selected;
            painter.drawPrimitive(QStyle::PE_PanelItemViewRow, option);
            option.state = withSelection;
            alternateBase = !alternateBase;
            previousRow = row;
        }
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}
