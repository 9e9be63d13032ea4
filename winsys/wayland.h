#pragma once

// What the program asks a Wayland compositor beneath Qt.
namespace wayland {

// Whether the compositor frames its windows itself: its registry lists
// zxdg_decoration_manager_v1, through which Qt asks for server-side frames.
// Asked once, on a connection of its own, the first time; false off the
// Wayland platform and where no compositor answers.
bool offersServerFrames();

} // namespace wayland
