#include "toolkit/ttimer.h"

#include <QDateTime>

namespace {
constexpr int kSecond = 1000;
} // namespace

TTimer::TTimer(QObject *parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &TTimer::tick);
    restart();
}

int TTimer::msToNextSecond(int millisecond)
{
    // One millisecond past the change, so a tick never lands just before it.
    return kSecond - millisecond + 1;
}

void TTimer::restart()
{
    m_timer.stop();
    if (!m_enabled || m_interval <= 0)
        return;
    if (m_wallClock) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setSingleShot(true);
        // The first tick comes as soon as the event loop runs.
        m_timer.start(0);
    } else {
        m_timer.setTimerType(Qt::CoarseTimer);
        m_timer.setSingleShot(false);
        m_timer.start(m_interval);
    }
}

void TTimer::tick()
{
    // The millisecond within the second is the same in local time as in
    // UTC, and UTC needs no time-zone lookup.
    if (m_wallClock)
        m_timer.start(msToNextSecond(int(QDateTime::currentMSecsSinceEpoch() % kSecond)));
    Q_EMIT timer();
}
