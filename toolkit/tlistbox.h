#pragma once

#include "toolkit/tcontrol.h"
#include "toolkit/tstrings.h"

#include <QListView>

// A list of one-line texts with one selected item at most. Items is the
// list's content; every row has the same height (itemHeight), which also
// lets the view lay out a hundred thousand items at once.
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

private:
    int m_itemHeight = 13;
    bool m_selecting = false; // the program is selecting, not the user
};
