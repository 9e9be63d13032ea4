#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>

#include "base/codepageitems.h"

#include <optional>

// The byte formats of the three data files, as functions over bytes. Nothing
// here touches a file.
//
// The message file is raw bytes. The limit file and the button-text file are
// text-mode files: textModeRead() turns their raw bytes into the data that
// the readers below see, and textModeWrite() turns data into the raw bytes
// to store. The two readers take their data in pieces of any size and say
// when they need no more, so that a huge file is never read whole.
namespace formats {

// --- Message file -----------------------------------------------------------

// The items of a message file, as spans of its bytes (converted to
// nothing). An item runs up to the first CR, LF or zero byte; after it one
// CR and then one LF are skipped if present. The list ends at a zero byte
// or at the end of the data (neither starts an item). When eachEnded is
// given, it is set to whether every item is followed by CR LF (so that the
// items lie one after another from the first byte on).
QList<CodePageItems::Span> messageSpans(QByteArrayView bytes, bool *eachEnded = nullptr);

// What follows every item in a message file: CR LF, the last item's too.
inline constexpr char kMessageEnd[] = "\r\n";

// The bytes of a message file: every item followed by CR LF. Items that
// were loaded from such a file, and added to since, are in this form
// already: their block is given as it is.
QByteArray joinMessages(const CodePageItems &items);

// Gives the items the message file's bytes, in one go: the file's block,
// its spans, and the message end after each item added later.
void assignMessages(CodePageItems &items, const QByteArray &bytes);

// A message file's bytes with their spans found (messageSpans), ready to be
// given to items; made where the items are not at hand (on another thread).
struct MessageList
{
    QByteArray bytes;
    QList<CodePageItems::Span> spans;
    bool eachEnded = true;
};
MessageList scanMessages(QByteArray bytes);
void assignMessages(CodePageItems &items, const MessageList &list);

// --- Text mode --------------------------------------------------------------

// What a text-mode reader sees of raw bytes: every CR (0x0D) is dropped and
// a byte 0x1A ends the data. When ended is given, it is set to true if the
// bytes held a 0x1A (the file's later bytes are never seen either) and is
// left alone otherwise, so one flag can follow a file read in pieces.
QByteArray textModeRead(QByteArrayView raw, bool *ended = nullptr);

// The raw bytes that a text-mode writer stores: each LF becomes CR LF.
QByteArray textModeWrite(QByteArrayView data);

// --- Limit file -------------------------------------------------------------

// Reads a limit from text-mode data: blanks (space, tab, LF, VT, FF) are
// skipped, one "+" or "-" is taken, then decimal digits up to the first
// other byte. A number beyond the signed 32-bit range saturates at the
// nearest bound.
class LimitReader
{
public:
    // Takes the next piece of the data. Pieces after done() are ignored.
    void feed(QByteArrayView data);
    // True once more data cannot change the result.
    bool done() const { return m_state == State::Done; }
    // The number that the data fed so far gives, if the data ended here.
    std::optional<qint32> value() const;

private:
    enum class State { Blanks, Sign, Digits, Done };

    State m_state = State::Blanks;
    bool m_negative = false;
    bool m_haveDigits = false;
    quint32 m_magnitude = 0; // saturated at 2^31
};

// The limit in data that is given whole.
std::optional<qint32> parseLimit(QByteArrayView data);

// The written form of a limit: "-" for a negative value and the digits, no
// leading zeros, no blanks, no line end.
QByteArray formatLimit(qint32 value);

// --- Button-text file -------------------------------------------------------

constexpr int kButtonTextMax = 19;

// Reads the button text from text-mode data: at most 19 bytes, and no more
// after the first LF (which is kept).
class ButtonTextReader
{
public:
    void feed(QByteArrayView data);
    bool done() const { return m_done; }
    const QByteArray &text() const { return m_text; }

private:
    QByteArray m_text;
    bool m_done = false;
};

} // namespace formats
