#pragma once

#include <QObject>
#include <QTimer>

// A timer that raises timer() every interval milliseconds while enabled.
//
// A timer that drives a display of whole seconds may ask instead to follow
// the wall clock (setFollowsWallClockSeconds): it then ticks once just after
// each change of the wall-clock second, whatever its interval, since what
// such a handler shows can change only then. It is a precise single-shot
// timer re-armed on every tick for the next second: one wake-up a second,
// each within a few milliseconds of the second changing, where a Qt timer
// of 1 ms would wake the program a thousand times a second to learn nothing
// new.
class TTimer : public QObject
{
    Q_OBJECT
public:
    explicit TTimer(QObject *parent = nullptr);

    int interval() const { return m_interval; }
    void setInterval(int milliseconds);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);

    bool followsWallClockSeconds() const { return m_wallClock; }
    void setFollowsWallClockSeconds(bool on);

    // Milliseconds from a time of day, given as its millisecond within the
    // second, to just after the next change of the second.
    static int msToNextSecond(int millisecond);

Q_SIGNALS:
    void timer();

private:
    void restart();
    void tick();

    QTimer m_timer;
    int m_interval = 1000;
    bool m_enabled = true;
    bool m_wallClock = false;
};
