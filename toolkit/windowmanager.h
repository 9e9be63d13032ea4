#pragma once

#include <QMargins>
#include <QString>

#include <optional>

class QWindow;

// What a window of the program tells the X11 window manager beyond what Qt
// tells it, and the one thing it asks. Each function does nothing (or gives
// nothing) off X11, without a native window, or in a build without xcb.
namespace windowmanager {

// The border icons of a window, as the window manager is to offer them.
struct BorderIcons
{
    bool systemMenu = false; // the window menu and the close box
    bool minimize = false;
    bool maximize = false;
};

// _MOTIF_WM_HINTS with both the decorations and the functions: the caption
// and border always, a resize handle never (the windows are of a fixed
// size), and the icons given. Qt writes functions alone for a window
// without any box, and window managers then draw every box.
void setBorderIcons(QWindow *window, const BorderIcons &icons);

// Asks the window manager which frame it will put around the window, which
// must not be mapped yet, and waits a moment for the answer
// (_NET_REQUEST_FRAME_EXTENTS): in the window's own pixels, left, top,
// right, bottom. Nothing without a window manager that offers the request,
// or when it does not answer in time.
std::optional<QMargins> frameExtents(QWindow *window);

// Keeps the window out of task bars and pagers (_NET_WM_STATE_SKIP_TASKBAR,
// _NET_WM_STATE_SKIP_PAGER), before it is mapped.
void skipTaskbar(QWindow *window);

// WM_ICON_NAME, the icon name of the older convention; Qt writes only
// _NET_WM_ICON_NAME.
void setIconName(QWindow *window, const QString &name);

} // namespace windowmanager
