#include "toolkit/timage.h"

#include <QMouseEvent>
#include <QPainter>

TImage::TImage(QWidget *parent) : TControl<QLabel>(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setScaledContents(false);
}

void TImage::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    const QPixmap picture = pixmap();
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawPixmap(QPoint(0, 0), picture);
}

void TImage::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void TImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    // QWidget's own handling would take it for a press.
    event->accept();
}

void TImage::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const bool pressed = m_pressed;
    m_pressed = false;
    if (pressed && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}
