#pragma once

// What screen readers are told of the controls, beyond what Qt tells them
// by itself: the picture and a panel that react to a click are buttons that
// can be pressed, a panel's caption is its text under its own name, and a
// control that the window never shows (a hidden scratch list) is left out.
// Qt asks for this only once a screen reader is listening.
namespace accessibility {

// Makes Qt use the toolkit's descriptions; once, before the first window.
void install();

} // namespace accessibility
