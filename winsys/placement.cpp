#include "winsys/placement.h"

#include "winsys/windowmanager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace {

// How the window manager reads the place of a window that is being mapped:
// as the client area's (the static gravity that Qt sets), or as its frame's.
enum class MapReading { Unknown, ClientArea, Frame };
MapReading g_mapReading = MapReading::Unknown;

// The frame last seen around a window of each kind: normal, dialog.
std::optional<QMargins> g_frames[2];

// At most this many places asked for after a mapping, when the window manager
// puts the window elsewhere than asked.
constexpr int kMaxAsked = 3;

// How long a window stands in a place before it counts as where it rests.
constexpr qint64 kRestMs = 100;

// How long the window manager may take to leave a large state the program
// asked it to leave.
constexpr int kLargeRefusedMs = 500;
// The least time between two mappings again of one window.
constexpr qint64 kMapAgainGapMs = 2000;

QPoint topLeftOf(const QMargins &frame)
{
    return QPoint(frame.left(), frame.top());
}

} // namespace

qreal FormPlacement::ratio() const
{
    const qreal r = m_window->devicePixelRatioF();
    return r > 0 ? r : 1;
}

bool FormPlacement::isDialog() const
{
    return m_window->windowType() == Qt::Dialog;
}

// The best word on the frame before the window is mapped: the frame around
// the last window of its kind, else the window manager's answer to the frame
// request, else the frame around a window of the other kind.
QMargins FormPlacement::frameGuess() const
{
    const int kind = isDialog() ? 1 : 0;
    if (g_frames[kind])
        return *g_frames[kind];
    if (const std::optional<QMargins> e = windowmanager::frameExtents(m_window->windowHandle())) {
        // The window manager counts in the screen's pixels.
        const qreal r = ratio();
        return QMargins(qRound(e->left() / r), qRound(e->top() / r), qRound(e->right() / r), qRound(e->bottom() / r));
    }
    if (g_frames[1 - kind])
        return *g_frames[1 - kind];
    return QMargins();
}

// The client area's place that centres the window with that frame on its
// screen, in whole pixels, never off the screen's top left.
QRect FormPlacement::centred(const QMargins &frame) const
{
    QScreen *screen = m_screen ? m_screen : QGuiApplication::primaryScreen();
    if (!screen)
        return m_window->geometry();
    const QRect area = screen->geometry();
    const QSize size = m_window->size().grownBy(frame);
    const QPoint frameAt(area.x() + std::max(0, (area.width() - size.width()) / 2),
                         area.y() + std::max(0, (area.height() - size.height()) / 2));
    return QRect(frameAt + topLeftOf(frame), m_window->size());
}

void FormPlacement::beforeShow(QScreen *screen)
{
    QWindow *window = m_window->windowHandle();
    const bool managed = windowmanager::isRunning(window);
    m_centring = !m_shownBefore;
    if (!m_shownBefore) {
        m_shownBefore = true;
        m_screen = screen;
        m_frame = managed ? frameGuess() : QMargins();
        m_wanted = centred(m_frame).topLeft();
    } else if (m_lastPlace.isValid() && m_window->geometry() == m_placeAtHide) {
        // Where it was left; the window manager may have moved it while it
        // was hidden, the program did not.
        m_wanted = m_lastPlace.topLeft();
    } else {
        m_wanted = m_window->geometry().topLeft();
    }
    QPoint ask = m_wanted;
    if (managed && g_mapReading == MapReading::Frame)
        ask -= topLeftOf(m_frame);
    // Placed by its client area (static gravity): inside the frame.
    this->ask(QRect(ask, m_window->size()));
    m_asked = {Asked{ask, m_frame}};
    m_sizeRestoring = false;
    m_placeBeforeLarge = QRect();
    m_restPlace = m_latestPlace = QRect();
    m_settling = managed;
    m_framedSeen = false;
    m_outerSize = QSize();
    m_frameResizesAsked = 0;
    m_watching = managed;
    if (m_watching)
        windowmanager::watchPlace(window, m_window, [this] { placeReported(); });
}

void FormPlacement::beforeHide()
{
    m_settling = false;
    if (m_watching) {
        m_watching = false;
        windowmanager::unwatchPlace(m_window->windowHandle());
    }
    // Where the client area stands as the X server holds it: the place to
    // come back to.
    m_lastPlace = m_window->geometry();
    if (const std::optional<windowmanager::Place> place = windowmanager::placeOf(m_window->windowHandle())) {
        const qreal r = ratio();
        m_lastPlace.moveTopLeft(QPoint(qRound(place->clientAt.x() / r), qRound(place->clientAt.y() / r)));
    }
    m_placeAtHide = m_window->geometry();
}

// The window manager may have framed, moved or sized the window: where it
// stands now tells how it read the place asked for, and whether it must go
// elsewhere still.
void FormPlacement::placeReported()
{
    if (!m_watching || !m_window->isVisible())
        return;
    const std::optional<windowmanager::Place> place = windowmanager::placeOf(m_window->windowHandle());
    if (!place || !place->viewable)
        return;
    const qreal r = ratio();
    const QPoint at(qRound(place->clientAt.x() / r), qRound(place->clientAt.y() / r));
    const QRect now(at, QSize(qRound(place->clientSize.width() / r), qRound(place->clientSize.height() / r)));
    const QSize fixed = m_window->minimumSize();
    if (fixed == m_window->maximumSize() && !fixed.isEmpty() && !place->large) {
        // A window manager may size its frame as a resize from outside asks
        // and keep the window's own size, the window moved to the middle
        // of it (herbstluftwm): the frame grew or shrank, and the window
        // moved with it. Its own size asked for again where it stood, a few
        // times a showing at most, against a window manager whose frames
        // change for their own reasons.
        // (Not a place the program asked for: a frame that the window
        // manager changes as it frames the window while the program centres
        // it.)
        const bool askedThere = at == m_wanted || std::any_of(m_asked.cbegin(), m_asked.cend(), [&](const Asked &a) {
                                    return at == a.at || at == a.at + topLeftOf(a.frame);
                                });
        if (now.size() == fixed && m_outerSize.isValid() && place->outerSize.isValid()
            && place->outerSize != m_outerSize && m_latestPlace.isValid() && now.topLeft() != m_latestPlace.topLeft()
            && !askedThere && m_frameResizesAsked < kMaxAsked) {
            ++m_frameResizesAsked;
            m_outerSize = place->outerSize;
            ask(QRect(m_latestPlace.topLeft(), fixed));
            return;
        }
        if (now.size() != fixed) {
            // Resized from outside, whatever Qt made of it: its size back,
            // where it stood, once.
            if (!m_sizeRestoring) {
                m_sizeRestoring = true;
                ask(QRect(m_latestPlace.isValid() ? m_latestPlace.topLeft() : now.topLeft(), fixed));
            }
            return;
        }
        m_sizeRestoring = false;
        if (place->outerSize.isValid())
            m_outerSize = place->outerSize;
    }
    if (m_placeBeforeLarge.isValid()) {
        restorePlaceAfterLarge(now, place->large);
        return;
    }
    if (!place->large && now != m_latestPlace) {
        if (m_latestPlace.isValid() && m_latestSince.elapsed() >= kRestMs)
            m_restPlace = m_latestPlace;
        m_latestPlace = now;
        m_latestSince.start();
    }
    if (!m_settling || !place->frame)
        return; // not framed yet: the window manager may still move it
    const QMargins &f = *place->frame;
    const QMargins frame(qRound(f.left() / r), qRound(f.top() / r), qRound(f.right() / r), qRound(f.bottom() / r));

    // Which place asked for this is, the latest first: the client area put
    // there, or the frame (as it was assumed then, or as it is).
    int which = -1;
    MapReading reading = MapReading::Unknown;
    for (int i = int(m_asked.size()) - 1; i >= 0 && which < 0; --i) {
        const Asked &asked = m_asked.at(i);
        if (at == asked.at)
            reading = MapReading::ClientArea;
        else if (at == asked.at + topLeftOf(frame) || at == asked.at + topLeftOf(asked.frame))
            reading = MapReading::Frame;
        else
            continue;
        which = i;
    }
    const bool firstFramed = !m_framedSeen;
    m_framedSeen = true;
    if (which < 0) {
        // Put where the window manager chose itself as it mapped the window,
        // before anyone could move it (awesome places every window it maps
        // so that it overlaps none, at each showing): asked again to go
        // where it belongs.
        if (firstFramed && place->framed && m_asked.size() < kMaxAsked) {
            m_frame = frame;
            g_frames[isDialog() ? 1 : 0] = frame;
            if (m_centring)
                m_wanted = centred(frame).topLeft();
            m_asked.append(Asked{m_wanted, frame});
            ask(QRect(m_wanted, m_window->size()));
        }
        // Else moved by its user, or by anyone but the program: it stays
        // there. (Or a place the window manager passes through while it
        // frames the window: KWin shows it at the screen's corner for a
        // moment.)
        return;
    }
    if (which < int(m_asked.size()) - 1)
        return; // a later place asked for is still on its way

    m_frame = frame;
    g_frames[isDialog() ? 1 : 0] = frame;
    if (which == 0 && place->framed && !topLeftOf(frame).isNull())
        g_mapReading = reading;
    if (m_centring)
        m_wanted = centred(frame).topLeft();
    if (at == m_wanted) {
        if (!place->large)
            m_restPlace = now;
        return;
    }
    if (m_asked.size() >= kMaxAsked) {
        // The window manager does not let it go there: no more asking.
        m_settling = false;
        return;
    }
    // Asked again, allowing for what the window manager did with the last
    // place asked for.
    const QPoint shift = at - m_asked.last().at;
    const QPoint ask = m_wanted - shift;
    m_asked.append(Asked{ask, frame});
    this->ask(QRect(ask, m_window->size()));
}

void FormPlacement::windowEvent(QEvent *event)
{
    if (event->type() == QEvent::Move && !m_window->isVisible() && m_lastPlace.isValid()) {
        // The window manager moved the hidden window, not its user: the next
        // showing puts it back, unless the program moves it first.
        m_placeAtHide = m_window->geometry();
        return;
    }
    if (event->type() != QEvent::Resize || !m_window->isVisible())
        return;
    const QSize fixed = m_window->minimumSize();
    if (fixed != m_window->maximumSize() || fixed.isEmpty())
        return;
    if (m_window->size() == fixed) {
        m_sizeRestoring = false;
        return;
    }
    if (m_sizeRestoring)
        return; // asked once already; the window manager insists
    m_sizeRestoring = true;
    QWidget *window = m_window;
    QMetaObject::invokeMethod(
        window,
        [window, fixed] {
            if (window->isVisible() && window->size() != fixed)
                window->resize(fixed);
        },
        Qt::QueuedConnection);
}

void FormPlacement::largeStateEntered()
{
    if (m_placeBeforeLarge.isValid() || !m_watching)
        return;
    if (m_latestPlace.isValid() && (m_latestSince.elapsed() >= kRestMs || !m_restPlace.isValid()))
        m_placeBeforeLarge = m_latestPlace;
    else if (m_restPlace.isValid())
        m_placeBeforeLarge = m_restPlace;
    else
        m_placeBeforeLarge = m_window->geometry();
    m_restoresAsked = 0;
    m_keptSince.invalidate();
    m_settling = false; // the place is the one it had
    // Still large once the window manager has had time for the program's
    // request to leave the state: it will not leave it.
    const int entry = ++m_largeEntries;
    QTimer::singleShot(kLargeRefusedMs, m_window, [this, entry] {
        if (entry != m_largeEntries || !m_watching || !m_placeBeforeLarge.isValid() || !m_window->isVisible())
            return;
        QWindow *window = m_window->windowHandle();
        const std::optional<windowmanager::Place> place = windowmanager::placeOf(window);
        if (!place || !place->viewable || !place->large
            || (m_mappedAgain.isValid() && m_mappedAgain.elapsed() < kMapAgainGapMs))
            return;
        m_mappedAgain.start();
        const bool active = m_window->isActiveWindow();
        windowmanager::mapAgainWithoutLargeState(window);
        if (active)
            window->requestActivate();
    });
}

void FormPlacement::restorePlaceAfterLarge(const QRect &now, bool large)
{
    constexpr int kMaxRestores = 3;
    // Once back, the window manager may still move it for a moment as it
    // leaves the state.
    constexpr qint64 kKeepMs = 1000;
    if (large)
        return; // the window manager has not taken the state back yet
    if (now == m_placeBeforeLarge) {
        if (!m_keptSince.isValid())
            m_keptSince.start();
        return;
    }
    if ((m_keptSince.isValid() && m_keptSince.elapsed() >= kKeepMs) || m_restoresAsked >= kMaxRestores) {
        m_placeBeforeLarge = QRect();
        return;
    }
    ++m_restoresAsked;
    m_keptSince.invalidate();
    ask(m_placeBeforeLarge);
}

// Qt's geometry follows, and the X server hears of it even where Qt believes
// the window stands there already (it does not always hear where the window
// manager put it).
void FormPlacement::ask(const QRect &rect)
{
    m_window->setGeometry(rect);
    const qreal r = ratio();
    windowmanager::configure(m_window->windowHandle(),
                             QRect(qRound(rect.x() * r), qRound(rect.y() * r), qRound(rect.width() * r),
                                   qRound(rect.height() * r)));
}
