#include "base/codepage.h"

#include <QTest>

class TestCodepage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyByteRoundTrips()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = codepage::toUnicode(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(codepage::fromUnicode(text), all);
        // 256 different characters: no two bytes share one.
        QSet<QChar> distinct(text.begin(), text.end());
        QCOMPARE(distinct.size(), 256);
    }

    void bytes_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("unicode");
        QTest::newRow("A") << 0x41 << 0x41;
        QTest::newRow("NUL") << 0x00 << 0x00;
        QTest::newRow("SUB") << 0x1A << 0x1A;
        QTest::newRow("euro") << 0x80 << 0x20AC;
        QTest::newRow("c caron") << 0xE8 << 0x010D;
        QTest::newRow("S caron") << 0x8A << 0x0160;
        QTest::newRow("z caron") << 0x9E << 0x017E;
        QTest::newRow("l caron") << 0xBE << 0x013E;
        QTest::newRow("o circumflex") << 0xF4 << 0x00F4;
        QTest::newRow("dot above") << 0xFF << 0x02D9;
        QTest::newRow("nbsp") << 0xA0 << 0x00A0;
        QTest::newRow("undefined 81") << 0x81 << 0x0081;
        QTest::newRow("undefined 83") << 0x83 << 0x0083;
        QTest::newRow("undefined 88") << 0x88 << 0x0088;
        QTest::newRow("undefined 90") << 0x90 << 0x0090;
        QTest::newRow("undefined 98") << 0x98 << 0x0098;
    }
    void bytes()
    {
        QFETCH(int, byte);
        QFETCH(int, unicode);
        const QByteArray one(1, char(byte));
        QCOMPARE(codepage::toUnicode(one), QString(QChar(unicode)));
        QCOMPARE(codepage::fromUnicode(QString(QChar(unicode))), one);
    }

    void outside_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("slovak") << QStringLiteral("Ahoj č") << QByteArray("Ahoj \xE8");
        QTest::newRow("emoji is one character") << QStringLiteral("a😀b") << QByteArray("a?b");
        QTest::newRow("chinese") << QStringLiteral("中文") << QByteArray("??");
        QTest::newRow("cyrillic") << QStringLiteral("жx") << QByteArray("?x");
        QTest::newRow("latin-1 not in 1250") << QStringLiteral("\u00E0") << QByteArray("?");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
    }
    void outside()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const QByteArray got = codepage::fromUnicode(text);
        QCOMPARE(got, bytes);
        QVERIFY(!got.contains('\x1A'));
    }

    void fieldText_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain") << QStringLiteral("Ahoj č") << QStringLiteral("Ahoj č");
        QTest::newRow("crlf is one blank") << QStringLiteral("a\r\nb") << QStringLiteral("a b");
        QTest::newRow("lf") << QStringLiteral("a\nb") << QStringLiteral("a b");
        QTest::newRow("cr") << QStringLiteral("a\rb") << QStringLiteral("a b");
        QTest::newRow("lf cr is two") << QStringLiteral("a\n\rb") << QStringLiteral("a  b");
        QTest::newRow("two crlf") << QStringLiteral("a\r\n\r\nb") << QStringLiteral("a  b");
        QTest::newRow("trailing lf") << QStringLiteral("Bixel\n") << QStringLiteral("Bixel ");
        QTest::newRow("emoji") << QStringLiteral("😀!") << QStringLiteral("?!");
        QTest::newRow("tab stays") << QStringLiteral("a\tb") << QStringLiteral("a\tb");
        QTest::newRow("empty") << QString() << QString();
        // A zero would end the message file's list at the next start.
        QTest::newRow("zero") << QString::fromUtf16(u"ab\0cd", 5) << QStringLiteral("ab?cd");
        QTest::newRow("zeros, one ? each") << QString::fromUtf16(u"\0\0x\0", 4) << QStringLiteral("??x?");
    }
    void fieldText()
    {
        QFETCH(QString, entered);
        QFETCH(QString, kept);
        const QString got = codepage::toFieldText(entered);
        QCOMPARE(got, kept);
        // What the field keeps converts to one byte per character.
        QCOMPARE(codepage::fromUnicode(got).size(), got.size());
    }
};

QTEST_APPLESS_MAIN(TestCodepage)
#include "tst_codepage.moc"
