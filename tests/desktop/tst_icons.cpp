// The large icons that are installed beside the 32 x 32 XPM: the same
// picture, each of its pixels a sharp block of 2 x 2 or 4 x 4, transparency
// included.

#include <QImage>
#include <QTest>

class TestIcons : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void blocks_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("64") << 64;
        QTest::newRow("128") << 128;
    }

    void blocks()
    {
        QFETCH(int, size);
        const QImage small = QImage(QStringLiteral(ICON_XPM)).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(small.size(), QSize(32, 32));
        const QImage large =
            QImage(QStringLiteral(ICONS_DIR "/%1x%1/pocitko.png").arg(size)).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(large.size(), QSize(size, size));
        const int factor = size / 32;
        int transparent = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb want = small.pixel(x / factor, y / factor);
                const QRgb got = large.pixel(x, y);
                if (qAlpha(want) == 0) {
                    QVERIFY2(qAlpha(got) == 0, qPrintable(QStringLiteral("%1,%2 is not transparent").arg(x).arg(y)));
                    ++transparent;
                } else {
                    QVERIFY2(got == want, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                }
            }
        }
        // The question mark stands on a transparent ground.
        QVERIFY(transparent > size * size / 4);
        QVERIFY(transparent < size * size);
    }
};

QTEST_GUILESS_MAIN(TestIcons)
#include "tst_icons.moc"
