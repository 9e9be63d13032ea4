#pragma once

class TPanel;

// The "O.K." panel that closes both about dialogs: orange with its caption
// in the window-text colour as designed; black with an orange caption while
// the pointer moves over it; orange with a black caption once the pointer
// moves over the bare window.
namespace okpanel {
void showPointerOver(TPanel *panel);
void showPointerOff(TPanel *panel);
} // namespace okpanel
