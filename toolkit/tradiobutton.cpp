#include "toolkit/tradiobutton.h"

namespace {

void keepTabStop(TRadioButton *button)
{
    const Qt::FocusPolicy policy = button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus;
    if (button->focusPolicy() != policy)
        button->setFocusPolicy(policy);
}

} // namespace

TRadioButton::TRadioButton(QWidget *parent) : TControl<QRadioButton>(parent)
{
    setFixedText(true);
    setAutoExclusive(true);
    keepTabStop(this);
    // Checking one button unchecks the others, each of which hears of its
    // own change.
    connect(this, &QAbstractButton::toggled, this, [this] { keepTabStop(this); });
}

void TRadioButton::focusInEvent(QFocusEvent *event)
{
    // Qt moves the group's tab stop to the button taking the focus; put it
    // back on the checked one.
    QRadioButton::focusInEvent(event);
    updateTabStops();
}

void TRadioButton::updateTabStops()
{
    QWidget *parent = parentWidget();
    if (!parent) {
        keepTabStop(this);
        return;
    }
    const QList<TRadioButton *> group = parent->findChildren<TRadioButton *>(Qt::FindDirectChildrenOnly);
    for (TRadioButton *button : group)
        keepTabStop(button);
}
