// The PNG icons that are installed, one at each size of the icon themes:
// each the XPM drawing of its size, or of a smaller size with each of its
// pixels a sharp block of 2 x 2 up to 8 x 8, transparency included.

#include <QDir>
#include <QImage>
#include <QTest>

class TestIcons : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void blocks_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("picture"); // under resources/
        QTest::addColumn<int>("drawn"); // the picture's size
        QTest::newRow("16") << 16 << "icons/pocitko-16.xpm" << 16;
        QTest::newRow("22") << 22 << "icons/pocitko-22.xpm" << 22;
        QTest::newRow("24") << 24 << "icons/pocitko-24.xpm" << 24;
        QTest::newRow("32") << 32 << "pocitko.xpm" << 32;
        QTest::newRow("48") << 48 << "icons/pocitko-24.xpm" << 24;
        QTest::newRow("64") << 64 << "pocitko.xpm" << 32;
        QTest::newRow("128") << 128 << "pocitko.xpm" << 32;
        QTest::newRow("256") << 256 << "pocitko.xpm" << 32;
    }

    void blocks()
    {
        QFETCH(int, size);
        QFETCH(QString, picture);
        QFETCH(int, drawn);
        const QImage small =
            QImage(QStringLiteral(RESOURCES_DIR "/") + picture).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(small.size(), QSize(drawn, drawn));
        const QImage large =
            QImage(QStringLiteral(ICONS_DIR "/%1x%1/pocitko.png").arg(size)).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(large.size(), QSize(size, size));
        const int factor = size / drawn;
        QCOMPARE(factor * drawn, size);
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
        // A black outline all round: the border rows and columns hold no
        // yellow, so the mark is never cut off at an edge.
        for (int i = 0; i < drawn; ++i) {
            for (const QPoint p : {QPoint(i, 0), QPoint(i, drawn - 1), QPoint(0, i), QPoint(drawn - 1, i)}) {
                const QRgb edge = small.pixel(p);
                QVERIFY2(qAlpha(edge) == 0 || edge == qRgb(0, 0, 0),
                         qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
            }
        }
    }

    // Each size once, no other.
    void sizes()
    {
        const QStringList made = QDir(QStringLiteral(ICONS_DIR)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QCOMPARE(made, QStringList({QStringLiteral("128x128"), QStringLiteral("16x16"), QStringLiteral("22x22"),
                                    QStringLiteral("24x24"), QStringLiteral("256x256"), QStringLiteral("32x32"),
                                    QStringLiteral("48x48"), QStringLiteral("64x64")}));
    }
};

QTEST_GUILESS_MAIN(TestIcons)
#include "tst_icons.moc"
