#pragma once

#include <QSize>

namespace xtest {

// The main window's client area as its design (mainwindow/tform1.ui) gives
// it: the width and height below the menu bar. Read once; a design without
// both numbers stops the test program.
QSize clientSize();

} // namespace xtest
