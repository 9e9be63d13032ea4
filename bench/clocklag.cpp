// clocklag: how late the main window's clock follows the system clock. For
// every change of the wall-clock second, the time from the change to the
// moment the clock panel's text is set to the new time.
//
//   clocklag [--bare] [-d seconds] [-w warmup_ms]
//
// The main window starts as in the program and runs its loop. A watcher
// connected to the clock's timer after the window's own handler reads the
// panel's text on every tick; when it changed, the lag is the time since the
// second began that follows the one shown before. A second the clock never
// showed counts from its own start, so a skipped second shows as a lag over
// 1000 ms.
//
// --bare measures the floor instead: a plain Qt window with a focused line
// edit and a label, and a precise single-shot Qt timer aimed at 1 ms past
// each change of the second that sets the label's text.
//
// Prints one "lag_ms=..." line per second measured, then
//   ticks=N seconds=S changes=C skipped=K
// with the clock timer's ticks and the seconds from the first tick measured
// to the end.

#include "mainwindowstart.h"
#include "mainwindow/tform1.h"
#include "toolkit/tapplication.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTime>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

double wallMs()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Watches a text that should follow the wall-clock second.
class Watch
{
public:
    Watch(double untilMs, double fromMs) : m_from(fromMs), m_until(untilMs) {}

    // Called right after the text may have been set; false once the
    // measuring time is over.
    bool check(const QString &text)
    {
        const double now = wallMs();
        if (now >= m_from)
            ++m_ticks;
        if (text != m_last) {
            const long long second = (long long)(now / 1000);
            if (m_lastSecond >= 0 && now >= m_from) {
                const double lag = now - double(m_lastSecond + 1) * 1000;
                std::printf("lag_ms=%.3f\n", lag);
                ++m_changes;
                m_skipped += second - m_lastSecond - 1;
            }
            m_last = text;
            m_lastSecond = second;
        }
        if (now >= m_from && m_firstCounted < 0)
            m_firstCounted = now;
        return now < m_until;
    }

    void report(double endMs) const
    {
        std::printf("ticks=%ld seconds=%.3f changes=%ld skipped=%lld\n", m_ticks,
                    (endMs - (m_firstCounted < 0 ? endMs : m_firstCounted)) / 1e3, m_changes,
                    m_skipped);
    }

private:
    double m_from;
    double m_until;
    double m_firstCounted = -1;
    QString m_last;
    long long m_lastSecond = -1;
    long m_ticks = 0;
    long m_changes = 0;
    long long m_skipped = 0;
};

int runForm(char *argv0, double seconds, int warmupMs)
{
    int qtArgc = 1;
    char *qtArgv[] = {argv0, nullptr};
    TApplication application(qtArgc, qtArgv);
    if (!createMainWindow("clocklag"))
        return 1;

    const double start = wallMs();
    Watch watch(start + warmupMs + seconds * 1e3, start + warmupMs);
    // Connected after the window's own handler, so it runs after it.
    QObject::connect(Form1->Timer1, &TTimer::timer, Form1, [&] {
        if (!watch.check(Form1->Panel1->text()))
            Form1->Timer1->setEnabled(false), QTimer::singleShot(0, qApp, &QApplication::quit);
    });
    Application->Run();
    watch.report(wallMs());
    return 0;
}

int runBare(char *argv0, double seconds, int warmupMs)
{
    int qtArgc = 1;
    char *qtArgv[] = {argv0, nullptr};
    QApplication app(qtArgc, qtArgv);
    QWidget window;
    QLineEdit edit(&window);
    edit.setGeometry(0, 0, 281, 21);
    QLabel label(&window);
    label.setGeometry(180, 140, 100, 20);
    window.resize(370, 164);

    const double start = wallMs();
    Watch watch(start + warmupMs + seconds * 1e3, start + warmupMs);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &window, [&] {
        const QTime now = QTime::currentTime();
        timer.start(1000 - now.msec() + 1);
        label.setText(now.toString(QStringLiteral("H:mm:ss")));
        if (!watch.check(label.text())) {
            timer.stop();
            QTimer::singleShot(0, &app, &QApplication::quit);
        }
    });
    timer.start(0);
    window.show();
    window.activateWindow();
    edit.setFocus();
    app.exec();
    watch.report(wallMs());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    bool bare = false;
    double seconds = 20;
    int warmupMs = 1500;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bare") == 0)
            bare = true;
        else if (std::strcmp(argv[i], "-d") == 0 && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "-w") == 0 && i + 1 < argc)
            warmupMs = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: clocklag [--bare] [-d seconds] [-w warmup_ms]\n");
            return 64;
        }
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        return bare ? runBare(argv[0], seconds, warmupMs) : runForm(argv[0], seconds, warmupMs);
    } catch (const Exception &e) {
        std::fprintf(stderr, "clocklag: %s\n", qPrintable(e.message()));
        return 1;
    }
}
