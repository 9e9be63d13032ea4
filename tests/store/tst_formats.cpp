#include "../common/files.h"
#include "../common/wholedata.h"
#include "store/buttontext.h"
#include "store/formats.h"
#include "toolkit/tstrings.h"

#include <QtTest>

#include <climits>
#include <optional>

Q_DECLARE_METATYPE(std::optional<qint32>)

namespace {

QString fromLatin1(const char *s)
{
    return QString::fromLatin1(s);
}

// The piece sizes every incremental reader is fed in: the whole data and a
// few sizes that put the piece boundaries everywhere.
const int kPieceSizes[] = {0 /* whole */, 1, 2, 3, 7};

template <class Reader>
void feedInPieces(Reader &reader, const QByteArray &data, int piece)
{
    if (piece == 0) {
        reader.feed(data);
        return;
    }
    for (qsizetype at = 0; at < data.size(); at += piece)
        reader.feed(QByteArrayView(data).sliced(at, qMin<qsizetype>(piece, data.size() - at)));
}

} // namespace

class TestFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitMessages_data();
    void splitMessages();
    void splitLongerLines_data();
    void splitLongerLines();
    void spansTellWhetherEachIsEnded_data();
    void spansTellWhetherEachIsEnded();
    void joinMessages_data();
    void joinMessages();
    void messagesRoundTripEveryByte();
    void messageWithLineFeedComesBackAsTwo();
    void joinedListGivesItsBlock_data();
    void joinedListGivesItsBlock();

    void textModeRead_data();
    void textModeRead();
    void textModeReadInPieces();
    void textModeWrite_data();
    void textModeWrite();

    void limit_data();
    void limit();
    void limitStopsAsSoonAsKnown_data();
    void limitStopsAsSoonAsKnown();
    void formatLimit_data();
    void formatLimit();

    void buttonText_data();
    void buttonText();
    void buttonTextStopsAsSoonAsKnown();
    void buttonFieldText_data();
    void buttonFieldText();
};

// --- Message file -------------------------------------------------------------

void TestFormats::splitMessages_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("0 bytes") << QByteArray() << QStringList();
    QTest::newRow("a CRLF b CRLF") << bytes("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("a LF b, no final line end") << bytes("a\nb") << QStringList{"a", "b"};
    QTest::newRow("a CR b") << bytes("a\rb") << QStringList{"a", "b"};
    QTest::newRow("a CRLF CRLF b") << bytes("a\r\n\r\nb") << QStringList{"a", "", "b"};
    QTest::newRow("a LF CR b") << bytes("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("a CR CR b") << bytes("a\r\rb") << QStringList{"a", "", "b"};
    QTest::newRow("a LF LF b") << bytes("a\n\nb") << QStringList{"a", "", "b"};
    QTest::newRow("trailing lone CR") << bytes("a\r") << QStringList{"a"};
    QTest::newRow("only CRLF") << bytes("\r\n") << QStringList{""};
    QTest::newRow("only LF LF") << bytes("\n\n") << QStringList{"", ""};
    QTest::newRow("NUL ends the list") << bytes("ab\0cd\r\nef") << QStringList{"ab"};
    QTest::newRow("NUL at a line start") << bytes("a\r\n\0b\r\n") << QStringList{"a"};
    QTest::newRow("NUL first") << bytes("\0abc") << QStringList();
    QTest::newRow("NUL after CR") << bytes("a\r\0b") << QStringList{"a"};
    QTest::newRow("0x1A is a character")
        << bytes("a\x1a" "b\r\n\x1a") << QStringList{fromLatin1("a\x1a" "b"), fromLatin1("\x1a")};
    QTest::newRow("blanks and tabs kept") << bytes(" a\t \r\n") << QStringList{" a\t "};
    QTest::newRow("code-page letters")
        << bytes("\x8a\x9e\xe1\xf4\xe8") << QStringList{QString::fromUtf8("Šžáôč")};
    QTest::newRow("undefined code-page bytes")
        << bytes("\x81\x83\x88\x90\x98")
        << QStringList{QString(QChar(0x81)) + QChar(0x83) + QChar(0x88) + QChar(0x90) + QChar(0x98)};
}

void TestFormats::splitMessages()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, items);
    QCOMPARE(wholedata::splitMessages(data), items);
}

// Lines of every length from none to past two blocks of the wide scan,
// each ended in turn by CR LF, LF and CR, so that a line end falls on
// every place in a block and lines cross blocks; then the same with a zero
// byte cutting the file short at each place.
void TestFormats::splitLongerLines_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("items");
    static const char *const ends[] = {"\r\n", "\n", "\r"};
    QByteArray data;
    QStringList items;
    for (int length = 0; length <= 40; ++length) {
        QByteArray line;
        for (int i = 0; i < length; ++i)
            line += char('a' + (length + i) % 26);
        data += line + ends[length % 3];
        items << QString::fromLatin1(line);
    }
    QTest::newRow("lines of 0 to 40 characters") << data << items;
    data.chop(1); // the last line without its line end
    QTest::newRow("no line end at the end") << data << items;
    const QByteArray whole = data;
    for (qsizetype cut : {qsizetype(1), qsizetype(15), qsizetype(16), qsizetype(17), whole.size() / 2}) {
        QByteArray cutShort = whole;
        cutShort[cut] = '\0';
        QStringList kept = wholedata::splitMessages(whole.first(cut));
        QTest::addRow("zero byte at %lld", (long long)cut) << cutShort << kept;
    }
}

void TestFormats::splitLongerLines()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, items);
    QCOMPARE(wholedata::splitMessages(data), items);
    // The list made from the same bytes holds the same items.
    TStrings list;
    formats::assignMessages(list, data);
    QCOMPARE(list.toList(), items);
}

void TestFormats::spansTellWhetherEachIsEnded_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("eachEnded");

    QTest::newRow("0 bytes") << QByteArray() << true;
    QTest::newRow("a CRLF b CRLF") << bytes("a\r\nb\r\n") << true;
    QTest::newRow("CRLF CRLF") << bytes("\r\n\r\n") << true;
    QTest::newRow("no line end at the end") << bytes("a\r\nb") << false;
    QTest::newRow("a lone LF") << bytes("a\nb\r\n") << false;
    QTest::newRow("a lone CR") << bytes("a\rb\r\n") << false;
    QTest::newRow("LF CR") << bytes("a\n\r\n") << false;
    QTest::newRow("a trailing lone CR") << bytes("a\r\nb\r") << false;
    QTest::newRow("zero byte after a CRLF") << bytes("a\r\n\0b") << true;
    QTest::newRow("zero byte first") << bytes("\0a") << true;
    QTest::newRow("zero byte inside an item") << bytes("a\r\nb\0\r\n") << false;
    QTest::newRow("zero byte after a CR") << bytes("a\r\0\n") << false;
    QByteArray long16;
    for (int i = 0; i < 40; ++i)
        long16 += QByteArray(i, 'x') + "\r\n";
    QTest::newRow("lines across blocks") << long16 << true;
    QTest::newRow("lines across blocks, one LF") << QByteArray(long16).remove(long16.indexOf('\r', 300), 1) << false;
}

// The scan says whether the file is in the list's own form, which the list
// then takes without looking at every item's end again: the list made that
// way holds what one given the bare spans finds for itself.
void TestFormats::spansTellWhetherEachIsEnded()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, eachEnded);
    bool ended = !eachEnded;
    const QList<TStrings::Span> spans = formats::messageSpans(data, &ended);
    QCOMPARE(ended, eachEnded);

    TStrings told;
    formats::assignMessages(told, data);
    TStrings found;
    found.assignSpans(data, spans, formats::kMessageEnd);
    QCOMPARE(told.toList(), found.toList());
    QCOMPARE(told.blockEndingEachWith(formats::kMessageEnd), found.blockEndingEachWith(formats::kMessageEnd));
    QCOMPARE(told.blockEndingEachWith(formats::kMessageEnd).has_value(), eachEnded);
}

void TestFormats::joinMessages_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("empty list") << QStringList() << QByteArray();
    QTest::newRow("one empty item") << QStringList{""} << bytes("\r\n");
    QTest::newRow("a, b") << QStringList{"a", "b"} << bytes("a\r\nb\r\n");
    QTest::newRow("x and an empty item: 5 bytes") << QStringList{"x", ""} << bytes("x\r\n\r\n");
    QTest::newRow("LF inside an item written unchanged") << QStringList{"a\nb"} << bytes("a\nb\r\n");
    QTest::newRow("code-page letters")
        << QStringList{QString::fromUtf8("Šžáôč")} << bytes("\x8a\x9e\xe1\xf4\xe8\r\n");
    QTest::newRow("outside the code page")
        << QStringList{QString::fromUtf8("a\u4e00b"), QString::fromUtf8("\U0001F600")}
        << bytes("a?b\r\n?\r\n");
}

void TestFormats::joinMessages()
{
    QFETCH(QStringList, items);
    QFETCH(QByteArray, data);
    QCOMPARE(wholedata::joinMessages(items), data);
}

void TestFormats::messagesRoundTripEveryByte()
{
    // Every byte but zero, CR and LF, in lines that all end in CR LF, comes
    // back byte for byte.
    QByteArray data;
    int column = 0;
    for (int b = 1; b < 256; ++b) {
        if (b == '\r' || b == '\n')
            continue;
        data.append(char(b));
        if (++column % 17 == 0)
            data.append("\r\n");
    }
    data.append("\r\n\r\n"); // and an empty line
    const QStringList items = wholedata::splitMessages(data);
    QCOMPARE(items.size(), 253 / 17 + 2);
    QCOMPARE(wholedata::joinMessages(items), data);
}

void TestFormats::messageWithLineFeedComesBackAsTwo()
{
    const QByteArray data = wholedata::joinMessages({"one\ntwo"});
    QCOMPARE(wholedata::splitMessages(data), (QStringList{"one", "two"}));
    // and "a LF b" is saved back as "a CRLF b CRLF"
    QCOMPARE(wholedata::joinMessages(wholedata::splitMessages("a\nb")), bytes("a\r\nb\r\n"));
}

void TestFormats::joinedListGivesItsBlock_data()
{
    QTest::addColumn<QByteArray>("file");   // what the list is given as a message file
    QTest::addColumn<QStringList>("added"); // then added to it
    QTest::addColumn<QByteArray>("joined");
    QTest::addColumn<bool>("asItIs"); // the list's own block, no byte copied

    QTest::newRow("as loaded") << bytes("a\r\nb\r\n") << QStringList() << bytes("a\r\nb\r\n") << true;
    QTest::newRow("loaded, then added to")
        << bytes("a\r\nb\r\n") << QStringList{"new", ""} << bytes("a\r\nb\r\nnew\r\n\r\n") << true;
    QTest::newRow("an empty file, then added to") << QByteArray() << QStringList{"x"} << bytes("x\r\n") << true;
    QTest::newRow("a lone LF") << bytes("a\nb\r\n") << QStringList{"c"} << bytes("a\r\nb\r\nc\r\n") << false;
    QTest::newRow("no line end at the end") << bytes("a\r\nb") << QStringList() << bytes("a\r\nb\r\n") << false;
    // What follows the zero byte is not kept: the block is the items alone.
    QTest::newRow("cut at a zero byte") << bytes("a\r\n\0b\r\n") << QStringList() << bytes("a\r\n") << true;
    QTest::newRow("cut at a zero byte, then added to")
        << bytes("a\r\n\0b\r\n") << QStringList{"c"} << bytes("a\r\nc\r\n") << true;
    QTest::newRow("a zero byte first") << bytes("\0a\r\n") << QStringList{"c"} << bytes("c\r\n") << true;
    QTest::newRow("a zero byte after a lone LF") << bytes("a\r\nb\n\0c") << QStringList() << bytes("a\r\nb\r\n")
                                                << false;
}

// A list given a message file's bytes keeps them as its block, and the
// items added later in the same form: joined, it gives that block as it
// is. A list in any other form is joined item by item.
void TestFormats::joinedListGivesItsBlock()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, added);
    QFETCH(QByteArray, joined);
    QFETCH(bool, asItIs);

    TStrings list;
    formats::assignMessages(list, file);
    for (const QString &item : std::as_const(added))
        list.add(item);
    const QByteArray result = formats::joinMessages(list);
    QCOMPARE(result, joined);
    QCOMPARE(wholedata::joinMessages(list.toList()), joined);
    const std::optional<QByteArray> block = list.blockEndingEachWith(formats::kMessageEnd);
    QCOMPARE(block.has_value(), asItIs);
    if (asItIs && !result.isEmpty())
        QVERIFY(result.isSharedWith(*block));

    // The same items laid out with another end between them join the same.
    TStrings other;
    QList<TStrings::Span> spans;
    QByteArray semicolons;
    for (const QString &item : list.toList()) {
        spans.append(TStrings::Span{semicolons.size(), item.size()});
        semicolons += item.toLatin1() + ';';
    }
    other.assignSpans(semicolons, spans, ";");
    QVERIFY(other.blockEndingEachWith(";").has_value());
    QVERIFY(!other.blockEndingEachWith(formats::kMessageEnd).has_value());
    QCOMPARE(formats::joinMessages(other), joined);
}

// --- Text mode ----------------------------------------------------------------

void TestFormats::textModeRead_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ended");

    QTest::newRow("0 bytes") << QByteArray() << QByteArray() << false;
    QTest::newRow("CRLF becomes LF") << bytes("a\r\nb") << bytes("a\nb") << false;
    QTest::newRow("every CR dropped") << bytes("1\r6\r0\r") << bytes("160") << false;
    QTest::newRow("only CRs") << bytes("\r\r\r") << QByteArray() << false;
    QTest::newRow("LF CR") << bytes("a\n\rb") << bytes("a\nb") << false;
    QTest::newRow("0x1A ends the data") << bytes("ab\x1a" "cd") << bytes("ab") << true;
    QTest::newRow("0x1A first") << bytes("\x1a" "5") << QByteArray() << true;
    QTest::newRow("NUL is data") << bytes("a\0b") << bytes("a\0b") << false;
    QTest::newRow("high bytes are data") << bytes("\x81\xff") << bytes("\x81\xff") << false;
}

void TestFormats::textModeRead()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, data);
    QFETCH(bool, ended);

    bool end = false;
    QCOMPARE(formats::textModeRead(raw, &end), data);
    QCOMPARE(end, ended);
    QCOMPARE(formats::textModeRead(raw), data);
}

void TestFormats::textModeReadInPieces()
{
    // The flag set by one piece stays set; a later piece without 0x1A does
    // not clear it.
    bool end = false;
    QCOMPARE(formats::textModeRead("ab\r", &end), bytes("ab"));
    QVERIFY(!end);
    QCOMPARE(formats::textModeRead("\ncd\x1a", &end), bytes("\ncd"));
    QVERIFY(end);
    formats::textModeRead("ef", &end);
    QVERIFY(end);
}

void TestFormats::textModeWrite_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("raw");

    QTest::newRow("0 bytes") << QByteArray() << QByteArray();
    QTest::newRow("no LF") << bytes("Bixel :) ") << bytes("Bixel :) ");
    QTest::newRow("LF becomes CRLF") << bytes("a\nb") << bytes("a\r\nb");
    QTest::newRow("LF LF") << bytes("\n\n") << bytes("\r\n\r\n");
    QTest::newRow("CR unchanged") << bytes("a\rb") << bytes("a\rb");
    QTest::newRow("NUL and 0x1A unchanged") << bytes("\0\x1a") << bytes("\0\x1a");
}

void TestFormats::textModeWrite()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, raw);
    QCOMPARE(formats::textModeWrite(data), raw);
    // Read back in text mode, data without CR or 0x1A is what was written.
    if (!data.contains('\r') && !data.contains('\x1a'))
        QCOMPARE(formats::textModeRead(formats::textModeWrite(data)), data);
}

// --- Limit file ---------------------------------------------------------------

void TestFormats::limit_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<std::optional<qint32>>("value");

    const std::optional<qint32> none;
    QTest::newRow("160") << bytes("160") << std::optional<qint32>(160);
    QTest::newRow("two blanks, -5") << bytes("  -5") << std::optional<qint32>(-5);
    QTest::newRow("+7") << bytes("+7") << std::optional<qint32>(7);
    QTest::newRow("12abc") << bytes("12abc") << std::optional<qint32>(12);
    QTest::newRow("160 LF") << bytes("160\n") << std::optional<qint32>(160);
    QTest::newRow("all the blanks first")
        << bytes(" \t\n\v\f42") << std::optional<qint32>(42);
    QTest::newRow("leading zeros") << bytes("007") << std::optional<qint32>(7);
    QTest::newRow("0") << bytes("0") << std::optional<qint32>(0);
    QTest::newRow("-0") << bytes("-0") << std::optional<qint32>(0);
    QTest::newRow("12 34: the first number") << bytes("12 34") << std::optional<qint32>(12);
    QTest::newRow("abc") << bytes("abc") << none;
    QTest::newRow("blanks only") << bytes("     ") << none;
    QTest::newRow("empty") << QByteArray() << none;
    QTest::newRow("sign only") << bytes("-") << none;
    QTest::newRow("sign, blank, digit") << bytes("- 5") << none;
    QTest::newRow("two signs") << bytes("+-5") << none;
    QTest::newRow("NUL before the digits") << bytes("\0" "5") << none;
    QTest::newRow("CR is not a blank") << bytes("\r5") << none;
    QTest::newRow("largest") << bytes("2147483647") << std::optional<qint32>(INT_MAX);
    QTest::newRow("smallest") << bytes("-2147483648") << std::optional<qint32>(INT_MIN);
    QTest::newRow("one above") << bytes("2147483648") << std::optional<qint32>(INT_MAX);
    QTest::newRow("one below") << bytes("-2147483649") << std::optional<qint32>(INT_MIN);
    QTest::newRow("2^32 does not wrap") << bytes("4294967296") << std::optional<qint32>(INT_MAX);
    QTest::newRow("2^32+5 does not wrap") << bytes("-4294967301") << std::optional<qint32>(INT_MIN);
    QTest::newRow("20 nines") << bytes("99999999999999999999") << std::optional<qint32>(INT_MAX);
    QTest::newRow("-20 nines") << bytes("-99999999999999999999") << std::optional<qint32>(INT_MIN);
    QTest::newRow("largest after zeros")
        << bytes("0000000000002147483647x") << std::optional<qint32>(INT_MAX);
}

void TestFormats::limit()
{
    QFETCH(QByteArray, data);
    QFETCH(std::optional<qint32>, value);

    QCOMPARE(formats::parseLimit(data), value);
    for (const int piece : kPieceSizes) {
        formats::LimitReader reader;
        feedInPieces(reader, data, piece);
        QVERIFY2(reader.value() == value, qPrintable(QString("piece size %1").arg(piece)));
    }
}

void TestFormats::limitStopsAsSoonAsKnown_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("doneAfter"); // bytes fed when done() turns true; -1: never

    QTest::newRow("a digit may follow") << bytes("  123") << -1;
    QTest::newRow("blanks") << bytes("   ") << -1;
    QTest::newRow("sign") << bytes("-") << -1;
    QTest::newRow("byte after the digits") << bytes("123x456") << 4;
    QTest::newRow("not a number") << bytes(" x1") << 2;
    QTest::newRow("beyond the range") << bytes("21474836470000") << 11;
    QTest::newRow("at the bound, more may come") << bytes("2147483647") << -1;
    QTest::newRow("below the range") << bytes("-21474836480") << 12;
}

void TestFormats::limitStopsAsSoonAsKnown()
{
    QFETCH(QByteArray, data);
    QFETCH(int, doneAfter);

    formats::LimitReader reader;
    int fed = 0;
    while (fed < data.size() && !reader.done())
        reader.feed(data.mid(fed++, 1));
    QCOMPARE(reader.done() ? fed : -1, doneAfter);

    // A reader that is done ignores what follows.
    const auto value = reader.value();
    if (reader.done()) {
        reader.feed("999");
        QCOMPARE(reader.value(), value);
    }
}

void TestFormats::formatLimit_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("0") << 0 << bytes("0");
    QTest::newRow("-12") << -12 << bytes("-12");
    QTest::newRow("160") << 160 << bytes("160");
    QTest::newRow("32766") << 32766 << bytes("32766");
    QTest::newRow("largest") << INT_MAX << bytes("2147483647");
    QTest::newRow("smallest") << INT_MIN << bytes("-2147483648");
}

void TestFormats::formatLimit()
{
    QFETCH(qint32, value);
    QFETCH(QByteArray, data);
    QCOMPARE(formats::formatLimit(value), data);
    QCOMPARE(formats::parseLimit(formats::formatLimit(value)), std::optional<qint32>(value));
}

// --- Button-text file ---------------------------------------------------------

void TestFormats::buttonText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("text");

    const QByteArray nineteen = "abcdefghijklmnopqrs";

    QTest::newRow("5 letters") << bytes("Hallo") << bytes("Hallo");
    QTest::newRow("the default") << bytes("Bixel :) ") << bytes("Bixel :) ");
    QTest::newRow("25 characters: the first 19") << nineteen + "tuvwxy" << nineteen;
    QTest::newRow("ab LF cd: up to the LF") << bytes("ab\ncd") << bytes("ab\n");
    QTest::newRow("19 and LF: the 19") << nineteen + "\n" << nineteen;
    QTest::newRow("18 and LF: all 19") << nineteen.left(18) + "\nxyz" << nineteen.left(18) + "\n";
    QTest::newRow("LF first") << bytes("\nabc") << bytes("\n");
    QTest::newRow("0 bytes") << QByteArray() << QByteArray();
    QTest::newRow("NUL is a character") << bytes("a\0b") << bytes("a\0b");
    QTest::newRow("high bytes") << bytes("\x8a\x81\xff") << bytes("\x8a\x81\xff");
}

void TestFormats::buttonText()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, text);

    QCOMPARE(wholedata::parseButtonText(data), text);
    for (const int piece : kPieceSizes) {
        formats::ButtonTextReader reader;
        feedInPieces(reader, data, piece);
        QCOMPARE(reader.text(), text);
    }
}

void TestFormats::buttonTextStopsAsSoonAsKnown()
{
    formats::ButtonTextReader reader;
    reader.feed(QByteArray(18, 'x'));
    QVERIFY(!reader.done());
    reader.feed(QByteArray(1024 * 1024, 'y'));
    QVERIFY(reader.done());
    QCOMPARE(reader.text(), QByteArray(18, 'x') + 'y');

    formats::ButtonTextReader lineFeed;
    lineFeed.feed("ab\n");
    QVERIFY(lineFeed.done());
    lineFeed.feed("cd");
    QCOMPARE(lineFeed.text(), bytes("ab\n"));
}

void TestFormats::buttonFieldText_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << bytes("Ahoj") << fromLatin1("Ahoj");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("line feed as a blank") << bytes("a\nb") << fromLatin1("a b");
    QTest::newRow("CR LF as one blank") << bytes("a\r\nb") << fromLatin1("a b");
    QTest::newRow("code page") << bytes("\xe8" "aj") << QStringLiteral(u"\u010daj");
    QTest::newRow("full buffer") << QByteArray(19, 'z') << QString(19, u'z');
}

void TestFormats::buttonFieldText()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);

    ButtonText buffer = {};
    setButtonTextBytes(buffer, stored);
    QCOMPARE(::buttonFieldText(buffer), shown);
}

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
