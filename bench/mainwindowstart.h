#pragma once

// The start of the program as app/main.cpp makes it, up to the main window,
// for the benchmark programs that measure that window in-process.

#include "mainwindow/tform1.h"
#include "toolkit/tapplication.h"

#include <cstdio>

// Creates the main window on the running TApplication; false, with the
// error on standard error under the program's name, when that fails.
inline bool createMainWindow(const char *program)
{
    try {
        Application->Initialize();
        Application->setTitle(QStringLiteral("Počítko"));
        Application->CreateForm(Form1);
        return true;
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(e.message()));
        return false;
    }
}
