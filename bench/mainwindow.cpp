// The program's own start-up, as a benchmark program can change it: the same
// application object, title, main window and message loop as the real
// program, with the options below applied just before the loop runs.
//
//   mainwindow [--clock-stopped] [--timer-ms N]
//
// --clock-stopped   the clock's timer is switched off (Timer1 disabled)
// --timer-ms N      an extra Qt timer of N ms runs, doing nothing: a known
//                   cost to check the idle measurement against
//
// Without options it is the program itself, which shows that the benchmark
// build and the real binary cost the same.

#include "mainwindowstart.h"
#include "mainwindow/tform1.h"
#include "toolkit/tapplication.h"

#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    bool clockStopped = false;
    int extraTimerMs = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--clock-stopped") == 0) {
            clockStopped = true;
        } else if (std::strcmp(argv[i], "--timer-ms") == 0 && i + 1 < argc) {
            extraTimerMs = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: mainwindow [--clock-stopped] [--timer-ms N]\n");
            return 64;
        }
    }

    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    TApplication application(qtArgc, qtArgv);

    if (!createMainWindow("mainwindow"))
        return 1;
    if (clockStopped)
        Form1->Timer1->setEnabled(false);
    QTimer extra;
    if (extraTimerMs > 0)
        extra.start(extraTimerMs);
    Application->Run();
    return 0;
}
