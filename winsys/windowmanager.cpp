#include "winsys/windowmanager.h"

#include "winsys/xatoms.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace windowmanager {

namespace {

// How long the first showing of a window waits for the window manager to
// say how large its frame will be.
constexpr std::chrono::milliseconds kFrameExtentsWait(200);

enum Atom {
    MotifWmHints,
    NetSupportingWmCheck,
    NetSupported,
    NetRequestFrameExtents,
    NetFrameExtents,
    NetWmState,
    NetWmStateSkipTaskbar,
    NetWmStateSkipPager,
    NetWmDesktop,
    NetActiveWindow,
    NetClientListStacking,
    NetWmStateModal,
    NetWmStateMaximizedVert,
    NetWmStateMaximizedHorz,
    NetWmStateFullscreen,
    Utf8String,
    WmState,
    AtomCount
};

const char *const kAtomNames[AtomCount] = {
    "_MOTIF_WM_HINTS",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_SUPPORTED",
    "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_FRAME_EXTENTS",
    "_NET_WM_STATE",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_SKIP_PAGER",
    "_NET_WM_DESKTOP",
    "_NET_ACTIVE_WINDOW",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_WM_STATE_MODAL",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_FULLSCREEN",
    "UTF8_STRING",
    "WM_STATE",
};

struct Free
{
    void operator()(void *p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, Free>;

// The X connection that the window lives on, and its native window; a null
// connection off X11 or before the window has a native window.
struct Native
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t window = 0;
};

Native nativeOf(QWindow *window)
{
    Native n;
    if (!window || !window->handle() || !qGuiApp)
        return n;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return n;
    n.connection = x11->connection();
    n.window = xcb_window_t(window->winId());
    return n;
}

// The atoms, interned once for the one connection that the program has,
// all in one round trip: asked for as soon as the program starts
// (askAtoms()), their answers taken where one is first needed, by which
// time they have come.
struct Interned
{
    xcb_connection_t *connection = nullptr;
    bool answered = false;
    xcb_intern_atom_cookie_t cookies[AtomCount] = {};
    xcb_atom_t values[AtomCount] = {};
};

Interned &interned()
{
    static Interned i;
    return i;
}

void askAtoms(xcb_connection_t *c)
{
    Interned &i = interned();
    if (i.connection == c)
        return;
    xatoms::ask(c, kAtomNames, AtomCount, i.cookies);
    xcb_flush(c);
    i.connection = c;
    i.answered = false;
}

const xcb_atom_t *atoms(xcb_connection_t *c)
{
    Interned &i = interned();
    askAtoms(c);
    if (!i.answered) {
        xatoms::take(c, i.cookies, AtomCount, i.values);
        i.answered = true;
    }
    return i.values;
}

Reply<xcb_get_property_reply_t> getProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property,
                                            xcb_atom_t type, uint32_t length)
{
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, length), nullptr));
}

// The values of a property of 32-bit items, empty when it is missing or of
// another type.
std::vector<uint32_t> values32(const xcb_get_property_reply_t *reply)
{
    if (!reply || reply->format != 32)
        return {};
    const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
    return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply) / 4);
}

xcb_window_t windowValue(const xcb_get_property_reply_t *reply)
{
    const std::vector<uint32_t> v = values32(reply);
    return reply && reply->type == XCB_ATOM_WINDOW && !v.empty() ? v.front() : 0;
}

xcb_window_t rootOf(xcb_connection_t *c, xcb_window_t window)
{
    // The one screen's root without asking; with several, the window's.
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (setup && xcb_setup_roots_length(setup) == 1)
        return xcb_setup_roots_iterator(setup).data->root;
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    return g ? g->root : 0;
}

// The window that holds the client right below the root: the window
// manager's frame, or the client itself where it framed nothing.
xcb_window_t topOf(xcb_connection_t *c, xcb_window_t root, xcb_window_t window)
{
    xcb_window_t top = window;
    for (int depth = 0; depth < 16; ++depth) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr));
        if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            break;
        top = tree->parent;
    }
    return top;
}

// Whether an EWMH window manager runs: the check window that the root names
// names itself too (a window manager that has ended leaves the root's
// property behind, naming a window that is gone).
// A window manager that says nothing in EWMH terms (twm) still shows itself
// by its hold on the root: the one client that redirects the root's children
// to itself.
bool wmRuns(xcb_connection_t *c, xcb_window_t root, const xcb_atom_t *a)
{
    // The root's property and its event masks asked for together: one
    // round trip where no window manager runs.
    const xcb_get_property_cookie_t checkCookie =
        xcb_get_property(c, 0, root, a[NetSupportingWmCheck], XCB_ATOM_WINDOW, 0, 1);
    const xcb_get_window_attributes_cookie_t attributesCookie = xcb_get_window_attributes(c, root);
    Reply<xcb_get_property_reply_t> check(xcb_get_property_reply(c, checkCookie, nullptr));
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    if (const xcb_window_t wm = windowValue(check.get())) {
        Reply<xcb_get_property_reply_t> self = getProperty(c, wm, a[NetSupportingWmCheck], XCB_ATOM_WINDOW, 1);
        if (windowValue(self.get()) == wm)
            return true;
    }
    return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
}

// Whether the running window manager lists the hint among those it offers.
xcb_get_property_cookie_t askSupported(xcb_connection_t *c, xcb_window_t root, const xcb_atom_t *a)
{
    return xcb_get_property(c, 0, root, a[NetSupported], XCB_ATOM_ATOM, 0, 4096);
}

bool lists(const xcb_get_property_reply_t *supported, xcb_atom_t hint)
{
    for (uint32_t atom : values32(supported)) {
        if (atom == hint)
            return true;
    }
    return false;
}

bool supports(xcb_connection_t *c, xcb_window_t root, const xcb_atom_t *a, xcb_atom_t hint)
{
    Reply<xcb_get_property_reply_t> supported(xcb_get_property_reply(c, askSupported(c, root, a), nullptr));
    return lists(supported.get(), hint);
}

bool offersFrameExtents(xcb_connection_t *c, xcb_window_t root, const xcb_atom_t *a)
{
    // What it offers asked for with the check, in the same round trip.
    const xcb_get_property_cookie_t supportedCookie = askSupported(c, root, a);
    if (!wmRuns(c, root, a)) {
        xcb_discard_reply(c, supportedCookie.sequence);
        return false;
    }
    Reply<xcb_get_property_reply_t> supported(xcb_get_property_reply(c, supportedCookie, nullptr));
    return lists(supported.get(), a[NetRequestFrameExtents]);
}

// _NET_FRAME_EXTENTS of the window, in QMargins' order.
std::optional<QMargins> extentsOf(xcb_connection_t *c, xcb_window_t window, const xcb_atom_t *a)
{
    Reply<xcb_get_property_reply_t> reply = getProperty(c, window, a[NetFrameExtents], XCB_ATOM_CARDINAL, 4);
    const std::vector<uint32_t> v = values32(reply.get());
    if (v.size() != 4) // left, right, top, bottom
        return std::nullopt;
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

// The windows whose place the program follows, and what to call when the
// window manager may have changed it. Qt reads the events; this filter only
// looks at them on their way.
class PlaceWatcher : public QAbstractNativeEventFilter
{
public:
    struct Watch
    {
        QPointer<QObject> receiver;
        std::function<void()> callback;
    };
    std::map<xcb_window_t, Watch> watches;
    xcb_atom_t frameExtentsAtom = XCB_ATOM_NONE;
    xcb_atom_t stateAtom = XCB_ATOM_NONE;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (watches.empty() || eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        xcb_window_t window = 0;
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto *e = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (e->atom == frameExtentsAtom || e->atom == stateAtom)
                window = e->window;
            break;
        }
        case XCB_CONFIGURE_NOTIFY:
            window = reinterpret_cast<const xcb_configure_notify_event_t *>(event)->window;
            break;
        case XCB_REPARENT_NOTIFY:
            window = reinterpret_cast<const xcb_reparent_notify_event_t *>(event)->window;
            break;
        case XCB_MAP_NOTIFY:
            window = reinterpret_cast<const xcb_map_notify_event_t *>(event)->window;
            break;
        default:
            break;
        }
        if (!window)
            return false;
        const auto it = watches.find(window);
        if (it == watches.end())
            return false;
        if (!it->second.receiver) {
            watches.erase(it);
            return false;
        }
        QMetaObject::invokeMethod(it->second.receiver, it->second.callback, Qt::QueuedConnection);
        return false;
    }
};

PlaceWatcher *placeWatcher()
{
    static PlaceWatcher *watcher = nullptr;
    if (!watcher && QCoreApplication::instance()) {
        watcher = new PlaceWatcher; // lives as long as the program
        QCoreApplication::instance()->installNativeEventFilter(watcher);
    }
    return watcher;
}

} // namespace

void askAtoms()
{
    if (!qGuiApp)
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection())
        askAtoms(x11->connection());
}

void setBorderIcons(QWindow *window, const BorderIcons &icons)
{
    const Native n = nativeOf(window);
    if (!n.connection)
        return;
    enum : uint32_t {
        FlagFunctions = 1u << 0,
        FlagDecorations = 1u << 1,
        FuncMove = 1u << 2,
        FuncMinimize = 1u << 3,
        FuncMaximize = 1u << 4,
        FuncClose = 1u << 5,
        DecorBorder = 1u << 1,
        DecorTitle = 1u << 3,
        DecorMenu = 1u << 4,
        DecorMinimize = 1u << 5,
        DecorMaximize = 1u << 6,
    };
    uint32_t functions = FuncMove;
    uint32_t decorations = DecorBorder | DecorTitle;
    if (icons.systemMenu) {
        functions |= FuncClose;
        decorations |= DecorMenu;
    }
    if (icons.minimize) {
        functions |= FuncMinimize;
        decorations |= DecorMinimize;
    }
    if (icons.maximize) {
        functions |= FuncMaximize;
        decorations |= DecorMaximize;
    }
    // flags, functions, decorations, input mode, status
    const uint32_t hints[5] = {FlagFunctions | FlagDecorations, functions, decorations, 0, 0};
    const xcb_atom_t atom = atoms(n.connection)[MotifWmHints];
    xcb_change_property(n.connection, XCB_PROP_MODE_REPLACE, n.window, atom, atom, 32, 5, hints);
    xcb_flush(n.connection);
}

std::optional<QMargins> frameExtents(QWindow *window)
{
    const Native n = nativeOf(window);
    if (!n.connection)
        return std::nullopt;
    xcb_connection_t *c = n.connection;
    const xcb_atom_t *a = atoms(c);
    const xcb_window_t root = rootOf(c, n.window);
    if (!root || !offersFrameExtents(c, root, a))
        return std::nullopt;

    xcb_client_message_event_t request;
    std::memset(&request, 0, sizeof request);
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = n.window;
    request.type = a[NetRequestFrameExtents];
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&request));
    xcb_flush(c);

    // The answer is a property on the window. Qt's own thread reads the
    // connection's events, so the property itself is what is watched.
    const auto deadline = std::chrono::steady_clock::now() + kFrameExtentsWait;
    for (;;) {
        if (const std::optional<QMargins> extents = extentsOf(c, n.window, a))
            return extents;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

bool isRunning(QWindow *window)
{
    const Native n = nativeOf(window);
    if (!n.connection)
        return false;
    const xcb_window_t root = rootOf(n.connection, n.window);
    return root && wmRuns(n.connection, root, atoms(n.connection));
}

std::optional<Place> placeOf(QWindow *window)
{
    const Native n = nativeOf(window);
    if (!n.connection)
        return std::nullopt;
    xcb_connection_t *c = n.connection;
    const xcb_atom_t *a = atoms(c);
    const xcb_get_window_attributes_cookie_t attributesCookie = xcb_get_window_attributes(c, n.window);
    const xcb_get_property_cookie_t stateCookie =
        xcb_get_property(c, 0, n.window, a[NetWmState], XCB_ATOM_ATOM, 0, 1024);
    Reply<xcb_get_geometry_reply_t> own(xcb_get_geometry_reply(c, xcb_get_geometry(c, n.window), nullptr));
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    if (!own || !attributes)
        return std::nullopt;
    const xcb_window_t root = own->root;
    Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, n.window, root, 0, 0), nullptr));
    if (!at)
        return std::nullopt;
    Place place;
    place.clientAt = QPoint(at->dst_x, at->dst_y);
    place.clientSize = QSize(own->width, own->height);
    place.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(c, stateCookie, nullptr));
    for (uint32_t s : values32(state.get())) {
        place.large = place.large || s == a[NetWmStateMaximizedVert] || s == a[NetWmStateMaximizedHorz]
            || s == a[NetWmStateFullscreen];
    }

    const xcb_window_t top = topOf(c, root, n.window);
    place.framed = top != n.window;
    Reply<xcb_get_geometry_reply_t> g;
    if (place.framed) {
        g.reset(xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr));
        if (g)
            place.outerSize = QSize(g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    }

    if (std::optional<QMargins> extents = extentsOf(c, n.window, a)) {
        place.frame = extents;
    } else if (place.framed && !supports(c, root, a, a[NetFrameExtents])) {
        // A window manager that does not say: the frame is what it put
        // around the client, its border included.
        if (g) {
            const QRect outer(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
            const QRect client(place.clientAt, place.clientSize);
            place.frame = QMargins(client.left() - outer.left(), client.top() - outer.top(),
                                   outer.right() - client.right(), outer.bottom() - client.bottom());
        }
    }
    return place;
}

void watchPlace(QWindow *window, QObject *receiver, std::function<void()> callback)
{
    const Native n = nativeOf(window);
    PlaceWatcher *watcher = n.connection ? placeWatcher() : nullptr;
    if (!watcher)
        return;
    watcher->frameExtentsAtom = atoms(n.connection)[NetFrameExtents];
    watcher->stateAtom = atoms(n.connection)[NetWmState];
    watcher->watches[n.window] = {receiver, std::move(callback)};
}

void unwatchPlace(QWindow *window)
{
    const Native n = nativeOf(window);
    if (n.connection && placeWatcher())
        placeWatcher()->watches.erase(n.window);
}

bool configure(QWindow *window, const QRect &rect)
{
    const Native n = nativeOf(window);
    if (!n.connection)
        return false;
    const uint16_t mask = XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
    const uint32_t values[4] = {uint32_t(rect.x()), uint32_t(rect.y()), uint32_t(rect.width()),
                                uint32_t(rect.height())};
    xcb_configure_window(n.connection, n.window, mask, values);
    xcb_flush(n.connection);
    return true;
}

void mapAgainWithoutLargeState(QWindow *window)
{
    const Native n = nativeOf(window);
    if (!n.connection)
        return;
    xcb_connection_t *c = n.connection;
    const xcb_atom_t *a = atoms(c);
    const xcb_window_t root = rootOf(c, n.window);
    if (!root)
        return;
    // Withdrawn as the window-manager conventions have it: unmapped, and an
    // unmapping told to the root, for a window that the window manager may
    // have put into a frame.
    xcb_unmap_window(c, n.window);
    xcb_unmap_notify_event_t unmap{};
    unmap.response_type = XCB_UNMAP_NOTIFY;
    unmap.event = root;
    unmap.window = n.window;
    unmap.from_configure = 0;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&unmap));
    // The states the window is mapped with again: the window manager reads
    // them when it manages the window anew, after it has handled the
    // unmapping before.
    Reply<xcb_get_property_reply_t> reply = getProperty(c, n.window, a[NetWmState], XCB_ATOM_ATOM, 1024);
    std::vector<uint32_t> states;
    for (uint32_t s : values32(reply.get())) {
        if (s != a[NetWmStateMaximizedVert] && s != a[NetWmStateMaximizedHorz] && s != a[NetWmStateFullscreen])
            states.push_back(s);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, n.window, a[NetWmState], XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.data());
    xcb_map_window(c, n.window);
    xcb_flush(c);
}

namespace {
// Adds the states that the window's _NET_WM_STATE lacks of those wanted;
// whether it lacked any.
bool addStates(const Native &n, std::initializer_list<xcb_atom_t> wanted)
{
    const xcb_atom_t netWmState = atoms(n.connection)[NetWmState];
    Reply<xcb_get_property_reply_t> reply = getProperty(n.connection, n.window, netWmState, XCB_ATOM_ATOM, 1024);
    std::vector<uint32_t> states = values32(reply.get());
    bool changed = false;
    for (xcb_atom_t state : wanted) {
        if (std::find(states.begin(), states.end(), state) == states.end()) {
            states.push_back(state);
            changed = true;
        }
    }
    if (!changed)
        return false;
    xcb_change_property(n.connection, XCB_PROP_MODE_REPLACE, n.window, netWmState, XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.data());
    xcb_flush(n.connection);
    return true;
}
} // namespace

void skipTaskbar(QWindow *window)
{
    const Native n = nativeOf(window);
    if (!n.connection)
        return;
    const xcb_atom_t *a = atoms(n.connection);
    addStates(n, {a[NetWmStateSkipTaskbar], a[NetWmStateSkipPager]});
}

void setIconName(QWindow *window, const QString &name)
{
    const Native n = nativeOf(window);
    if (!n.connection)
        return;
    // ICCCM text: Latin-1 as STRING; anything else as UTF-8, which is what
    // window managers read there in practice.
    bool latin1 = true;
    for (QChar ch : name)
        latin1 = latin1 && ch.unicode() < 0x100;
    const QByteArray bytes = latin1 ? name.toLatin1() : name.toUtf8();
    const xcb_atom_t type = latin1 ? xcb_atom_t(XCB_ATOM_STRING) : atoms(n.connection)[Utf8String];
    // Sent with Qt's own requests: Qt flushes the connection before the
    // program waits again, so a keystroke costs no write of its own.
    xcb_change_property(n.connection, XCB_PROP_MODE_REPLACE, n.window, XCB_ATOM_WM_ICON_NAME, type, 8,
                        uint32_t(bytes.size()), bytes.constData());
}

std::optional<quint32> workspace(QWindow *window)
{
    const Native n = nativeOf(window);
    if (!n.connection)
        return std::nullopt;
    Reply<xcb_get_property_reply_t> reply =
        getProperty(n.connection, n.window, atoms(n.connection)[NetWmDesktop], XCB_ATOM_CARDINAL, 1);
    const std::vector<uint32_t> v = values32(reply.get());
    if (v.empty())
        return std::nullopt;
    return v.front();
}

std::optional<bool> isIconic(QWindow *window)
{
    const Native n = nativeOf(window);
    if (!n.connection)
        return std::nullopt;
    const xcb_atom_t wmState = atoms(n.connection)[WmState];
    Reply<xcb_get_property_reply_t> reply = getProperty(n.connection, n.window, wmState, wmState, 2);
    const std::vector<uint32_t> v = values32(reply.get());
    if (v.empty())
        return std::nullopt;
    constexpr uint32_t kIconicState = 3; // ICCCM 4.1.3.1
    return v.front() == kIconicState;
}

void moveToWorkspace(QWindow *window, quint32 workspace)
{
    const Native n = nativeOf(window);
    if (!n.connection)
        return;
    const xcb_atom_t atom = atoms(n.connection)[NetWmDesktop];
    const xcb_window_t root = rootOf(n.connection, n.window);
    if (!root)
        return;
    xcb_client_message_event_t request;
    std::memset(&request, 0, sizeof request);
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = n.window;
    request.type = atom;
    request.data.data32[0] = workspace;
    request.data.data32[1] = 1; // from an ordinary program
    xcb_send_event(n.connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&request));
    xcb_flush(n.connection);
}

std::optional<Focus> focusOf(QWindow *window)
{
    const Native n = nativeOf(window);
    if (!n.connection)
        return std::nullopt;
    const xcb_window_t root = rootOf(n.connection, n.window);
    const xcb_get_input_focus_cookie_t focusCookie = xcb_get_input_focus(n.connection);
    const xcb_get_property_cookie_t activeCookie = xcb_get_property(
        n.connection, 0, root, atoms(n.connection)[NetActiveWindow], XCB_ATOM_WINDOW, 0, 1);
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(n.connection, focusCookie, nullptr));
    Reply<xcb_get_property_reply_t> active(xcb_get_property_reply(n.connection, activeCookie, nullptr));
    if (!focus)
        return std::nullopt;
    Focus f;
    f.onWindow = focus->focus == n.window;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *w : windows) {
        if (w->handle() && xcb_window_t(w->winId()) == focus->focus)
            f.onProgram = true;
    }
    f.active = root && windowValue(active.get()) == n.window;
    return f;
}

std::optional<bool> isAbove(QWindow *upper, QWindow *lower)
{
    const Native u = nativeOf(upper);
    const Native l = nativeOf(lower);
    if (!u.connection || !l.connection)
        return std::nullopt;
    const xcb_window_t root = rootOf(u.connection, u.window);
    if (!root)
        return std::nullopt;
    Reply<xcb_get_property_reply_t> reply =
        getProperty(u.connection, root, atoms(u.connection)[NetClientListStacking], XCB_ATOM_WINDOW, 4096);
    std::vector<uint32_t> stacking = values32(reply.get()); // bottom first
    if (!reply || reply->type == XCB_ATOM_NONE) {
        // A window manager that keeps no such list (twm): the root's
        // children come bottom first as well, each window in its frame.
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(u.connection, xcb_query_tree(u.connection, root), nullptr));
        if (!tree)
            return std::nullopt;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        stacking.assign(children, children + xcb_query_tree_children_length(tree.get()));
        const xcb_window_t upperTop = topOf(u.connection, root, u.window);
        const xcb_window_t lowerTop = topOf(l.connection, root, l.window);
        const auto upperAt = std::find(stacking.begin(), stacking.end(), upperTop);
        const auto lowerAt = std::find(stacking.begin(), stacking.end(), lowerTop);
        if (upperTop == lowerTop || upperAt == stacking.end() || lowerAt == stacking.end())
            return std::nullopt;
        return upperAt > lowerAt;
    }
    const auto upperAt = std::find(stacking.begin(), stacking.end(), u.window);
    const auto lowerAt = std::find(stacking.begin(), stacking.end(), l.window);
    if (upperAt == stacking.end() || lowerAt == stacking.end())
        return std::nullopt;
    return upperAt > lowerAt;
}

namespace {
// Whether a native event is an X event of that type.
bool isXEvent(const QByteArray &eventType, void *message, uint8_t type)
{
    return eventType == "xcb_generic_event_t"
        && (static_cast<const xcb_generic_event_t *>(message)->response_type & 0x7f) == type;
}

// The property change an X event tells of, or nullptr for any other event.
const xcb_property_notify_event_t *propertyNotify(const QByteArray &eventType, void *message)
{
    return isXEvent(eventType, message, XCB_PROPERTY_NOTIFY)
        ? static_cast<const xcb_property_notify_event_t *>(message)
        : nullptr;
}
} // namespace

XEventWatch::XEventWatch()
{
    if (qGuiApp && qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        qGuiApp->installNativeEventFilter(this);
}

XEventWatch::~XEventWatch()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

StackingWatch::StackingWatch(std::function<void()> restacked) : m_restacked(std::move(restacked)) {}

bool StackingWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // A window manager that keeps no stacking list (twm) restacks without a
    // word; a window of the program's that another one covered shows
    // itself again by the part of it exposed.
    if (isXEvent(eventType, message, XCB_EXPOSE) && x11 && x11->connection()) {
        if (!m_listKept) {
            xcb_connection_t *c = x11->connection();
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            Reply<xcb_get_property_reply_t> supported(xcb_get_property_reply(c, askSupported(c, root, atoms(c)), nullptr));
            m_listKept = lists(supported.get(), atoms(c)[NetClientListStacking]);
        }
        if (!*m_listKept)
            m_restacked();
        return false;
    }
    // The input focus come to a window of the program's: the window manager
    // may have given it to a window that a modal one blocks, without a word
    // in its properties (matchbox, on a click).
    if (isXEvent(eventType, message, XCB_FOCUS_IN)) {
        m_restacked();
        return false;
    }
    const xcb_property_notify_event_t *notify = propertyNotify(eventType, message);
    if (!notify)
        return false;
    if (x11 && x11->connection()
        && (notify->atom == atoms(x11->connection())[NetClientListStacking]
            || notify->atom == atoms(x11->connection())[NetActiveWindow]))
        m_restacked();
    return false; // Qt still sees it
}

PropertyWatch::PropertyWatch(Property property, std::function<void(QWindow *)> changed)
    : m_property(property), m_changed(std::move(changed))
{
}

bool PropertyWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    const xcb_property_notify_event_t *notify = propertyNotify(eventType, message);
    if (!notify)
        return false;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const int atom = m_property == Property::State ? NetWmState : NetWmDesktop;
    if (!x11 || !x11->connection() || notify->atom != atoms(x11->connection())[atom])
        return false;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *w : windows) {
        if (!w->handle() || xcb_window_t(w->winId()) != notify->window)
            continue;
        if (m_property == Property::State) {
            // After Qt has read the property itself.
            QMetaObject::invokeMethod(qGuiApp, [changed = m_changed, w = QPointer<QWindow>(w)] {
                if (w)
                    changed(w);
            }, Qt::QueuedConnection);
        } else {
            m_changed(w);
        }
        break;
    }
    return false; // Qt still sees it
}

PopupFocusWatch::PopupFocusWatch(std::function<bool()> popupOpen, std::function<void()> lost)
    : m_popupOpen(std::move(popupOpen)), m_lost(std::move(lost))
{
}

bool PopupFocusWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!isXEvent(eventType, message, XCB_FOCUS_OUT))
        return false;
    const auto *out = static_cast<const xcb_focus_out_event_t *>(message);
    // Grabs and their ends Qt sorts out itself.
    if (out->mode == XCB_NOTIFY_MODE_GRAB || out->mode == XCB_NOTIFY_MODE_UNGRAB || !m_popupOpen())
        return false;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t *c = x11->connection();
    const QWindowList windows = QGuiApplication::topLevelWindows();
    const bool ours = std::any_of(windows.begin(), windows.end(), [out](QWindow *w) {
        return w->handle() && xcb_window_t(w->winId()) == out->event;
    });
    if (!ours)
        return false;
    // Where the focus is now, not where this event said it went: the
    // window manager may have moved it on since.
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus)
        return false;
    const xcb_window_t to = focus->focus;
    const xcb_setup_t *setup = xcb_get_setup(c);
    bool kept = to == XCB_NONE || to == XCB_INPUT_FOCUS_POINTER_ROOT
        || (to & ~setup->resource_id_mask) == setup->resource_id_base; // a window of the program's
    // The frame around the window, or a part of it.
    for (xcb_window_t up = out->event; !kept;) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, up), nullptr));
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        up = tree->parent;
        kept = up == to;
    }
    // A focus that the pointer alone gave (the window under it while the
    // focus was on the pointer's window) Qt does not count, neither its
    // coming nor its going: taken by another program's window, the popups
    // are closed here.
    const bool byPointer = out->detail == XCB_NOTIFY_DETAIL_POINTER;
    if (kept)
        return !byPointer;
    if (byPointer)
        QMetaObject::invokeMethod(qGuiApp, m_lost, Qt::QueuedConnection);
    return false;
}

bool keepModalStates(QWindow *window)
{
    const Native n = nativeOf(window);
    if (!n.connection)
        return false;
    xcb_connection_t *c = n.connection;
    const xcb_atom_t *a = atoms(c);
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, n.window), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    return addStates(n, {a[NetWmStateModal], a[NetWmStateSkipTaskbar], a[NetWmStateSkipPager]});
}

void setInputFocus(QWindow *window)
{
    const Native n = nativeOf(window);
    if (!n.connection)
        return;
    // The time of the focus's last change is the server's own here (the
    // focus went back to a parent when the window that held it was
    // unmapped), later than any event the program has seen, and the server
    // refuses a focus given with an earlier time: the current one it is.
    xcb_set_input_focus(n.connection, XCB_INPUT_FOCUS_PARENT, n.window, XCB_CURRENT_TIME);
    xcb_flush(n.connection);
}

} // namespace windowmanager
