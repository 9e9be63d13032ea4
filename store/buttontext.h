#pragma once

#include "store/formats.h"

#include <QByteArrayView>

// A button-text buffer: at most formats::kButtonTextMax (19) characters and
// a terminating zero.
using ButtonText = char[formats::kButtonTextMax + 1];

// The text the buffer holds, in the code page: up to its first zero byte,
// and no more than 19 bytes.
QByteArrayView buttonTextBytes(const ButtonText &buffer);

// Puts the first 19 bytes of text into the buffer, and zeros after them.
void setButtonTextBytes(ButtonText &buffer, QByteArrayView text);
