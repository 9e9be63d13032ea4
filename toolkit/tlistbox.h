#pragma once

#include "toolkit/tcontrol.h"
#include "toolkit/tstrings.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QPersistentModelIndex>

// A list of one-line texts with one selected item at most. Items is the
// list's content; every row has the same height (itemHeight), so that where
// a row stands follows from its number: a hundred thousand items cost the
// view no more than ten.
//
// As the platform's single-selection list: only the left button selects
// and takes the focus (the other buttons neither select, nor raise
// userClicked, nor move the focus), and once an item
// is selected the user cannot leave the list without one (Ctrl+click or
// Ctrl+Space on the selected item keep it selected).
class TListBox : public TControl<QListView>
{
    Q_OBJECT
public:
    explicit TListBox(QWidget *parent = nullptr);
    ~TListBox() override;

    TStrings *const Items;

    int itemHeight() const { return m_itemHeight; }
    void setItemHeight(int pixels);

    // The rows' geometry, worked out from the uniform row size instead of
    // a layout of every row (see tlistbox.cpp).
    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;
    void reset() override;

    bool selected(int index) const;
    int itemIndex() const; // the selected item, or -1
    // Selects the item (none for -1) as the program, not the user, does:
    // no click is raised. The view shows the item.
    void setItemIndex(int index);

Q_SIGNALS:
    // The user made or changed the selection, by mouse or keyboard.
    void userClicked();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    bool leftButtonOnly(QMouseEvent *event, bool takesFocus);

    // The rows as the last layout left them: their number, and the size of
    // each (the last row's size, as the view takes it for uniform rows).
    QRect rowRect(int row) const; // in the contents, unscrolled
    QSize contentsExtent() const;
    QList<QModelIndex> rowsIn(const QRect &area) const; // contents coordinates
    QModelIndex closestRow(const QRect &target, const QList<QModelIndex> &candidates) const;
    void layOutNow() const;

    int m_rows = 0;
    QSize m_rowSize;
    QSize m_contents;
    QPersistentModelIndex m_hover;

    int m_itemHeight = 13;
    bool m_selecting = false; // the program is selecting, not the user
};
