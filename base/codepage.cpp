#include "base/codepage.h"

#include <array>
#include <cstdint>

namespace codepage {
namespace {

// Bytes 0x80..0xFF of Windows-1250.
constexpr char16_t kHighHalf[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// The reverse of kHighHalf, sorted by character, for a binary search.
struct Entry
{
    char16_t ch;
    std::uint8_t byte;
};

constexpr std::array<Entry, 128> makeReverse()
{
    std::array<Entry, 128> entries{};
    for (int i = 0; i < 128; ++i)
        entries[i] = Entry{kHighHalf[i], std::uint8_t(0x80 + i)};
    // Insertion sort: constexpr in C++17, and 128 entries are nothing.
    for (int i = 1; i < 128; ++i) {
        Entry e = entries[i];
        int j = i - 1;
        while (j >= 0 && entries[j].ch > e.ch) {
            entries[j + 1] = entries[j];
            --j;
        }
        entries[j + 1] = e;
    }
    return entries;
}

constexpr std::array<Entry, 128> kReverse = makeReverse();

bool encodeHigh(char32_t ch, char *byte)
{
    int lo = 0, hi = 127;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const char32_t c = kReverse[mid].ch;
        if (c == ch) {
            *byte = char(kReverse[mid].byte);
            return true;
        }
        if (c < ch)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return false;
}

} // namespace

bool encode(char32_t ch, char *byte)
{
    if (ch < 0x80) {
        *byte = char(ch);
        return true;
    }
    return ch <= 0xFFFF && encodeHigh(ch, byte);
}

QString toUnicode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char b : bytes) {
        const auto u = std::uint8_t(b);
        *out++ = u < 0x80 ? char16_t(u) : kHighHalf[u - 0x80];
    }
    return text;
}

namespace {

// The one encoder: the code-page byte of the character that starts at
// text[i], or false where the code page has none. units is how much of the
// text the character takes: 2 for a surrogate pair (no pair is in the code
// page), else 1.
bool encodeAt(QStringView text, qsizetype i, char *byte, int *units)
{
    const char16_t c = text[i].unicode();
    *units = 1;
    if (c < 0x80) {
        *byte = char(c);
        return true;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
        *units = 2;
        return false;
    }
    return encodeHigh(c, byte);
}

} // namespace

QByteArray fromUnicode(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        char b;
        int units;
        bytes.append(encodeAt(text, i, &b, &units) ? b : '?');
        i += units;
    }
    return bytes;
}

QString toFieldText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' || c == u'\n') {
            // A line break, CR LF as well, is one blank.
            i += c == u'\r' && i + 1 < n && text[i + 1] == u'\n' ? 2 : 1;
            out.append(u' ');
            continue;
        }
        if (c == 0) {
            // A zero byte ends a text for much that reads one.
            out.append(u'?');
            ++i;
            continue;
        }
        char b;
        int units;
        out.append(encodeAt(text, i, &b, &units) ? QChar(c) : QChar(u'?'));
        i += units;
    }
    return out;
}

} // namespace codepage
