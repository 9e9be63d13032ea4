/*
 * Table-driven checks that a QTime is written out as the given TimeFormat asks, that POSIX time
 * patterns are read into the right TimeFormat, and that the wait for the next clock tick ends just
 * past a full second. Qt Test runs each slot ending in _data first, then calls the slot of the
 * same name without that suffix once per row. The two share only the columns, fetched by name and
 * type, so a renamed or retyped column must change in both.
 */
#include "toolkit/timeformat.h"
#include "toolkit/ttimer.h"

#include <QTest>

// The tables hold TimeFormat values, and QTest finds a column's type through the meta-type system.
Q_DECLARE_METATYPE(TimeFormat)

namespace {
TimeFormat format(bool zero, bool twelve, const QString &sep = QStringLiteral(":"), bool first = false,
                  const QString &am = QStringLiteral("AM"), const QString &pm = QStringLiteral("PM"))
{
    TimeFormat f;
    f.leadingZero = zero;
    f.twelveHour = twelve;
    f.separator = sep;
    // A 24-hour format keeps the default designators and position, whatever the caller passed, so
    // expected values for 24-hour rows carry those defaults.
    if (twelve) {
        f.am = am;
        f.pm = pm;
        f.designatorFirst = first;
    }
    return f;
}
} // namespace

class TestTimeFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void compose_data()
    {
        QTest::addColumn<TimeFormat>("fmt");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        const TimeFormat h24 = format(false, false);
        // The 999 ms are cut off, not rounded up: the text stays at 07 seconds.
        QTest::newRow("24h morning") << h24 << QTime(9, 5, 7, 999) << "9:05:07";
        QTest::newRow("24h afternoon") << h24 << QTime(14, 5, 0) << "14:05:00";
        QTest::newRow("24h midnight") << h24 << QTime(0, 0, 1) << "0:00:01";
        QTest::newRow("24h leading zero") << format(true, false) << QTime(9, 5, 7) << "09:05:07";
        QTest::newRow("other separator") << format(false, false, ".") << QTime(9, 5, 7) << "9.05.07";
        const TimeFormat after = format(false, true);
        // Hour 0 is written as 12, and noon below keeps its 12, so only the designator tells them
        // apart.
        QTest::newRow("12h 0:07 is 12") << after << QTime(0, 7, 0) << "12:07:00 AM";
        QTest::newRow("12h 13:00 is 1") << after << QTime(13, 0, 0) << "1:00:00 PM";
        QTest::newRow("12h noon") << after << QTime(12, 0, 0) << "12:00:00 PM";
        QTest::newRow("12h 11 in the morning") << after << QTime(11, 59, 59) << "11:59:59 AM";
        QTest::newRow("designator first") << format(false, true, ":", true) << QTime(13, 0, 0) << "PM 1:00:00";
        QTest::newRow("12h leading zero") << format(true, true) << QTime(1, 2, 3) << "01:02:03 AM";
        QTest::newRow("regional designators") << format(false, true, ":", true, QStringLiteral("dop."),
                                                         QStringLiteral("odp."))
                                              << QTime(15, 30, 0) << QStringLiteral("odp. 3:30:00");
    }
    void compose()
    {
        QFETCH(TimeFormat, fmt);
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QCOMPARE(TimeToStr(time, fmt), text);
    }

    void posix_data()
    {
        QTest::addColumn<QString>("tfmt");
        QTest::addColumn<QString>("ampm");
        QTest::addColumn<TimeFormat>("expected");
        QTest::newRow("C") << "%H:%M:%S" << "%I:%M:%S %p" << format(true, false);
        QTest::newRow("%T") << "%T" << "" << format(true, false);
        QTest::newRow("no zero, dots") << "%k.%M.%S" << "" << format(false, false, ".");
        QTest::newRow("dash flag") << "%-H:%M:%S" << "" << format(false, false);
        // %r stands for the whole 12-hour time, so the details come from the second pattern.
        QTest::newRow("en_US %r") << "%r" << "%I:%M:%S %p" << format(true, true);
        QTest::newRow("designator first") << "%p %I:%M:%S" << "" << format(true, true, ":", true);
        // %l pads the hour with a blank, which counts as no leading zero.
        QTest::newRow("lower-case designator, blank hour") << "%l:%M:%S %P" << "" << format(false, true);
        QTest::newRow("24h with a stray designator") << "%H:%M:%S %p" << "" << format(true, false);
        // Each field with a word of its own (ja_JP, zh_CN, ko_KR): no one
        // separator, so the plain one.
        QTest::newRow("a word after each field") << "%H時%M分%S秒" << "" << format(true, false);
        // The texts between the fields differ, so neither is taken and the colon is expected.
        QTest::newRow("words and blanks") << "%H시 %M분 %S초" << "" << format(true, false);
        QTest::newRow("words, 12-hour") << "%r" << "%p %I时%M分%S秒" << format(true, true, ":", true);
        QTest::newRow("blank separator") << "%H %M %S" << "" << format(true, false, " ");
        // With no seconds field, the one separator present is still used.
        QTest::newRow("minutes last") << "%H.%M" << "" << format(true, false, ".");
    }
    void posix()
    {
        QFETCH(QString, tfmt);
        QFETCH(QString, ampm);
        QFETCH(TimeFormat, expected);
        const TimeFormat got = TimeFormat::fromPosix(tfmt, ampm, QStringLiteral("AM"), QStringLiteral("PM"));
        QCOMPARE(got.leadingZero, expected.leadingZero);
        QCOMPARE(got.twelveHour, expected.twelveHour);
        QCOMPARE(got.separator, expected.separator);
        QCOMPARE(got.designatorFirst, expected.designatorFirst);
        QCOMPARE(got.am, expected.am);
    }

    void tickJustAfterTheSecond_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("wait");
        // On the boundary the wait is a full second plus 1 ms, not 1 ms.
        QTest::newRow("at the change") << 0 << 1001;
        QTest::newRow("mid-second") << 500 << 501;
        QTest::newRow("just before") << 999 << 2;
    }
    void tickJustAfterTheSecond()
    {
        QFETCH(int, ms);
        QFETCH(int, wait);
        QCOMPARE(TTimer::msToNextSecond(ms), wait);
        // Whatever the start, the tick lands 1 ms into a second: 500 + 501 = 1001, and 1001 % 1000
        // = 1.
        QCOMPARE((ms + TTimer::msToNextSecond(ms)) % 1000, 1);
    }
};

// No application object is created, so a test added here can't rely on one.
QTEST_APPLESS_MAIN(TestTimeFormat)
#include "tst_timeformat.moc"
