#include "toolkit/tbutton.h"

#include "toolkit/tform.h"

TButton::TButton(QWidget *parent) : TControl<QPushButton>(parent)
{
    // Connected before any handler, so the window holds the result by the
    // time a click handler runs; the modal loop looks at it only after the
    // handlers have returned.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (auto *form = qobject_cast<TForm *>(window()))
            form->setModalResult(m_modalResult);
    });
}

QChar TButton::accelerator() const
{
    const QString caption = text();
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (caption[i + 1] != u'&')
                return caption[i + 1];
            ++i; // "&&" draws one "&"
        }
    }
    return QChar();
}

void TButton::press()
{
    if (isEnabled() && isVisible())
        click();
}
