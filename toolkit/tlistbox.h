#pragma once

#include "toolkit/tcontrol.h"
#include "toolkit/tstrings.h"

#include <QItemSelectionModel>
#include <QListView>

// A list of one-line texts with one selected item at most. Items is the
// list's content; every row has the same height (itemHeight), which also
// lets the view lay out a hundred thousand items at once.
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

private:
    bool leftButtonOnly(QMouseEvent *event, bool takesFocus);

    int m_itemHeight = 13;
    bool m_selecting = false; // the program is selecting, not the user
};
