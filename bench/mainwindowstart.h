#pragma once

// The start of the program as app/main.cpp makes it, for the benchmark
// programs that measure the main window in-process.

#include "app/startup.h"
#include "mainwindow/tform1.h"
#include "toolkit/tapplication.h"

#include <cstdio>

// Creates the program's windows on the running TApplication; false, with
// the error on standard error under the program's name, when that fails.
inline bool createMainWindow(const char *program)
{
    try {
        startUp();
        return true;
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(e.message()));
        return false;
    }
}
