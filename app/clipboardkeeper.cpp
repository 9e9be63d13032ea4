// pocitko-clipboard: keeps serving a text on the X clipboard after the
// program that put it there has ended, until another program takes the
// clipboard. On standard input come the X server time with which the
// program took the clipboard, and the text in UTF-8 (winsys/keeperinput.h).
//
// Počítko starts it at exit when it still owns the clipboard and no
// clipboard manager took the text over, so that a message saved just before
// quitting can still be pasted, as on desktops that keep the clipboard
// themselves. It claims the clipboard with the program's own time, so the X
// server refuses the claim where anyone copied since, and it ends as soon as
// the X server names another owner. It is a helper, not a command: asked for
// --help, or started from a terminal, it says so in a line and ends.
//
// It speaks to the X server through xcb alone: an owner of the clipboard as
// ICCCM describes one (TARGETS, TIMESTAMP, MULTIPLE, the text as
// UTF8_STRING, text/plain;charset=utf-8, TEXT, and STRING where the text is
// Latin-1; INCR for a text larger than one request).

#include "winsys/keeperinput.h"
#include "winsys/xatoms.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

const char kUsage[] = "pocitko-clipboard: a helper of Počítko, which starts it at exit to keep "
                      "its clipboard text; not a command to run by hand.\n";

bool readAll(int fd, std::string *out)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out->append(buffer, size_t(n));
    }
}

// The text in ISO 8859-1, which STRING holds; false where it holds a
// character beyond it, or is not UTF-8.
bool toLatin1(const std::string &utf8, std::string *latin1)
{
    for (std::string::size_type i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            latin1->push_back(char(byte));
        } else if ((byte == 0xc2 || byte == 0xc3) && i + 1 < utf8.size()
                   && (static_cast<unsigned char>(utf8[i + 1]) & 0xc0) == 0x80) {
            latin1->push_back(char(((byte & 0x1f) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3f)));
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

class Keeper
{
public:
    Keeper(xcb_connection_t *c, xcb_timestamp_t time, std::string text) : m_c(c), m_time(time), m_text(std::move(text))
    {
        m_hasLatin1 = toLatin1(m_text, &m_latin1);
        xatoms::intern(c,
                    {"CLIPBOARD", "TARGETS", "TIMESTAMP", "MULTIPLE", "ATOM_PAIR", "INCR", "UTF8_STRING",
                     "text/plain;charset=utf-8", "TEXT"},
                    {&m_clipboard, &m_targets, &m_timestamp, &m_multiple, &m_atomPair, &m_incr, &m_utf8,
                     &m_plainUtf8, &m_textTarget});
        // What one request may carry, less its header.
        m_chunk = std::size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        m_window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
    }

    // Claims the clipboard with the program's time; false where the X server
    // refused, because someone took the clipboard since.
    bool claim()
    {
        xcb_set_selection_owner(m_c, m_window, m_clipboard, m_time);
        return owner() == m_window;
    }

    // Serves the clipboard until the X server names another owner, or the
    // connection ends.
    void serve()
    {
        while (xcb_generic_event_t *e = xcb_wait_for_event(m_c)) {
            const int type = e->response_type & 0x7f;
            bool lost = false;
            if (type == XCB_SELECTION_REQUEST) {
                answer(*reinterpret_cast<const xcb_selection_request_event_t *>(e));
            } else if (type == XCB_SELECTION_CLEAR) {
                // Whatever time the clear bears: the owner the X server names.
                lost = reinterpret_cast<const xcb_selection_clear_event_t *>(e)->selection == m_clipboard
                    && owner() != m_window;
            } else if (type == XCB_PROPERTY_NOTIFY) {
                goOn(*reinterpret_cast<const xcb_property_notify_event_t *>(e));
            }
            std::free(e);
            if (lost)
                return;
        }
    }

private:
    // A text larger than one request, handed over in parts (ICCCM's INCR):
    // each part once the requestor has deleted the one before.
    struct Transfer
    {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        const std::string *data;
        std::size_t offset;
    };

    xcb_window_t owner() const
    {
        xcb_get_selection_owner_reply_t *r =
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_clipboard), nullptr);
        const xcb_window_t window = r ? r->owner : xcb_window_t(XCB_WINDOW_NONE);
        std::free(r);
        return window;
    }

    void answer(const xcb_selection_request_event_t &request)
    {
        // An obsolete requestor names no property: the target stands for it.
        const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
        bool done = false;
        // A request from before the clipboard was the program's is refused.
        if (request.owner == m_window && request.selection == m_clipboard
            && (request.time == XCB_CURRENT_TIME || request.time >= m_time)) {
            if (request.target == m_multiple)
                done = request.property != XCB_ATOM_NONE && convertMultiple(request.requestor, property);
            else
                done = convert(request.requestor, request.target, property);
        }
        xcb_selection_notify_event_t notify = {};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = done ? property : xcb_atom_t(XCB_ATOM_NONE);
        char event[32] = {};
        std::memcpy(event, &notify, sizeof notify);
        xcb_send_event(m_c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, event);
        xcb_flush(m_c);
    }

    bool convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property)
    {
        if (target == m_targets) {
            std::vector<xcb_atom_t> targets = {m_targets, m_timestamp, m_multiple, m_utf8, m_plainUtf8, m_textTarget};
            if (m_hasLatin1)
                targets.push_back(XCB_ATOM_STRING);
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                                uint32_t(targets.size()), targets.data());
            return true;
        }
        if (target == m_timestamp) {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1, &m_time);
            return true;
        }
        if (target == m_utf8 || target == m_plainUtf8) {
            put(requestor, property, target, m_text);
            return true;
        }
        if (target == m_textTarget) {
            put(requestor, property, m_hasLatin1 ? xcb_atom_t(XCB_ATOM_STRING) : m_utf8,
                m_hasLatin1 ? m_latin1 : m_text);
            return true;
        }
        if (target == XCB_ATOM_STRING && m_hasLatin1) {
            put(requestor, property, XCB_ATOM_STRING, m_latin1);
            return true;
        }
        return false;
    }

    // The pairs of target and property in the requestor's property, each
    // converted; a pair that cannot be gets no property.
    bool convertMultiple(xcb_window_t requestor, xcb_atom_t property)
    {
        xcb_get_property_reply_t *r = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        if (!r || r->format != 32) {
            std::free(r);
            return false;
        }
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
        std::vector<xcb_atom_t> pairs(values, values + xcb_get_property_value_length(r) / 4);
        std::free(r);
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
            if (pairs[i + 1] == XCB_ATOM_NONE || !convert(requestor, pairs[i], pairs[i + 1]))
                pairs[i + 1] = XCB_ATOM_NONE;
        }
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, m_atomPair, 32, uint32_t(pairs.size()),
                            pairs.data());
        return true;
    }

    void put(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, const std::string &data)
    {
        if (data.size() <= m_chunk) {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, type, 8, uint32_t(data.size()),
                                data.data());
            return;
        }
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, requestor, XCB_CW_EVENT_MASK, &events);
        const uint32_t size = uint32_t(data.size());
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, m_incr, 32, 1, &size);
        m_transfers.push_back({requestor, property, type, &data, 0});
    }

    void goOn(const xcb_property_notify_event_t &event)
    {
        if (event.state != XCB_PROPERTY_DELETE)
            return;
        for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
            if (it->requestor != event.window || it->property != event.atom)
                continue;
            // The last part is an empty one.
            const std::size_t part = std::min(m_chunk, it->data->size() - it->offset);
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, it->requestor, it->property, it->type, 8, uint32_t(part),
                                it->data->data() + it->offset);
            if (part == 0) {
                const xcb_window_t requestor = it->requestor;
                m_transfers.erase(it);
                bool more = false;
                for (const Transfer &t : m_transfers)
                    more = more || t.requestor == requestor;
                if (!more) {
                    const uint32_t none = 0;
                    xcb_change_window_attributes(m_c, requestor, XCB_CW_EVENT_MASK, &none);
                }
            } else {
                it->offset += part;
            }
            xcb_flush(m_c);
            return;
        }
    }

    xcb_connection_t *m_c;
    xcb_timestamp_t m_time;
    std::string m_text;
    std::string m_latin1;
    bool m_hasLatin1 = false;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_clipboard, m_targets, m_timestamp, m_multiple, m_atomPair, m_incr, m_utf8, m_plainUtf8, m_textTarget;
    std::size_t m_chunk;
    std::vector<Transfer> m_transfers;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Any argument, or a person at the keyboard in place of the text.
    if (argc > 1 || ::isatty(STDIN_FILENO)) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    std::string input;
    xcb_timestamp_t time = 0;
    std::string text;
    if (!readAll(STDIN_FILENO, &input) || !keeperinput::read(input, &time, &text))
        return 1;
    input = std::string();
    if (text.empty())
        return 0;

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return 1;
    }
    Keeper keeper(c, time, std::move(text));
    if (keeper.claim())
        keeper.serve();
    xcb_disconnect(c);
    return 0;
}
