/*
 * Finds out whether the compositor announces the decoration global and remembers the answer for
 * the life of the process. The public function checks Qt's platform name first, and only a Wayland
 * name leads on to the probe. The probe resolves its entry points at run time, listens to the
 * registry and hands back a flag that its listener sets. A failure on the way leaves that flag
 * false.
 */
#include "winsys/wayland.h"

#include <QByteArray>
#include <QGuiApplication>

#include <dlfcn.h>

#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

namespace wayland {

namespace {

// The registry, read in one round trip on a connection of its own.
// libwayland-client is Qt's Wayland platform's own library, already loaded
// where this is asked: it is looked up, not linked, so that a program under
// X11 loads nothing of Wayland.
bool askCompositor()
{
    void *library = ::dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    auto find = [library](const char *name) { return ::dlsym(library, name); };
    auto connect = reinterpret_cast<decltype(&wl_display_connect)>(find("wl_display_connect"));
    auto disconnect = reinterpret_cast<decltype(&wl_display_disconnect)>(find("wl_display_disconnect"));
    auto roundtrip = reinterpret_cast<decltype(&wl_display_roundtrip)>(find("wl_display_roundtrip"));
    auto marshal = reinterpret_cast<decltype(&wl_proxy_marshal_flags)>(find("wl_proxy_marshal_flags"));
    auto version = reinterpret_cast<decltype(&wl_proxy_get_version)>(find("wl_proxy_get_version"));
    auto addListener = reinterpret_cast<decltype(&wl_proxy_add_listener)>(find("wl_proxy_add_listener"));
    auto destroy = reinterpret_cast<decltype(&wl_proxy_destroy)>(find("wl_proxy_destroy"));
    auto registryInterface = static_cast<const wl_interface *>(find("wl_registry_interface"));
    bool found = false;
    // An older library may lack a symbol, wl_proxy_marshal_flags for one; a single null pointer
    // here skips the probe and the answer stays false.
    if (connect && disconnect && roundtrip && marshal && version && addListener && destroy && registryInterface) {
        if (wl_display *display = connect(nullptr)) {
            auto *proxy = reinterpret_cast<wl_proxy *>(display);
            // The inline wl_display_get_registry() would need the library linked, so its request
            // is spelled out; the last nullptr holds the place of the new object's id.
            wl_proxy *registry = marshal(proxy, WL_DISPLAY_GET_REGISTRY, registryInterface, version(proxy), 0, nullptr);
            // Static because the proxy keeps the pointer, not a copy; the entries follow the
            // protocol's event order, global and then global_remove.
            static const wl_registry_listener listener = {
                [](void *data, wl_registry *, uint32_t, const char *interface, uint32_t) {
                    if (qstrcmp(interface, "zxdg_decoration_manager_v1") == 0)
                        *static_cast<bool *>(data) = true;
                },
                [](void *, wl_registry *, uint32_t) {},
            };
            if (registry) {
                addListener(registry, reinterpret_cast<void (**)(void)>(const_cast<wl_registry_listener *>(&listener)),
                            &found);
                // The globals are announced before the round trip's own answer, so found is
                // settled on return.
                roundtrip(display);
                destroy(registry);
            }
            disconnect(display);
        }
    }
    ::dlclose(library);
    return found;
}

} // namespace

bool offersServerFrames()
{
    // Needs the QGuiApplication to exist: asked earlier, the platform name is empty and false
    // would stick. The prefix also matches "wayland-egl".
    static const bool offers =
        QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && askCompositor();
    return offers;
}

} // namespace wayland
