/*
 * Draws a window's frame inside the window itself and turns mouse input on it into window
 * commands. An event filter on the window feeds everything: paint events draw the frame, title and
 * icon changes repaint the caption bar, and left clicks outside the contents rectangle press boxes
 * or start a move. The contents margins set at construction separate frame from client area, and
 * both painting and mouse handling rely on them. Box and caption positions are worked out anew
 * from the window's current width, so drawing and hit testing agree after a resize.
 */
#include "toolkit/ownframe.h"

#include "winsys/wayland.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace {

// The frame's measures, in the window's pixels.
constexpr int kBorder = 3;      // left, right and bottom
constexpr int kMinCaptionBar = 24;
constexpr int kBoxSize = 18;
constexpr int kBoxSpacing = 5;
constexpr int kBoxesRight = 6;  // from the window's right edge
constexpr int kIconSize = 16;
constexpr int kCaptionGap = 4;  // between the caption and what stands beside it

// Empty until a test sets it; from then on it overrides the platform's answer, even one already
// worked out.
std::optional<bool> g_forTests;

// The desktop's font, taken whole: a painter resolves the font it is given
// against the window's, and the window's is its design's.
QFont captionFont()
{
    QFont font = QApplication::font();
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

int captionBarHeight(const QWidget *window)
{
    // The bar grows with the font: a text height of 12 gives 22, so the minimum of 24 holds, while
    // a height of 20 gives 30.
    return qMax(kMinCaptionBar, QFontMetrics(captionFont(), window).height() + 10);
}

} // namespace

bool OwnFrame::wanted()
{
    if (g_forTests)
        return *g_forTests;
    // Worked out on the first call that no test value answers, then kept. The compositor is asked
    // last, and only on a Wayland platform.
    static const bool wanted = QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
        && !qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION") && !wayland::offersServerFrames();
    return wanted;
}

void OwnFrame::setWantedForTests(bool wanted)
{
    g_forTests = wanted;
}

OwnFrame::OwnFrame(QWidget *window, const windowmanager::BorderIcons &icons) : QObject(window), m_window(window)
{
    // The order of appending is the order on screen from left to right, which boxRect() counts on.
    if (icons.minimize)
        m_boxes.append(Box::Minimize);
    if (icons.maximize)
        m_boxes.append(Box::Maximize);
    if (icons.systemMenu)
        m_boxes.append(Box::Close);
    m_icon = icons.systemMenu;
    window->setContentsMargins(margins());
    window->installEventFilter(this);
    // The caption shows whether the window has the keyboard; Qt counts a
    // main window active while its dialog is, and tells it nothing.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { m_window->update(captionBar()); });
}

QMargins OwnFrame::margins() const
{
    return QMargins(kBorder, captionBarHeight(m_window), kBorder, kBorder);
}

QRect OwnFrame::captionBar() const
{
    return QRect(0, 0, m_window->width(), margins().top());
}

QList<OwnFrame::Box> OwnFrame::boxes() const
{
    return m_boxes;
}

QRect OwnFrame::boxRect(Box box) const
{
    const int index = int(m_boxes.indexOf(box));
    // A box the window doesn't have gets an empty rectangle.
    if (index < 0)
        return QRect();
    // Boxes are placed from the right edge. In a window 400 wide with all three, close starts at
    // 400 - 6 - 18 = 376, maximise 23 further left at 353, and minimise at 330.
    const int fromRight = int(m_boxes.size()) - 1 - index;
    const int x = m_window->width() - kBoxesRight - kBoxSize - fromRight * (kBoxSize + kBoxSpacing);
    return QRect(x, (margins().top() - kBoxSize) / 2, kBoxSize, kBoxSize);
}

QRect OwnFrame::captionRect() const
{
    const QFontMetrics metrics(captionFont(), m_window);
    const QRect bar = captionBar();
    int left = kBorder + kCaptionGap;
    if (m_icon && !m_window->windowIcon().isNull())
        left += kIconSize + kCaptionGap;
    int right = bar.right() - kBorder - kCaptionGap;
    if (!m_boxes.isEmpty())
        right = boxRect(m_boxes.first()).left() - kCaptionGap;
    // The text's width, capped at the room between left and right, both inclusive; paint()
    // shortens a title that doesn't fit.
    const int width = qMin(metrics.horizontalAdvance(m_window->windowTitle()) + 1, right - left + 1);
    // Centred on the whole bar where it fits there, else in the room left.
    int x = (bar.width() - width) / 2;
    // With the window 400 wide, left 27 and right 326, a caption 200 wide stays centred at 100.
    // One 280 wide would run from 60 to 339, under the boxes, so it is centred in the 300 free
    // pixels instead, at 37.
    if (x < left || x + width - 1 > right)
        x = left + (right - left + 1 - width) / 2;
    return QRect(x, 0, width, bar.height());
}

bool OwnFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Paint:
        // The filter runs before the window's own paint handling, and the event still goes on to
        // it, since false is returned below.
        paint();
        break;
    case QEvent::WindowTitleChange:
    case QEvent::WindowIconChange:
        m_window->update(captionBar());
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return mouse(event);
    default:
        break;
    }
    return false;
}

int OwnFrame::boxAt(const QPoint &at) const
{
    for (int i = 0; i < m_boxes.size(); ++i) {
        if (boxRect(m_boxes.at(i)).contains(at))
            return i;
    }
    return -1;
}

bool OwnFrame::mouse(QEvent *event)
{
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint at = mouse->position().toPoint();
    // Clicks in the client area go on to the window; those on the frame end here, whichever the
    // button.
    if (m_window->contentsRect().contains(at))
        return false;
    if (mouse->button() != Qt::LeftButton)
        return true;
    if (event->type() == QEvent::MouseButtonRelease) {
        const int box = boxAt(at);
        // A click counts only when press and release hit the same box. The test for box >= 0
        // matters because -1 also stands for no box pressed, and the two would match.
        const bool clicked = box >= 0 && box == m_pressed;
        m_pressed = -1;
        if (!clicked)
            return true;
        switch (m_boxes.at(box)) {
        case Box::Minimize:
            m_window->showMinimized();
            break;
        case Box::Maximize:
            // Flips the maximised bit alone, so the same box also restores the window and other
            // state bits stay as they are.
            m_window->setWindowState(m_window->windowState() ^ Qt::WindowMaximized);
            break;
        case Box::Close:
            m_window->close();
            break;
        }
        return true;
    }
    // Reached by a double click too, which Qt sends in place of the second press: a quick second
    // click on a box still counts, and on the bar it starts a move.
    m_pressed = boxAt(at);
    if (m_pressed < 0 && captionBar().contains(at) && m_window->windowHandle())
        m_window->windowHandle()->startSystemMove();
    return true;
}

void OwnFrame::paint()
{
    // The desktop's colours, not the window's own (a dialog may be black).
    const QPalette palette = QGuiApplication::palette();
    const bool active = m_window->windowHandle() && QGuiApplication::focusWindow() == m_window->windowHandle();
    const QColor text = palette.color(active ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    const QRect whole = m_window->rect();

    QPainter p(m_window);
    QRegion frame(whole);
    frame -= QRegion(m_window->contentsRect());
    // Clipped to the border and caption bar, so that filling the whole rectangle leaves the client
    // area untouched.
    p.setClipRegion(frame);
    p.fillRect(whole, palette.color(QPalette::Active, QPalette::Window));
    p.setPen(palette.color(QPalette::Active, QPalette::Mid));
    // One pixel less each way, because a one-pixel pen draws the right and bottom edges just
    // outside the rectangle given.
    p.drawRect(whole.adjusted(0, 0, -1, -1));

    if (m_icon) {
        const QIcon icon = m_window->windowIcon();
        if (!icon.isNull())
            icon.paint(&p, QRect(kBorder + kCaptionGap, (margins().top() - kIconSize) / 2, kIconSize, kIconSize));
    }

    const QRect caption = captionRect();
    p.setFont(captionFont());
    p.setPen(text);
    // Cut only where the room left beside the boxes is too narrow for it.
    const QString full = m_window->windowTitle();
    const QString title = p.fontMetrics().horizontalAdvance(full) <= caption.width()
        ? full
        : p.fontMetrics().elidedText(full, Qt::ElideRight, caption.width());
    p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);

    QPen pen(text);
    pen.setWidth(2);
    p.setPen(pen);
    for (Box box : m_boxes) {
        // Leaves an 8 by 8 sign centred in the 18 pixel box; the whole box still takes the click.
        const QRectF r = QRectF(boxRect(box)).adjusted(5, 5, -5, -5);
        switch (box) {
        case Box::Minimize:
            p.drawLine(r.bottomLeft(), r.bottomRight());
            break;
        case Box::Maximize:
            p.drawRect(r);
            break;
        case Box::Close:
            p.setRenderHint(QPainter::Antialiasing, true);
            p.drawLine(r.topLeft(), r.bottomRight());
            p.drawLine(r.bottomLeft(), r.topRight());
            p.setRenderHint(QPainter::Antialiasing, false);
            break;
        }
    }
}
