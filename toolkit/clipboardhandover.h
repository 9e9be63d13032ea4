#pragma once

#include <QString>

// When the program ends while it still owns the clipboard, and no clipboard
// manager runs to take the text over, the text would vanish with the
// program (X11 keeps no clipboard of its own). handOverClipboard() then
// starts the keeper, a small program of that name beside the program's
// executable, detached, with the text on its standard input, to keep
// serving it until another program takes the clipboard. Elsewhere it does
// nothing.
void handOverClipboard(const QString &keeper);

// True while a clipboard manager owns the X selection CLIPBOARD_MANAGER.
bool clipboardManagerRuns();
