#include "toolkit/tbutton.h"

#include "toolkit/caption.h"
#include "toolkit/tobject.h"

TButton::TButton(QWidget *parent) : TControl<QPushButton>(parent)
{
    setFixedText(true);
    // Connected before any handler, so the window holds the result by the
    // time a click handler runs; the modal loop looks at it only after the
    // handlers have returned.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (auto *form = dynamic_cast<ModalResultTaker *>(window()))
            form->setModalResult(m_modalResult);
    });
}

QChar TButton::accelerator() const
{
    return Caption::read(text()).accelerator;
}

void TButton::press()
{
    if (isEnabled() && isVisible())
        click();
}
