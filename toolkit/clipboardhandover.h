#pragma once

// When the program ends while it still owns the clipboard, and no clipboard
// manager runs to take the text over, the text would vanish with the
// program (X11 keeps no clipboard of its own). handOverClipboard() then
// starts the small pocitko-clipboard beside the program's executable,
// detached, to keep serving the text until another program takes the
// clipboard. Elsewhere it does nothing.
void handOverClipboard();

// True while a clipboard manager owns the X selection CLIPBOARD_MANAGER.
bool clipboardManagerRuns();
