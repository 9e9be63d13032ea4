#include "store/formats.h"

#include <algorithm>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace formats {

namespace {

// The first CR or LF in [from, end), or end. Sixteen bytes at a time where
// the machine has SSE2 (every x86-64 has it), one at a time for the rest:
// each byte is looked at once, for both kinds.
const char *nextLineEnd(const char *from, const char *end)
{
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - from >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (hits != 0)
            return from + __builtin_ctz(unsigned(hits));
        from += 16;
    }
#endif
    while (from < end && *from != '\r' && *from != '\n')
        ++from;
    return from;
}

} // namespace

QList<CodePageItems::Span> messageSpans(QByteArrayView bytes, bool *eachEnded)
{
    if (eachEnded)
        *eachEnded = true;
    if (bytes.isEmpty())
        return {}; // an empty view may have no data at all: memchr needs some
    const char *const begin = bytes.data();
    const char *p = begin;
    const char *end = p + bytes.size();
    // A zero byte ends the list wherever it stands, so only what comes
    // before the first one matters.
    if (const void *zero = std::memchr(p, '\0', size_t(bytes.size())))
        end = static_cast<const char *>(zero);

    // One pass: a message ends at the first CR or LF; a CR and an LF right
    // after it are one line end.
    QList<CodePageItems::Span> spans;
    bool ended = true;
    while (p < end) {
        const char *stop = nextLineEnd(p, end);
        spans.append(CodePageItems::Span{p - begin, stop - p});
        p = stop;
        const char *const lineEnd = p;
        if (p < end && *p == '\r')
            ++p;
        if (p < end && *p == '\n')
            ++p;
        ended = ended && p - lineEnd == 2;
    }
    if (eachEnded)
        *eachEnded = ended;
    return spans;
}

namespace {

// Every item followed by the message end; item(i) gives item i's bytes.
template <class Item>
QByteArray joinItems(qsizetype count, Item item)
{
    const QByteArrayView end(kMessageEnd);
    qsizetype total = 0;
    for (qsizetype i = 0; i < count; ++i)
        total += QByteArrayView(item(i)).size() + end.size();
    QByteArray out;
    out.reserve(total);
    for (qsizetype i = 0; i < count; ++i) {
        out.append(item(i));
        out.append(end);
    }
    return out;
}

} // namespace

QByteArray joinMessages(const CodePageItems &items)
{
    if (std::optional<QByteArray> block = items.blockEndingEachWith(kMessageEnd))
        return *std::move(block);
    return joinItems(items.count(), [&](qsizetype i) { return items.bytesAt(int(i)); });
}

void assignMessages(CodePageItems &items, const QByteArray &bytes)
{
    assignMessages(items, scanMessages(bytes));
}

MessageList scanMessages(QByteArray bytes)
{
    MessageList list;
    list.spans = messageSpans(bytes, &list.eachEnded);
    list.bytes = std::move(bytes);
    return list;
}

void assignMessages(CodePageItems &items, const MessageList &list)
{
    items.assignSpans(list.bytes, list.spans, kMessageEnd,
                      list.eachEnded ? CodePageItems::Layout::EachEnded : CodePageItems::Layout::Unknown);
}

QByteArray textModeRead(QByteArrayView raw, bool *ended)
{
    QByteArray out;
    out.reserve(raw.size());
    for (const char c : raw) {
        if (c == '\x1a') {
            if (ended)
                *ended = true;
            break;
        }
        if (c != '\r')
            out.append(c);
    }
    return out;
}

QByteArray textModeWrite(QByteArrayView data)
{
    QByteArray out;
    out.reserve(data.size() + data.count('\n'));
    for (const char c : data) {
        if (c == '\n')
            out.append('\r');
        out.append(c);
    }
    return out;
}

void LimitReader::feed(QByteArrayView data)
{
    for (const char c : data) {
        switch (m_state) {
        case State::Done:
            return;
        case State::Blanks:
            if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f')
                continue;
            m_state = State::Sign;
            if (c == '+' || c == '-') {
                m_negative = c == '-';
                continue;
            }
            Q_FALLTHROUGH();
        case State::Sign:
        case State::Digits:
            if (c < '0' || c > '9') {
                m_state = State::Done;
                return;
            }
            m_state = State::Digits;
            m_haveDigits = true;
            {
                // The largest magnitude the sign allows; one past it can
                // only grow, so the result is known.
                const quint64 bound = m_negative ? 2147483648u : 2147483647u;
                const quint64 next = quint64(m_magnitude) * 10 + quint64(c - '0');
                if (next > bound) {
                    m_magnitude = quint32(bound);
                    m_state = State::Done;
                    return;
                }
                m_magnitude = quint32(next);
            }
            break;
        }
    }
}

std::optional<qint32> LimitReader::value() const
{
    if (!m_haveDigits)
        return std::nullopt;
    const qint64 v = m_negative ? -qint64(m_magnitude) : qint64(m_magnitude);
    return qint32(v);
}

std::optional<qint32> parseLimit(QByteArrayView data)
{
    LimitReader reader;
    reader.feed(data);
    return reader.value();
}

QByteArray formatLimit(qint32 value)
{
    return QByteArray::number(value);
}

void ButtonTextReader::feed(QByteArrayView data)
{
    for (const char c : data) {
        if (m_done)
            return;
        m_text.append(c);
        if (c == '\n' || m_text.size() == kButtonTextMax)
            m_done = true;
    }
}

} // namespace formats
