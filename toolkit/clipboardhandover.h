#pragma once

#include <QString>
#include <QStringList>

// When the program ends while it still owns the clipboard, and no clipboard
// manager takes the text over, the text would vanish with the program (X11
// keeps no clipboard of its own). handOverClipboard() asks a clipboard
// manager that runs to take it, and where none runs, or it refuses, or it
// does not answer within the time Qt would wait for it, starts the keeper,
// a small program, detached, with the text on its standard input, to keep
// serving it until another program takes the clipboard. The whole hand-over
// takes no longer than Qt alone waits for a manager. Elsewhere it does
// nothing.
//
// The keeper is looked for at each of `keeperPaths` in turn, relative to the
// folder of the program's own executable, and the first executable file
// there is started; none found, nothing is started.
void handOverClipboard(const QStringList &keeperPaths);

// The first of `paths`, relative to `folder`, that is an executable file;
// empty when none is.
QString findKeeper(const QString &folder, const QStringList &paths);

// True while a clipboard manager owns the X selection CLIPBOARD_MANAGER.
bool clipboardManagerRuns();
