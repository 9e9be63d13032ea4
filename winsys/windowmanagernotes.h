#pragma once

#include <QMargins>

#include <functional>
#include <optional>

// What the program has learnt of the window manager from the windows it has
// shown, for those it shows next: how the window manager reads the place of
// a window being mapped, and the frame it last put around a window of each
// kind. One object holds it for all the windows of the program (shared());
// a test makes its own.
class WindowManagerNotes
{
public:
    // How the window manager reads the place of a window that is being
    // mapped: as the client area's (the static gravity that Qt sets), or as
    // its frame's; unknown until a window has been seen framed.
    enum class MapReading { Unknown, ClientArea, Frame };
    enum class Kind { Normal, Dialog };

    static WindowManagerNotes &shared();

    MapReading mapReading() const { return m_mapReading; }
    void noteMapReading(MapReading reading) { m_mapReading = reading; }

    std::optional<QMargins> frame(Kind kind) const { return m_frames[index(kind)]; }
    void noteFrame(Kind kind, const QMargins &frame) { m_frames[index(kind)] = frame; }

    // The best word on the frame before a window of that kind is mapped:
    // the frame around the last window of its kind, else what the window
    // manager answers when asked (askWindowManager, called only then), else
    // the frame around a window of the other kind, else none.
    QMargins frameGuess(Kind kind, const std::function<std::optional<QMargins>()> &askWindowManager) const;

private:
    static int index(Kind kind) { return kind == Kind::Dialog ? 1 : 0; }

    MapReading m_mapReading = MapReading::Unknown;
    std::optional<QMargins> m_frames[2];
};
