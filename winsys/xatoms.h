#pragma once

// The names of X atoms turned into atoms, every name asked for before the
// first answer is waited for: one round trip however many there are. Plain
// C++ on xcb, for the clipboard keeper builds on xcb alone.

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace xatoms {

// Asks for the atoms of `count` names, without waiting for the answers.
inline void ask(xcb_connection_t *c, const char *const *names, std::size_t count, xcb_intern_atom_cookie_t *cookies)
{
    for (std::size_t i = 0; i < count; ++i)
        cookies[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(names[i])), names[i]);
}

// Takes the answers asked for; an atom the X server did not answer is
// XCB_ATOM_NONE.
inline void take(xcb_connection_t *c, const xcb_intern_atom_cookie_t *cookies, std::size_t count, xcb_atom_t *atoms)
{
    for (std::size_t i = 0; i < count; ++i) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
    }
}

// Both at once, each atom into the variable beside its name:
// intern(c, {"CLIPBOARD", "TARGETS"}, {&clipboard, &targets}).
template <std::size_t N>
void intern(xcb_connection_t *c, const char *const (&names)[N], xcb_atom_t *const (&atoms)[N])
{
    xcb_intern_atom_cookie_t cookies[N];
    xcb_atom_t values[N];
    ask(c, names, N, cookies);
    take(c, cookies, N, values);
    for (std::size_t i = 0; i < N; ++i)
        *atoms[i] = values[i];
}

} // namespace xatoms
