#pragma once

#include <QObject>
#include <QTimer>

// A timer that raises timer() every interval milliseconds while enabled.
//
// An interval below a second is served differently. This program's one
// short timer drives a clock that shows whole seconds, and what such a
// handler shows can change only when the wall-clock second does; a Qt timer
// of 1 ms would wake the program a thousand times a second to learn nothing
// new. So a short interval ticks once, just after each change of the
// wall-clock second: a precise single-shot timer, re-armed on every tick for
// the next second, which costs one wake-up a second and keeps the ticks
// within a few milliseconds of the second changing.
class TTimer : public QObject
{
    Q_OBJECT
public:
    explicit TTimer(QObject *parent = nullptr);

    int interval() const { return m_interval; }
    void setInterval(int milliseconds);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);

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
};
