#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class QWindow;

// What a window of the program tells the X11 window manager beyond what Qt
// tells it, and the one thing it asks. Each function does nothing (or gives
// nothing) off X11 or without a native window.
namespace windowmanager {

// Asks the X server for the names of the window-manager conventions that the
// program uses, all at once and without waiting: the answers come while the
// program builds its windows and are taken where one is first needed. Once
// the application object is there; later calls do nothing.
void askAtoms();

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

// Whether a window manager runs on the window's screen (its check window
// names itself), whatever it offers.
bool isRunning(QWindow *window);

// A shown window's place as the X server holds it, in the screen's pixels.
struct Place
{
    QPoint clientAt; // the client area's top left on the screen
    QSize clientSize;
    // The frame around it, once the window manager has said or shown it:
    // _NET_FRAME_EXTENTS where the window manager sets them, else the window
    // that it put the client into. None while the window manager has not
    // framed the window yet.
    std::optional<QMargins> frame;
    bool framed = false; // put into a window of the window manager's
    QSize outerSize;      // of the window that holds the client right below the root, its border included
    bool viewable = false; // mapped, and all that holds it
    bool large = false; // maximised or full screen, as the window manager records it
};
std::optional<Place> placeOf(QWindow *window);

// Calls back, queued (after Qt has handled the event itself), whenever the
// window manager may have framed, moved or sized the window: its frame
// extents or its state set, the window put into a frame, configured or
// mapped. One callback a window; a later watch replaces it. The receiver
// ends it too.
void watchPlace(QWindow *window, QObject *receiver, std::function<void()> callback);
void unwatchPlace(QWindow *window);

// Asks for the client area's place and size (in the screen's pixels) of the
// X server, or of the window manager once the window is mapped, whatever Qt
// believes the window's geometry to be. False off X11, where nothing was
// asked.
bool configure(QWindow *window, const QRect &rect);

// Withdraws the shown window and maps it again with the maximised and full
// screen states taken out of its _NET_WM_STATE: the last way to undo them
// under a window manager that does not take a request to leave them (awesome
// 4.3 turns down every request to unmaximise a window maximised both ways).
// The window manager manages it as a new window then, and places it as it
// places one.
void mapAgainWithoutLargeState(QWindow *window);

// Keeps the window out of task bars and pagers (_NET_WM_STATE_SKIP_TASKBAR,
// _NET_WM_STATE_SKIP_PAGER), before it is mapped.
void skipTaskbar(QWindow *window);

// WM_ICON_NAME, the icon name of the older convention; Qt writes only
// _NET_WM_ICON_NAME.
void setIconName(QWindow *window, const QString &name);

// The workspace the window is on (_NET_WM_DESKTOP, counted from 0;
// 0xFFFFFFFF for all of them); nothing where the window manager has not
// said.
std::optional<quint32> workspace(QWindow *window);

// Whether the window is iconic as the X server holds it now (WM_STATE,
// which the window manager sets); nothing where the window manager has not
// said. Qt's own word on the state may be older than this.
std::optional<bool> isIconic(QWindow *window);

// Asks the window manager to put the window, which it manages, on that
// workspace.
void moveToWorkspace(QWindow *window, quint32 workspace);

// Where the keyboard is as the X server holds it, seen from a window of the
// program: whether the input focus is on a window of the program's (or
// nowhere it can say), and whether the window manager names this one as the
// active window (_NET_ACTIVE_WINDOW). Nothing off X11.
struct Focus
{
    bool onProgram = false; // the focus window is one of the program's
    bool onWindow = false;  // it is this window itself
    bool active = false;    // the window manager's active window is this one
};
std::optional<Focus> focusOf(QWindow *window);

// Whether the window manager stacks `upper` above `lower`, as its list of
// the windows it manages in their stacking order tells
// (_NET_CLIENT_LIST_STACKING), or, where it keeps no such list (twm), the
// order of the frames below the root; nothing where either window is not
// there.
std::optional<bool> isAbove(QWindow *upper, QWindow *lower);

// Sees the X events the program receives, for as long as it lives, where
// the program runs on X11; the watches below are made of it.
class XEventWatch : public QAbstractNativeEventFilter
{
public:
    XEventWatch(const XEventWatch &) = delete;
    XEventWatch &operator=(const XEventWatch &) = delete;

protected:
    XEventWatch();
    ~XEventWatch() override;
};

// Calls back whenever the window manager restacks the windows it manages
// (its stacking list changes) or makes another window the active one, for as
// long as it lives; where it keeps no stacking list, whenever a part of a
// window of the program's is exposed; and whenever the input focus comes to
// a window of the program's.
class StackingWatch : public XEventWatch
{
public:
    explicit StackingWatch(std::function<void()> restacked);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    std::function<void()> m_restacked;
    std::optional<bool> m_listKept; // the window manager keeps a stacking list
};

// Calls back whenever the window manager or anyone else rewrites a property
// of a window of the program, for as long as it lives: its _NET_WM_STATE
// (after Qt has read it itself), or its _NET_WM_DESKTOP, which tells that it
// was put on another workspace (at once).
class PropertyWatch : public XEventWatch
{
public:
    enum class Property { State, Workspace };
    PropertyWatch(Property property, std::function<void(QWindow *)> changed);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    Property m_property;
    std::function<void(QWindow *)> m_changed;
};

// Keeps the program active while one of its popups (a menu) is open and
// the input focus leaves a window of the program's for no other program's
// window: for nowhere, for the window under the pointer (a window manager
// whose focus follows the pointer, twm, does so when the pointer comes onto
// the popup, which it does not manage), for another window of the
// program's, or for the frame the window manager put around one. Qt takes
// that for the program losing the keyboard and closes the popup; the menu
// is to stay until a key, a click elsewhere or another program's window
// taking the focus closes it. popupOpen tells whether a popup is open;
// lost is called where another program's window took the focus from the
// pointer's window, which Qt takes no note of.
class PopupFocusWatch : public XEventWatch
{
public:
    PopupFocusWatch(std::function<bool()> popupOpen, std::function<void()> lost);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    std::function<bool()> m_popupOpen;
    std::function<void()> m_lost;
};

// Puts the states of a window shown modally over the main window back into
// its _NET_WM_STATE where the window manager dropped them (herbstluftwm
// writes the property anew with only the states it knows): modal, and out of
// task bars and pagers. Whether it had to.
bool keepModalStates(QWindow *window);

// Gives the window the input focus directly, for a window that the window
// manager already names active but whose focus it left elsewhere.
void setInputFocus(QWindow *window);

} // namespace windowmanager
