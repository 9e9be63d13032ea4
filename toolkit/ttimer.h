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

    void setInterval(int milliseconds) { change(m_interval, milliseconds); }
    void setEnabled(bool on) { change(m_enabled, on); }
    void setFollowsWallClockSeconds(bool on) { change(m_wallClock, on); }

    // Milliseconds from a time of day, given as its millisecond within the
    // second, to just after the next change of the second.
    static int msToNextSecond(int millisecond);

Q_SIGNALS:
    void timer();

private:
    // A setting that changes starts the timing again.
    template <class T>
    void change(T &setting, T value)
    {
        if (setting == value)
            return;
        setting = value;
        restart();
    }
    void restart();
    void tick();

    QTimer m_timer;
    int m_interval = 1000;
    bool m_enabled = true;
    bool m_wallClock = false;
};
