#include "toolkit/tgroupbox.h"

#include "toolkit/caption.h"

#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

namespace {
constexpr int kCaptionLeft = 8;
} // namespace

TGroupBox::TGroupBox(QWidget *parent) : TControl<QGroupBox>(parent)
{
    setFixedText(true);
}

void TGroupBox::setColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    setAutoFillBackground(color.isValid());
}

QColor TGroupBox::color() const
{
    return palette().color(QPalette::Window);
}

void TGroupBox::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    const QString caption = title();
    const QFontMetrics metrics = fontMetrics();
    QRect captionRect;
    if (!caption.isEmpty()) {
        const int width = metrics.horizontalAdvance(Caption::read(caption).shown);
        captionRect = QRect(kCaptionLeft, 0, width, metrics.height());
    }

    // Fusion draws the frame below the caption, in a shade of the box's
    // own colour that vanishes on black; this one is light and dark
    // whatever the background.
    const int top = caption.isEmpty() ? 0 : metrics.height() / 2 - 1;
    painter.save();
    if (!captionRect.isNull())
        painter.setClipRegion(QRegion(rect()) - QRegion(captionRect));
    qDrawShadeRect(&painter, QRect(0, top, width(), height() - top), palette(), true, 1, 0);
    painter.restore();

    if (!captionRect.isNull())
        style()->drawItemText(&painter, captionRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, palette(),
                              isEnabled(), caption, QPalette::WindowText);
}
