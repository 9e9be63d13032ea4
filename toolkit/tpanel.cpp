#include "toolkit/tpanel.h"

#include <QMouseEvent>

TPanel::TPanel(QWidget *parent) : TControl<QLabel>(parent)
{
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setBevelLowered(true);
}

void TPanel::setText(const QString &text)
{
    if (text == QLabel::text())
        return;
    QLabel::setText(text);
}

void TPanel::setBevelLowered(bool lowered)
{
    if (lowered) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
}

void TPanel::setColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    setAutoFillBackground(color.isValid());
}

QColor TPanel::color() const
{
    return palette().color(QPalette::Window);
}

void TPanel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void TPanel::mouseMoveEvent(QMouseEvent *event)
{
    QLabel::mouseMoveEvent(event);
    Q_EMIT mouseMoved();
}
