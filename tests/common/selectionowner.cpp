// selectionowner: an X client that owns one selection and answers requests
// for it as the test wants. The tests stand it in for a clipboard owner or a
// clipboard manager:
//
//   silent  never answers (an owner or a manager that hangs);
//   refuse  answers every request with no data (a manager that refuses);
//   accept  answers every request with yes, and keeps nothing (a manager
//           that says it took the clipboard, and did not);
//   take    a manager that works: asked for SAVE_TARGETS, it fetches the
//           clipboard's text (UTF8_STRING) and says yes, and once the
//           clipboard has no owner it claims it and serves that text.
//
//   selectionowner SELECTION silent|refuse|accept|take [owners-time]
//   selectionowner now
//
// "now" prints the X server's time, in decimal, and ends: a time the tests
// hand the keeper, as the program would.
// With owners-time it claims the selection with the very time its owner
// took it with (asked for TIMESTAMP), where it would claim it with a time of
// its own. It prints "owner" once it owns the selection, then the name of
// the target of each request for that selection it receives, one a line,
// and runs until it is killed or loses the selection.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <xcb/xcb.h>
#include <unistd.h>

namespace {

xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

void printAtomName(xcb_connection_t *c, xcb_atom_t atom)
{
    xcb_get_atom_name_reply_t *r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
    if (r) {
        printf("%.*s\n", xcb_get_atom_name_name_length(r), xcb_get_atom_name_name(r));
        free(r);
    } else {
        printf("?\n");
    }
    fflush(stdout);
}

xcb_window_t ownerOf(xcb_connection_t *c, xcb_atom_t selection)
{
    xcb_get_selection_owner_reply_t *r = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const xcb_window_t owner = r ? r->owner : xcb_window_t(XCB_WINDOW_NONE);
    free(r);
    return owner;
}

void notify(xcb_connection_t *c, const xcb_selection_request_event_t *request, xcb_atom_t property)
{
    xcb_selection_notify_event_t notify;
    memset(&notify, 0, sizeof notify);
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = property;
    char event[32] = {};
    memcpy(event, &notify, sizeof notify);
    xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, event);
    xcb_flush(c);
}

// Converts the selection's content to the target on the window, as a
// requestor does; the bytes, or false where its owner gives none in 2 s.
bool fetch(xcb_connection_t *c, xcb_window_t window, xcb_atom_t selection, xcb_atom_t target, std::string *bytes)
{
    const xcb_atom_t property = intern(c, "_SELECTIONOWNER_FETCHED");
    xcb_convert_selection(c, window, selection, target, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    for (int waited = 0; waited < 2000; waited += 5) {
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            const bool answer = (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY
                && reinterpret_cast<xcb_selection_notify_event_t *>(e)->requestor == window;
            const bool refused = answer && reinterpret_cast<xcb_selection_notify_event_t *>(e)->property == XCB_ATOM_NONE;
            free(e);
            if (refused)
                return false;
            if (answer) {
                xcb_get_property_reply_t *r = xcb_get_property_reply(
                    c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24), nullptr);
                if (!r)
                    return false;
                bytes->assign(static_cast<const char *>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
                free(r);
                return true;
            }
        }
        usleep(5000);
    }
    return false;
}

// The X server's time now: that of a zero-length change to a property of
// the window, which selects property changes.
xcb_timestamp_t serverTime(xcb_connection_t *c, xcb_window_t window)
{
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(c);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    xcb_generic_event_t *e;
    while (time == XCB_CURRENT_TIME && (e = xcb_wait_for_event(c))) {
        if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            time = reinterpret_cast<xcb_property_notify_event_t *>(e)->time;
        free(e);
    }
    return time;
}

} // namespace

int main(int argc, char **argv)
{
    const bool now = argc == 2 && strcmp(argv[1], "now") == 0;
    const char *how = argc >= 3 ? argv[2] : "";
    const bool known = strcmp(how, "silent") == 0 || strcmp(how, "refuse") == 0 || strcmp(how, "accept") == 0
        || strcmp(how, "take") == 0;
    if (!now && ((argc != 3 && argc != 4) || !known || (argc == 4 && strcmp(argv[3], "owners-time") != 0))) {
        fprintf(stderr, "usage: selectionowner SELECTION silent|refuse|accept|take [owners-time]\n"
                        "       selectionowner now\n");
        return 2;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "selectionowner: cannot connect to the X server\n");
        return 1;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    if (now) {
        printf("%u\n", unsigned(serverTime(c, window)));
        xcb_disconnect(c);
        return 0;
    }
    const xcb_atom_t selection = intern(c, argv[1]);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    if (argc == 4) {
        std::string bytes;
        if (!fetch(c, window, selection, intern(c, "TIMESTAMP"), &bytes) || bytes.size() < 4) {
            fprintf(stderr, "selectionowner: the owner of %s tells no time\n", argv[1]);
            return 1;
        }
        memcpy(&time, bytes.data(), sizeof time);
    } else {
        time = serverTime(c, window);
    }
    xcb_set_selection_owner(c, window, selection, time);
    if (ownerOf(c, selection) != window) {
        fprintf(stderr, "selectionowner: cannot own %s\n", argv[1]);
        return 1;
    }
    printf("owner\n");
    fflush(stdout);

    const xcb_atom_t clipboard = intern(c, "CLIPBOARD");
    const xcb_atom_t saveTargets = intern(c, "SAVE_TARGETS");
    const xcb_atom_t utf8 = intern(c, "UTF8_STRING");
    const xcb_atom_t targets = intern(c, "TARGETS");
    std::string taken;
    bool claimed = false;
    xcb_generic_event_t *e;
    while ((e = xcb_wait_for_event(c))) {
        const int type = e->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            const xcb_atom_t lost = reinterpret_cast<xcb_selection_clear_event_t *>(e)->selection;
            free(e);
            if (lost == selection)
                break;
            if (lost == clipboard)
                claimed = false;
            continue;
        }
        if (type == XCB_SELECTION_REQUEST) {
            const xcb_selection_request_event_t *request = reinterpret_cast<const xcb_selection_request_event_t *>(e);
            if (request->selection == selection) {
                printAtomName(c, request->target);
                if (strcmp(how, "refuse") == 0) {
                    notify(c, request, XCB_ATOM_NONE);
                } else if (strcmp(how, "accept") == 0) {
                    notify(c, request, request->property);
                } else if (strcmp(how, "take") == 0 && request->target == saveTargets) {
                    const bool fetched = fetch(c, window, clipboard, utf8, &taken);
                    notify(c, request, fetched ? request->property : xcb_atom_t(XCB_ATOM_NONE));
                    // The clipboard's owner lets it go (or ends): the
                    // manager keeps the text from then on.
                    for (int waited = 0; fetched && waited < 3000 && ownerOf(c, clipboard) != XCB_WINDOW_NONE;
                         waited += 5)
                        usleep(5000);
                    if (fetched && ownerOf(c, clipboard) == XCB_WINDOW_NONE) {
                        xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
                        claimed = ownerOf(c, clipboard) == window;
                    }
                }
            } else if (claimed && request->selection == clipboard) {
                if (request->target == targets) {
                    const xcb_atom_t offered[] = {targets, utf8};
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property, XCB_ATOM_ATOM,
                                        32, 2, offered);
                    notify(c, request, request->property);
                } else if (request->target == utf8) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property, utf8, 8,
                                        uint32_t(taken.size()), taken.data());
                    notify(c, request, request->property);
                } else {
                    notify(c, request, XCB_ATOM_NONE);
                }
            }
        }
        free(e);
    }
    xcb_disconnect(c);
    return 0;
}
