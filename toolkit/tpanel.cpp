#include "toolkit/tpanel.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

TPanel::TPanel(QWidget *parent) : TControl<QLabel>(parent)
{
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setBevelLowered(true);
    // A panel paints its whole face, so a new caption repaints the panel
    // alone and not the window behind it.
    setAutoFillBackground(true);
    setFixedText(true);
}

void TPanel::mergeWhereTheFaceLacksALetter()
{
    if (!fixedText() || fontPending() || QLabel::text().isEmpty())
        return;
    const QFontMetrics metrics(font());
    const QString caption = QLabel::text();
    for (char32_t c : caption.toUcs4()) {
        if (c != u'&' && !QChar::isSpace(c) && !metrics.inFontUcs4(c)) {
            setFixedText(false);
            return;
        }
    }
}

void TPanel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        mergeWhereTheFaceLacksALetter();
}

void TPanel::setText(const QString &text)
{
    if (text == QLabel::text())
        return;
    const QString old = QLabel::text();
    QLabel::setText(text);
    mergeWhereTheFaceLacksALetter();
    // A panel with a name of its own (the length, the clock) tells a
    // listening screen reader of its new text; QLabel tells only of a new
    // name.
    if (QAccessible::isActive() && !accessibleName().isEmpty()) {
        QAccessibleTextUpdateEvent event(this, 0, old, text);
        QAccessible::updateAccessibility(&event);
    }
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
}

QColor TPanel::color() const
{
    return palette().color(QPalette::Window);
}

void TPanel::connectNotify(const QMetaMethod &signal)
{
    QLabel::connectNotify(signal);
    // Moves without a button held reach only a widget that tracks the mouse.
    if (signal == QMetaMethod::fromSignal(&TPanel::mouseMoved))
        setMouseTracking(true);
}

void TPanel::paintEvent(QPaintEvent *event)
{
    // QLabel shows a mnemonic only for a label with a buddy, and then binds
    // its key; the panel draws the caption itself, the way QLabel draws
    // plain text, with the "&" always taken as the underline mark.
    QFrame::paintEvent(event); // the bevel
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextShowMnemonic, palette(),
                          isEnabled(), text(), foregroundRole());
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
