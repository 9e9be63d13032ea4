#include "toolkit/tstatictext.h"

#include <QEvent>

TStaticText::TStaticText(QWidget *parent) : TControl<QLabel>(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    setFixedText(true);
}

void TStaticText::setText(const QString &text)
{
    if (text == QLabel::text())
        return;
    QLabel::setText(text);
    fitToText();
}

void TStaticText::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitToText();
}

// Not while the design's font is still to come: its arrival fits the label.
void TStaticText::fitToText()
{
    if (fontPending())
        return;
    resize(sizeHint());
}
