#include "mainwindowfixture.h"

#include <QMenuBar>

// Run with QT_SCALE_FACTOR=2: every window keeps its layout in logical
// pixels and is drawn at twice the size.
class TestHiDpi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void twiceTheSize()
    {
        MainWindowFixture f;
        QVERIFY(f.create());
        QVERIFY(f.show());
        QCOMPARE(Form1->devicePixelRatio(), 2.0);
        QCOMPARE(Form1->centralWidget()->size(), QSize(370, 164));
        QCOMPARE(Form1->Edit1->geometry(), QRect(0, 0, 281, 21));
        const QPixmap shot = Form1->grab();
        QCOMPARE(shot.devicePixelRatio(), 2.0);
        QCOMPARE(shot.size(), QSize(740, 2 * (164 + Form1->menuBar()->height())));

        // The ball is drawn at twice its size, each picture pixel a clean
        // 2 x 2 block: no blur between the quarters.
        const QImage ball = Form1->Image1->grab().toImage();
        QCOMPARE(ball.size(), QSize(66, 66));
        for (int y = 8; y < 56; y += 2) {
            for (int x = 8; x < 56; x += 2) {
                const QRgb c = ball.pixel(x, y);
                QCOMPARE(ball.pixel(x + 1, y), c);
                QCOMPARE(ball.pixel(x, y + 1), c);
                QCOMPARE(ball.pixel(x + 1, y + 1), c);
            }
        }
    }
};

POCITKO_TEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
