// The limit file: the number read from the raw bytes, as the program reads
// the file (text mode, in pieces, stopping once the reader is done), agrees
// with the number read from the whole data and with a reference computed
// on wide, saturating arithmetic; and every number written reads back.

#include "check.h"

#include "store/formats.h"

#include <QByteArray>

#include <cstring>
#include <limits>
#include <optional>

namespace {

// The number in text-mode data, computed apart from the reader: blanks,
// one sign, the digits, and the value clamped to 32 bits only at the end.
std::optional<qint32> referenceLimit(QByteArrayView data)
{
    qsizetype i = 0;
    const qsizetype n = data.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f'; };
    while (i < n && blank(data[i]))
        ++i;
    bool negative = false;
    if (i < n && (data[i] == '+' || data[i] == '-'))
        negative = data[i++] == '-';
    // Far above 2^31 and far below the top of 128 bits: once there, more
    // digits change nothing after the clamp.
    const __int128 ceiling = __int128(1) << 100;
    __int128 magnitude = 0;
    bool digits = false;
    while (i < n && data[i] >= '0' && data[i] <= '9') {
        digits = true;
        magnitude = magnitude * 10 + (data[i++] - '0');
        if (magnitude > ceiling)
            magnitude = ceiling;
    }
    if (!digits)
        return std::nullopt;
    const __int128 v = negative ? -magnitude : magnitude;
    const __int128 lo = std::numeric_limits<qint32>::min();
    const __int128 hi = std::numeric_limits<qint32>::max();
    return qint32(v < lo ? lo : v > hi ? hi : v);
}

// What the program reads of the file: raw pieces through text mode into
// the reader, until it is done or the data ended at 0x1A.
std::optional<qint32> readAsTheProgramDoes(QByteArrayView raw, int plan, QByteArray *seen)
{
    formats::LimitReader reader;
    bool ended = false;
    fuzz::inPieces(raw, plan, [&](QByteArrayView piece) {
        const QByteArray data = formats::textModeRead(piece, &ended);
        seen->append(data);
        reader.feed(data);
        return !reader.done() && !ended;
    });
    return reader.value();
}

bool canonical(const QByteArray &text)
{
    // "0", or an optional "-" and digits that start with 1..9.
    if (text == "0")
        return true;
    const qsizetype first = text.startsWith('-') ? 1 : 0;
    if (text.size() <= first || text[first] < '1' || text[first] > '9')
        return false;
    for (qsizetype i = first; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

void checkWritten(qint32 value)
{
    const QByteArray text = formats::formatLimit(value);
    FUZZ_CHECK(canonical(text));
    FUZZ_CHECK(formats::parseLimit(text) == value);
    // As stored: through text mode out and in again.
    FUZZ_CHECK(formats::parseLimit(formats::textModeRead(formats::textModeWrite(text))) == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    const QByteArray raw(reinterpret_cast<const char *>(bytes), qsizetype(size));

    bool ended = false;
    const QByteArray data = formats::textModeRead(raw, &ended);
    FUZZ_CHECK(!data.contains('\r') && !data.contains('\x1a'));
    FUZZ_CHECK(ended == raw.contains('\x1a'));

    const std::optional<qint32> whole = formats::parseLimit(data);
    FUZZ_CHECK(whole == referenceLimit(data));

    for (int plan = 0; plan < 6; ++plan) {
        QByteArray seen;
        FUZZ_CHECK(readAsTheProgramDoes(raw, plan, &seen) == whole);
        // What the reader saw is a beginning of the whole data: text mode
        // read in pieces loses nothing and adds nothing.
        FUZZ_CHECK(data.startsWith(seen));
    }

    if (whole)
        checkWritten(*whole);
    // Any 32-bit value, taken from the input's first bytes.
    qint32 any = 0;
    std::memcpy(&any, raw.constData(), qMin<size_t>(sizeof any, size_t(raw.size())));
    checkWritten(any);
    return 0;
}
