#pragma once

#include "winsys/devicepixels.h"
#include "winsys/windowmanagernotes.h"

#include <QElapsedTimer>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class QEvent;
class QScreen;
class QWindow;

namespace windowmanager {
struct Place;
}

// Where a window of the program stands, and that it keeps its size.
//
// - Its first showing: centred on the screen given, with the frame that the
//   window manager puts around it. The frame is known before the mapping
//   when the window manager has framed a window of the same kind already, or
//   answers the frame request in time; else the window is centred with the
//   best guess at once and again as soon as the window manager shows the real
//   frame (its frame extents, or the frame window it put the client into),
//   unless the window was moved by someone else meanwhile.
// - Later showings: exactly where it was when it was last hidden. Window
//   managers differ in how they read the place of a window being mapped:
//   most put the client area there (the window's static gravity), some put
//   their frame there. What the window manager did at a mapping is measured,
//   and the next place asked for allows for it, so that nothing creeps.
// - A window of a fixed size that a request from outside made larger or
//   smaller is given its size back at once, once: a window manager that
//   insists is not answered again until the window has its size back.
class FormPlacement
{
public:
    // How the placement reaches the window: its native window (none until
    // it is made), and the geometry that the widget layer keeps for it, to
    // read, set or resize. That geometry is Qt's word on the window: while
    // the window is hidden the native window hears of a change only at the
    // next showing.
    struct Window
    {
        std::function<QWindow *()> native;
        std::function<QRect()> geometry;
        std::function<void(const QRect &)> setGeometry;
        std::function<void(const QSize &)> resize;
    };

    explicit FormPlacement(Window window, WindowManagerNotes &notes = WindowManagerNotes::shared())
        : m_window(std::move(window)), m_notes(notes)
    {
    }

    // Right before the window is mapped (its native window made): where it
    // is to go. screen is where a first showing is centred.
    void beforeShow(QScreen *screen);
    // Right before the window is unmapped.
    void beforeHide();
    // The window's own events: moves while hidden, outside resizes.
    void windowEvent(QEvent *event);
    // The window manager made the window larger (maximised, full screen),
    // which the program undoes: once the window manager says the window is
    // back to normal, the window goes back where it stood before, and so
    // again if the window manager moves it still as it leaves that state,
    // a few times at most. A window manager that still holds the window
    // large a while later turned the request down: the window is mapped
    // again without the state (not again within two seconds, so that a
    // window manager that makes it large anew is not answered in a loop).
    void largeStateEntered();

private:
    // What follows a report of the window manager's, step by step: the
    // fixed size kept, the place before a large state gone back to, where
    // the window rests noted, and, while the place settles after a mapping,
    // the place asked for recognised and asked for again where it is not
    // the one wanted.
    void placeReported();
    bool keepSize(const windowmanager::Place &place, const QRect &now);
    void noteRestingPlace(const QRect &now, bool large);
    void settle(const QRect &now, const QMargins &frame, bool framed, bool large);
    void askAgain(const QPoint &at, const QMargins &frame);
    void askWhereItBelongs(const QMargins &frame);
    void restorePlaceAfterLarge(const QRect &now, bool large);

    // Which place asked for the client area at `at` is, the latest first,
    // and how the window manager read it there.
    struct AskedMatch
    {
        int index;
        WindowManagerNotes::MapReading reading;
    };
    std::optional<AskedMatch> askedPlaceOf(const QPoint &at, const QMargins &frame) const;
    bool isAskedPlace(const QPoint &at) const;

    void ask(const QRect &rect);
    QRect centred(const QMargins &frame) const;
    QMargins frameGuess() const;
    WindowManagerNotes::Kind kind() const;
    QWindow *nativeWindow() const { return m_window.native(); }
    QSize size() const { return m_window.geometry().size(); }
    DevicePixels pixels() const;
    bool isVisible() const;
    bool hasFixedSize() const;
    void remapIfStillLarge();

    Window m_window;
    WindowManagerNotes &m_notes;
    bool m_shownBefore = false;
    QScreen *m_screen = nullptr; // where the first showing is centred

    // While the window manager settles the window's place after a mapping:
    // the client area's place wanted, and the places asked for so far with
    // the frame assumed when each was asked.
    bool m_watching = false; // the window manager's reports on the shown window
    bool m_settling = false;
    bool m_centring = false; // the first showing: the wanted place follows the frame
    bool m_framedSeen = false; // a framed place reported since the mapping
    QSize m_outerSize; // the frame's, its border included, as last reported
    int m_frameResizesAsked = 0; // the size asked back after the frame alone was resized, this showing
    QPoint m_wanted;
    struct Asked
    {
        QPoint at;
        QMargins frame;
    };
    QList<Asked> m_asked;
    QMargins m_frame; // the frame around this window when last seen

    QRect m_lastPlace;    // the client area as the X server held it when last hidden
    QRect m_placeAtHide;  // Qt's geometry then, or where the window manager moved the hidden window since
    bool m_sizeRestoring = false;
    // Where the shown window last stood in its normal state, long enough to
    // count: a window manager that makes it larger may move it a moment
    // before it says so.
    QRect m_restPlace;
    QRect m_latestPlace;
    QElapsedTimer m_latestSince;
    QRect m_placeBeforeLarge; // while the window manager makes it larger
    int m_restoresAsked = 0;
    QElapsedTimer m_keptSince; // back there since
    int m_largeEntries = 0;    // how often a large state was entered
    QElapsedTimer m_mappedAgain; // since the window was last mapped again
};
