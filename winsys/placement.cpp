#include "winsys/placement.h"

#include "winsys/windowmanager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace {

using MapReading = WindowManagerNotes::MapReading;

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

DevicePixels FormPlacement::pixels() const
{
    QWindow *window = nativeWindow();
    return DevicePixels(window ? window->devicePixelRatio() : 1);
}

WindowManagerNotes::Kind FormPlacement::kind() const
{
    QWindow *window = nativeWindow();
    return window && window->type() == Qt::Dialog ? WindowManagerNotes::Kind::Dialog
                                                  : WindowManagerNotes::Kind::Normal;
}

bool FormPlacement::isVisible() const
{
    QWindow *window = nativeWindow();
    return window && window->isVisible();
}

// Of a fixed size, as the window system is told (the size hints).
bool FormPlacement::hasFixedSize() const
{
    QWindow *window = nativeWindow();
    return window && window->minimumSize() == window->maximumSize() && !window->minimumSize().isEmpty();
}

// The best word on the frame before the window is mapped (see
// WindowManagerNotes::frameGuess); the window manager counts in the
// screen's pixels.
QMargins FormPlacement::frameGuess() const
{
    return m_notes.frameGuess(kind(), [this]() -> std::optional<QMargins> {
        if (const std::optional<QMargins> e = windowmanager::frameExtents(nativeWindow()))
            return pixels().fromScreen(*e);
        return std::nullopt;
    });
}

// The client area's place that centres the window with that frame on its
// screen, in whole pixels, never off the screen's top left.
QRect FormPlacement::centred(const QMargins &frame) const
{
    QScreen *screen = m_screen ? m_screen : QGuiApplication::primaryScreen();
    if (!screen)
        return m_window.geometry();
    const QRect area = screen->geometry();
    const QSize outer = size().grownBy(frame);
    const QPoint frameAt(area.x() + std::max(0, (area.width() - outer.width()) / 2),
                         area.y() + std::max(0, (area.height() - outer.height()) / 2));
    return QRect(frameAt + topLeftOf(frame), size());
}

void FormPlacement::beforeShow(QScreen *screen)
{
    QWindow *window = nativeWindow();
    const bool managed = windowmanager::isRunning(window);
    m_centring = !m_shownBefore;
    const QRect geometry = m_window.geometry();
    if (!m_shownBefore) {
        m_shownBefore = true;
        m_screen = screen;
        m_frame = managed ? frameGuess() : QMargins();
        m_wanted = centred(m_frame).topLeft();
    } else if (m_lastPlace.isValid() && geometry == m_placeAtHide) {
        // Where it was left; the window manager may have moved it while it
        // was hidden, the program did not.
        m_wanted = m_lastPlace.topLeft();
    } else {
        m_wanted = geometry.topLeft();
    }
    QPoint ask = m_wanted;
    if (managed && m_notes.mapReading() == MapReading::Frame)
        ask -= topLeftOf(m_frame);
    // Placed by its client area (static gravity): inside the frame.
    this->ask(QRect(ask, size()));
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
        windowmanager::watchPlace(window, window, [this] { placeReported(); });
}

void FormPlacement::beforeHide()
{
    m_settling = false;
    if (m_watching) {
        m_watching = false;
        windowmanager::unwatchPlace(nativeWindow());
    }
    // Where the client area stands as the X server holds it: the place to
    // come back to.
    m_lastPlace = m_window.geometry();
    if (const std::optional<windowmanager::Place> place = windowmanager::placeOf(nativeWindow()))
        m_lastPlace.moveTopLeft(pixels().fromScreen(place->clientAt));
    m_placeAtHide = m_window.geometry();
}

// The window manager may have framed, moved or sized the window: where it
// stands now tells how it read the place asked for, and whether it must go
// elsewhere still.
void FormPlacement::placeReported()
{
    if (!m_watching || !isVisible())
        return;
    const std::optional<windowmanager::Place> place = windowmanager::placeOf(nativeWindow());
    if (!place || !place->viewable)
        return;
    const DevicePixels px = pixels();
    const QRect now(px.fromScreen(place->clientAt), px.fromScreen(place->clientSize));
    if (keepSize(*place, now))
        return;
    if (m_placeBeforeLarge.isValid()) {
        restorePlaceAfterLarge(now, place->large);
        return;
    }
    noteRestingPlace(now, place->large);
    if (!m_settling || !place->frame)
        return; // not framed yet: the window manager may still move it
    settle(now, px.fromScreen(*place->frame), place->framed, place->large);
}

// The size kept: a window of a fixed size that is not of that size now is
// asked for it again. True where the report ends here (the size asked for,
// or the window not of its size still): the later steps wait for a report
// of the window at its size.
bool FormPlacement::keepSize(const windowmanager::Place &place, const QRect &now)
{
    if (!hasFixedSize() || place.large)
        return false;
    const QSize fixed = nativeWindow()->minimumSize();
    // A window manager may size its frame as a resize from outside asks and
    // keep the window's own size, the window moved to the middle of it
    // (herbstluftwm): the frame grew or shrank, and the window moved with
    // it. Its own size asked for again where it stood, a few times a
    // showing at most, against a window manager whose frames change for
    // their own reasons. (Not a place the program asked for: a frame that
    // the window manager changes as it frames the window while the program
    // centres it.)
    if (now.size() == fixed && m_outerSize.isValid() && place.outerSize.isValid() && place.outerSize != m_outerSize
        && m_latestPlace.isValid() && now.topLeft() != m_latestPlace.topLeft() && !isAskedPlace(now.topLeft())
        && m_frameResizesAsked < kMaxAsked) {
        ++m_frameResizesAsked;
        m_outerSize = place.outerSize;
        ask(QRect(m_latestPlace.topLeft(), fixed));
        return true;
    }
    if (now.size() != fixed) {
        // Resized from outside, whatever Qt made of it: its size back, where
        // it stood, once.
        if (!m_sizeRestoring) {
            m_sizeRestoring = true;
            ask(QRect(m_latestPlace.isValid() ? m_latestPlace.topLeft() : now.topLeft(), fixed));
        }
        return true;
    }
    m_sizeRestoring = false;
    if (place.outerSize.isValid())
        m_outerSize = place.outerSize;
    return false;
}

// Where the window stands in its normal state, and since when: the place
// to go back to after a large state.
void FormPlacement::noteRestingPlace(const QRect &now, bool large)
{
    if (large || now == m_latestPlace)
        return;
    if (m_latestPlace.isValid() && m_latestSince.elapsed() >= kRestMs)
        m_restPlace = m_latestPlace;
    m_latestPlace = now;
    m_latestSince.start();
}

bool FormPlacement::isAskedPlace(const QPoint &at) const
{
    return at == m_wanted || std::any_of(m_asked.cbegin(), m_asked.cend(), [&](const Asked &a) {
               return at == a.at || at == a.at + topLeftOf(a.frame);
           });
}

// The client area put where it was asked to go, or the frame put there (as
// it was assumed then, or as it is).
std::optional<FormPlacement::AskedMatch> FormPlacement::askedPlaceOf(const QPoint &at, const QMargins &frame) const
{
    for (int i = int(m_asked.size()) - 1; i >= 0; --i) {
        const Asked &asked = m_asked.at(i);
        if (at == asked.at)
            return AskedMatch{i, MapReading::ClientArea};
        if (at == asked.at + topLeftOf(frame) || at == asked.at + topLeftOf(asked.frame))
            return AskedMatch{i, MapReading::Frame};
    }
    return std::nullopt;
}

// The place settling after a mapping, once the window is framed: the place
// asked for that the window manager put it at tells how it reads a place
// (learnt at the first one), and the window is asked again where it is
// not where it belongs.
void FormPlacement::settle(const QRect &now, const QMargins &frame, bool framed, bool large)
{
    const bool firstFramed = !m_framedSeen;
    m_framedSeen = true;
    const std::optional<AskedMatch> match = askedPlaceOf(now.topLeft(), frame);
    if (!match) {
        // Put where the window manager chose itself as it mapped the window,
        // before anyone could move it (awesome places every window it maps
        // so that it overlaps none, at each showing): asked again to go
        // where it belongs.
        if (firstFramed && framed)
            askWhereItBelongs(frame);
        // Else moved by its user, or by anyone but the program: it stays
        // there. (Or a place the window manager passes through while it
        // frames the window: KWin shows it at the screen's corner for a
        // moment.)
        return;
    }
    if (match->index < int(m_asked.size()) - 1)
        return; // a later place asked for is still on its way

    m_frame = frame;
    m_notes.noteFrame(kind(), frame);
    if (match->index == 0 && framed && !topLeftOf(frame).isNull())
        m_notes.noteMapReading(match->reading);
    if (m_centring)
        m_wanted = centred(frame).topLeft();
    if (now.topLeft() == m_wanted) {
        if (!large)
            m_restPlace = now;
        return;
    }
    askAgain(now.topLeft(), frame);
}

void FormPlacement::askWhereItBelongs(const QMargins &frame)
{
    if (m_asked.size() >= kMaxAsked)
        return;
    m_frame = frame;
    m_notes.noteFrame(kind(), frame);
    if (m_centring)
        m_wanted = centred(frame).topLeft();
    m_asked.append(Asked{m_wanted, frame});
    ask(QRect(m_wanted, size()));
}

// Asked again, allowing for what the window manager did with the last
// place asked for.
void FormPlacement::askAgain(const QPoint &at, const QMargins &frame)
{
    if (m_asked.size() >= kMaxAsked) {
        // The window manager does not let it go there: no more asking.
        m_settling = false;
        return;
    }
    const QPoint shift = at - m_asked.last().at;
    const QPoint ask = m_wanted - shift;
    m_asked.append(Asked{ask, frame});
    this->ask(QRect(ask, size()));
}

void FormPlacement::windowEvent(QEvent *event)
{
    if (event->type() == QEvent::Move && !isVisible() && m_lastPlace.isValid()) {
        // The window manager moved the hidden window, not its user: the next
        // showing puts it back, unless the program moves it first.
        m_placeAtHide = m_window.geometry();
        return;
    }
    if (event->type() != QEvent::Resize || !isVisible() || !hasFixedSize())
        return;
    const QSize fixed = nativeWindow()->minimumSize();
    if (size() == fixed) {
        m_sizeRestoring = false;
        return;
    }
    if (m_sizeRestoring)
        return; // asked once already; the window manager insists
    m_sizeRestoring = true;
    QMetaObject::invokeMethod(
        nativeWindow(),
        [this, fixed] {
            if (isVisible() && size() != fixed)
                m_window.resize(fixed);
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
        m_placeBeforeLarge = m_window.geometry();
    m_restoresAsked = 0;
    m_keptSince.invalidate();
    m_settling = false; // the place is the one it had
    // Still large once the window manager has had time for the program's
    // request to leave the state: it will not leave it.
    const int entry = ++m_largeEntries;
    QTimer::singleShot(kLargeRefusedMs, nativeWindow(), [this, entry] {
        if (entry == m_largeEntries)
            remapIfStillLarge();
    });
}

void FormPlacement::remapIfStillLarge()
{
    if (!m_watching || !m_placeBeforeLarge.isValid() || !isVisible())
        return;
    QWindow *window = nativeWindow();
    const std::optional<windowmanager::Place> place = windowmanager::placeOf(window);
    if (!place || !place->viewable || !place->large
        || (m_mappedAgain.isValid() && m_mappedAgain.elapsed() < kMapAgainGapMs))
        return;
    m_mappedAgain.start();
    const bool active = window->isActive();
    windowmanager::mapAgainWithoutLargeState(window);
    if (active)
        window->requestActivate();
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
    m_window.setGeometry(rect);
    windowmanager::configure(nativeWindow(), pixels().toScreen(rect));
}
