#pragma once

#include "toolkit/tcontrol.h"

#include <QRadioButton>

// A radio button. The radio buttons of one parent form one exclusive group:
// checking one unchecks the others. Only the checked one is a tab stop, so
// Tab comes to the group at its checked button and leaves it at once; the
// arrow keys move between the buttons and check the one they reach, and a
// click checks the button clicked.
//
// Qt's own rule makes the button that last had the focus the group's tab
// stop instead, whichever is checked; this class keeps the checked one.
class TRadioButton : public TControl<QRadioButton>
{
    Q_OBJECT
public:
    explicit TRadioButton(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    void updateTabStops();
};
