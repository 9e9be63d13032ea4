#pragma once

#include "store/formats.h"

#include <QByteArrayView>
#include <QString>

// A button-text buffer: at most formats::kButtonTextMax (19) characters and
// a terminating zero.
using ButtonText = char[formats::kButtonTextMax + 1];

// The text the buffer holds, in the code page: up to its first zero byte,
// and no more than 19 bytes.
QByteArrayView buttonTextBytes(const ButtonText &buffer);

// Puts the first 19 bytes of text into the buffer, and zeros after them.
void setButtonTextBytes(ButtonText &buffer, QByteArrayView text);

// The buffer's text as a field shows it, by the field's entry rules: a line
// feed (which only a file edited by hand gives) as a blank. The main
// window's ball and the button-text dialog both show it so.
QString buttonFieldText(const ButtonText &buffer);
