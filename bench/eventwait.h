#pragma once

// Waiting on the event loop, for the benchmark programs that measure a
// window in-process: for a time, for a condition, or for a widget's next
// paint event.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>

// Processes events for the given time.
inline void processFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Processes events until done() holds; false when it did not within ms.
inline bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *w) : QObject(w) { w->installEventFilter(this); }
    long count = 0;

    // Processes events until the widget has been painted since the count
    // was `before`; false when it was not within ms.
    bool paintedSince(long before, int ms = 2000)
    {
        QElapsedTimer t;
        t.start();
        while (count == before) {
            if (t.elapsed() > ms)
                return false;
            QCoreApplication::processEvents();
        }
        return true;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};
