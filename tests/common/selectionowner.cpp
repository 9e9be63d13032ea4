// selectionowner: an X client that owns one selection and answers no
// request for it the way a working owner would. The tests stand it in for a
// clipboard owner or a clipboard manager that hangs ("silent": it never
// answers) or refuses ("refuse": it answers every request with no data).
//
//   selectionowner SELECTION silent|refuse
//
// It prints "owner" once it owns the selection, then the name of the target
// of each request it receives, one a line, and runs until it is killed or
// loses the selection.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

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

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || (strcmp(argv[2], "silent") != 0 && strcmp(argv[2], "refuse") != 0)) {
        fprintf(stderr, "usage: selectionowner SELECTION silent|refuse\n");
        return 2;
    }
    const int refuse = strcmp(argv[2], "refuse") == 0;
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
    // A zero-length property change gives a server time to own it with.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(c);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    xcb_generic_event_t *e;
    while (time == XCB_CURRENT_TIME && (e = xcb_wait_for_event(c))) {
        if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            time = reinterpret_cast<xcb_property_notify_event_t *>(e)->time;
        free(e);
    }
    const xcb_atom_t selection = intern(c, argv[1]);
    xcb_set_selection_owner(c, window, selection, time);
    xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!owner || owner->owner != window) {
        fprintf(stderr, "selectionowner: cannot own %s\n", argv[1]);
        return 1;
    }
    free(owner);
    printf("owner\n");
    fflush(stdout);

    while ((e = xcb_wait_for_event(c))) {
        const int type = e->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            free(e);
            break;
        }
        if (type == XCB_SELECTION_REQUEST) {
            const xcb_selection_request_event_t *request = reinterpret_cast<const xcb_selection_request_event_t *>(e);
            printAtomName(c, request->target);
            if (refuse) {
                xcb_selection_notify_event_t notify;
                memset(&notify, 0, sizeof notify);
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.time = request->time;
                notify.requestor = request->requestor;
                notify.selection = request->selection;
                notify.target = request->target;
                notify.property = xcb_atom_t(XCB_ATOM_NONE);
                xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
                xcb_flush(c);
            }
        }
        free(e);
    }
    xcb_disconnect(c);
    return 0;
}
