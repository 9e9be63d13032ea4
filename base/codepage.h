#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The data files hold Windows-1250 text, one byte per character, while the
// widgets hold QString. This is the one place that converts between them.
//
// - Every byte 0x00..0xFF becomes a character and converts back to the same
//   byte. The five bytes that Windows-1250 leaves undefined (0x81, 0x83,
//   0x88, 0x90, 0x98) stand for U+0081, U+0083, U+0088, U+0090, U+0098.
// - A character outside the code page becomes "?", one per character (a
//   surrogate pair is one character). Never 0x1A, which would end the data
//   of a file read in text mode.
namespace codepage {

QString toUnicode(QByteArrayView bytes);
QByteArray fromUnicode(QStringView text);

// The byte for one character, or nothing when the code page lacks it.
bool encode(char32_t ch, char *byte);

// What a one-line field keeps of a text that enters it: characters outside
// the code page become "?", and so does U+0000 (a zero byte ends a text
// for much that reads one); each line break (CR LF, CR or LF) becomes
// one blank. The result converts to exactly one byte per character, none of
// them a zero, a CR or a LF.
QString toFieldText(QStringView text);

} // namespace codepage
