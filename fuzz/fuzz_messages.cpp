// The message file: the bytes split into items, both ways the program does
// it (spans over the bytes for the list box, and converted strings), agree
// with each other and with the rule written out plainly below; joined and
// split again they give the same items; and a file whose every line ends in
// CR LF comes back byte for byte.

#include "check.h"

#include "store/formats.h"
#include "tests/common/wholedata.h"
#include "base/codepage.h"
#include "toolkit/tstrings.h"

#include <QList>
#include <QStringList>

namespace {

// The rule, byte by byte: an item runs up to the first CR, LF or zero
// byte; after it one CR and then one LF are skipped. The list ends at a
// zero byte or at the end.
QList<QByteArray> referenceItems(QByteArrayView bytes)
{
    QList<QByteArray> items;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n && bytes[i] != '\0') {
        QByteArray item;
        while (i < n && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != '\0')
            item.append(bytes[i++]);
        items.append(item);
        if (i < n && bytes[i] == '\r')
            ++i;
        if (i < n && bytes[i] == '\n')
            ++i;
    }
    return items;
}

// Every line ends in CR LF: no zero byte, each CR followed by LF, each LF
// preceded by CR, and nothing after the last line end.
bool allLinesEndInCrLf(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    if (n > 0 && bytes[n - 1] != '\n')
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '\0')
            return false;
        if (c == '\r' && (i + 1 == n || bytes[i + 1] != '\n'))
            return false;
        if (c == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A copy of its own, so that ASan sees the exact end of the data.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    bool eachEnded = false;
    const QList<TStrings::Span> spans = formats::messageSpans(bytes, &eachEnded);
    const QStringList items = wholedata::splitMessages(bytes);
    const QList<QByteArray> expected = referenceItems(bytes);

    FUZZ_CHECK(spans.size() == expected.size());
    FUZZ_CHECK(items.size() == expected.size());
    qsizetype previousEnd = 0;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const TStrings::Span &s = spans[i];
        FUZZ_CHECK(s.start >= previousEnd && s.length >= 0 && s.start + s.length <= bytes.size());
        previousEnd = s.start + s.length;
        FUZZ_CHECK(QByteArrayView(bytes).sliced(s.start, s.length) == expected[i]);
        FUZZ_CHECK(items[i] == codepage::toUnicode(expected[i]));
    }

    // The list box holds the spans over the file's bytes.
    TStrings list;
    list.assignSpans(bytes, spans);
    FUZZ_CHECK(list.count() == expected.size());
    for (int i = 0; i < list.count(); ++i)
        FUZZ_CHECK(list.bytesAt(i) == expected[i]);
    FUZZ_CHECK(list.toList() == items);

    // The scan's word that each item is ended: the list made with it holds
    // the block one given the bare spans finds for itself.
    TStrings told;
    formats::assignMessages(told, bytes);
    TStrings found;
    found.assignSpans(bytes, spans, formats::kMessageEnd);
    FUZZ_CHECK(told.toList() == items);
    FUZZ_CHECK(told.blockEndingEachWith(formats::kMessageEnd) == found.blockEndingEachWith(formats::kMessageEnd));
    FUZZ_CHECK(found.blockEndingEachWith(formats::kMessageEnd).has_value() == eachEnded);

    // Joined from the bytes and from the strings: one file.
    const QByteArray joined = formats::joinMessages(list);
    FUZZ_CHECK(joined == wholedata::joinMessages(items));
    qsizetype length = 0;
    for (const QByteArray &item : expected)
        length += item.size() + 2;
    FUZZ_CHECK(joined.size() == length);

    // Split again: the same items.
    FUZZ_CHECK(wholedata::splitMessages(joined) == items);
    const QList<TStrings::Span> again = formats::messageSpans(joined);
    FUZZ_CHECK(again.size() == expected.size());
    for (qsizetype i = 0; i < again.size(); ++i)
        FUZZ_CHECK(QByteArrayView(joined).sliced(again[i].start, again[i].length) == expected[i]);

    if (allLinesEndInCrLf(bytes))
        FUZZ_CHECK(joined == bytes);
    return 0;
}
