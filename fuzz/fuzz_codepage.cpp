// The code page: every byte string becomes text and comes back unchanged;
// any UTF-16 text (the input's bytes taken in pairs) converts to one byte
// per character, each character outside the code page to "?" and never to
// 0x1A; and what a one-line field keeps of a text converts without loss
// and holds no zero, CR or LF.

#include "check.h"

#include "base/codepage.h"

#include <QList>
#include <QString>

namespace {

// The text as characters: a surrogate pair is one, a lone surrogate is one.
QList<char32_t> characters(QStringView text)
{
    QList<char32_t> out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out.append(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // Bytes to text and back.
    const QString decoded = codepage::toUnicode(bytes);
    FUZZ_CHECK(decoded.size() == bytes.size());
    FUZZ_CHECK(codepage::fromUnicode(decoded) == bytes);
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        // Single characters, no surrogates: the code page holds none.
        FUZZ_CHECK(!decoded[i].isSurrogate());
        char b = 0;
        FUZZ_CHECK(codepage::encode(decoded[i].unicode(), &b) && b == bytes[i]);
    }

    // Arbitrary text to bytes.
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(data[2 * i] | (data[2 * i + 1] << 8)));
    const QList<char32_t> chars = characters(text);
    const QByteArray encoded = codepage::fromUnicode(text);
    FUZZ_CHECK(encoded.size() == chars.size());
    FUZZ_CHECK(encoded.count('\x1a') == text.count(QChar(0x1a)));
    for (qsizetype i = 0; i < chars.size(); ++i) {
        char b = 0;
        if (codepage::encode(chars[i], &b)) {
            FUZZ_CHECK(encoded[i] == b);
            FUZZ_CHECK(codepage::toUnicode(QByteArrayView(&b, 1)) == QString(QChar(char16_t(chars[i]))));
        } else {
            FUZZ_CHECK(encoded[i] == '?');
        }
    }

    // What a one-line field keeps.
    const QString field = codepage::toFieldText(text);
    FUZZ_CHECK(!field.contains(u'\r') && !field.contains(u'\n'));
    FUZZ_CHECK(!field.contains(QChar(u'\0')));
    const QByteArray fieldBytes = codepage::fromUnicode(field);
    FUZZ_CHECK(fieldBytes.size() == field.size());
    FUZZ_CHECK(codepage::toUnicode(fieldBytes) == field);
    // And it is the text with each line break (CR LF, CR, LF) as one blank
    // and each character outside the code page, and each zero, as "?".
    QString expected;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        char b = 0;
        if (chars[i] == U'\r' || chars[i] == U'\n') {
            if (chars[i] == U'\r' && i + 1 < chars.size() && chars[i + 1] == U'\n')
                ++i;
            expected.append(u' ');
        } else if (chars[i] == U'\0') {
            expected.append(u'?');
        } else {
            expected.append(codepage::encode(chars[i], &b) ? QChar(char16_t(chars[i])) : QChar(u'?'));
        }
    }
    FUZZ_CHECK(field == expected);
    return 0;
}
