#include "winsys/devicepixels.h"
#include "winsys/placement.h"
#include "winsys/windowmanagernotes.h"

#include <QGuiApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>

// A window's place where no window manager runs (the offscreen platform):
// the conversion between the window's pixels and the screen's, what is
// learnt of the window manager, the first showing centred, the place kept
// between showings, and the fixed size given back.
class TestPlacement : public QObject
{
    Q_OBJECT

    // A native window, the geometry the program keeps for it, and its
    // placement, with notes of its own, on the primary screen; `fixed`, when
    // valid, the window's fixed size.
    struct Placed
    {
        explicit Placed(const QSize &fixed = QSize())
        {
            if (fixed.isValid()) {
                window.setMinimumSize(fixed);
                window.setMaximumSize(fixed);
            }
            window.create();
        }
        QScreen *screen = QGuiApplication::primaryScreen();
        QWindow window;
        QRect geometry{0, 0, 370, 164};
        QList<QSize> resizes;
        WindowManagerNotes notes;
        FormPlacement placement{{[this] { return &window; }, [this] { return geometry; },
                                 [this](const QRect &rect) { geometry = rect; },
                                 [this](const QSize &size) {
                                     resizes.append(size);
                                     geometry.setSize(size);
                                 }},
                                notes};
    };

private Q_SLOTS:
    void fromScreen_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QPoint>("screen");
        QTest::addColumn<QPoint>("window");
        QTest::newRow("1") << 1.0 << QPoint(741, 3) << QPoint(741, 3);
        QTest::newRow("2, halves up") << 2.0 << QPoint(741, 3) << QPoint(371, 2);
        QTest::newRow("1.5") << 1.5 << QPoint(100, -100) << QPoint(67, -67);
        QTest::newRow("none counts as 1") << 0.0 << QPoint(5, 7) << QPoint(5, 7);
    }
    void fromScreen()
    {
        QFETCH(qreal, ratio);
        QFETCH(QPoint, screen);
        QFETCH(QPoint, window);
        const DevicePixels pixels(ratio);
        QCOMPARE(pixels.fromScreen(screen), window);
        QCOMPARE(pixels.fromScreen(QSize(screen.x(), screen.y())), QSize(window.x(), window.y()));
        QCOMPARE(pixels.fromScreen(QMargins(screen.x(), screen.y(), screen.y(), screen.x())),
                 QMargins(window.x(), window.y(), window.y(), window.x()));
    }

    void toScreen_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("screen");
        QTest::newRow("1") << 1.0 << QRect(3, 5, 370, 164) << QRect(3, 5, 370, 164);
        QTest::newRow("2") << 2.0 << QRect(3, 5, 370, 164) << QRect(6, 10, 740, 328);
        // The size scaled on its own, not the far corner: the same size at
        // every place.
        QTest::newRow("1.5") << 1.5 << QRect(3, 5, 371, 165) << QRect(5, 8, 557, 248);
        QTest::newRow("1.5 elsewhere") << 1.5 << QRect(4, 6, 371, 165) << QRect(6, 9, 557, 248);
    }
    void toScreen()
    {
        QFETCH(qreal, ratio);
        QFETCH(QRect, window);
        QFETCH(QRect, screen);
        QCOMPARE(DevicePixels(ratio).toScreen(window), screen);
    }

    void frameGuess_data()
    {
        QTest::addColumn<bool>("ownKnown");
        QTest::addColumn<bool>("otherKnown");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QMargins>("expected");
        QTest::addColumn<bool>("asked");
        const QMargins own(1, 20, 1, 1), other(2, 30, 2, 2), answer(3, 40, 3, 3);
        QTest::newRow("nothing known") << false << false << false << QMargins() << true;
        QTest::newRow("its own kind's first") << true << true << true << own << false;
        QTest::newRow("the answer before the other kind's") << false << true << true << answer << true;
        QTest::newRow("the other kind's without an answer") << false << true << false << other << true;
        QTest::newRow("the answer alone") << false << false << true << answer << true;
    }
    void frameGuess()
    {
        QFETCH(bool, ownKnown);
        QFETCH(bool, otherKnown);
        QFETCH(bool, answers);
        QFETCH(QMargins, expected);
        QFETCH(bool, asked);
        using Kind = WindowManagerNotes::Kind;
        for (const Kind kind : {Kind::Normal, Kind::Dialog}) {
            const Kind otherKind = kind == Kind::Normal ? Kind::Dialog : Kind::Normal;
            WindowManagerNotes notes;
            if (ownKnown)
                notes.noteFrame(kind, QMargins(1, 20, 1, 1));
            if (otherKnown)
                notes.noteFrame(otherKind, QMargins(2, 30, 2, 2));
            bool wasAsked = false;
            const QMargins guess = notes.frameGuess(kind, [&]() -> std::optional<QMargins> {
                wasAsked = true;
                return answers ? std::optional<QMargins>(QMargins(3, 40, 3, 3)) : std::nullopt;
            });
            QCOMPARE(guess, expected);
            QCOMPARE(wasAsked, asked);
        }
    }

    // Each kind's frame and the map reading are noted apart.
    void notesKeepEachApart()
    {
        using Kind = WindowManagerNotes::Kind;
        WindowManagerNotes notes;
        QCOMPARE(notes.mapReading(), WindowManagerNotes::MapReading::Unknown);
        notes.noteFrame(Kind::Dialog, QMargins(4, 24, 4, 4));
        QVERIFY(!notes.frame(Kind::Normal));
        QCOMPARE(notes.frame(Kind::Dialog), std::optional<QMargins>(QMargins(4, 24, 4, 4)));
        notes.noteMapReading(WindowManagerNotes::MapReading::Frame);
        QCOMPARE(notes.mapReading(), WindowManagerNotes::MapReading::Frame);
        QVERIFY(!WindowManagerNotes().frame(Kind::Dialog));
    }

    // Without a window manager, the first showing centres the client area
    // on the screen given.
    void firstShowingCentred()
    {
        Placed placed;
        QVERIFY(placed.screen);
        placed.placement.beforeShow(placed.screen);
        const QPoint off = placed.geometry.center() - placed.screen->geometry().center();
        QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1, qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
        QCOMPARE(placed.geometry.size(), QSize(370, 164));
    }

    // A later showing: where the window was left, unless the program moved
    // it meanwhile; a move the window system made while it was hidden is
    // undone.
    void laterShowing_data()
    {
        QTest::addColumn<bool>("programMoved");
        QTest::addColumn<bool>("windowSystemMoved");
        QTest::newRow("left alone") << false << false;
        QTest::newRow("moved by the program") << true << false;
        QTest::newRow("moved by the window system") << false << true;
    }
    void laterShowing()
    {
        QFETCH(bool, programMoved);
        QFETCH(bool, windowSystemMoved);
        Placed placed;
        QVERIFY(placed.screen);
        FormPlacement &placement = placed.placement;
        placement.beforeShow(placed.screen);
        const QRect left = placed.geometry;
        placement.beforeHide();
        const QPoint elsewhere = left.topLeft() + QPoint(17, 23);
        if (programMoved || windowSystemMoved)
            placed.geometry.moveTopLeft(elsewhere);
        if (windowSystemMoved) {
            QMoveEvent move(elsewhere, left.topLeft());
            placement.windowEvent(&move);
        }
        placement.beforeShow(placed.screen);
        QCOMPARE(placed.geometry.topLeft(), programMoved ? elsewhere : left.topLeft());
    }

    // A window of a fixed size resized from outside is given its size back
    // once; while the window system insists it is not asked again, and once
    // the size is right a later resize is answered again.
    void fixedSizeGivenBack()
    {
        const QSize fixed(370, 164);
        Placed placed(fixed);
        QVERIFY(placed.screen);
        FormPlacement &placement = placed.placement;
        placement.beforeShow(placed.screen);
        placed.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&placed.window));

        const auto resizedFromOutside = [&](const QSize &size) {
            placed.geometry.setSize(size);
            QResizeEvent resize(size, fixed);
            placement.windowEvent(&resize);
            QCoreApplication::processEvents();
        };
        resizedFromOutside(QSize(500, 300));
        QCOMPARE(placed.resizes, QList<QSize>{fixed});
        QCOMPARE(placed.geometry.size(), fixed);
        // The window system insists.
        resizedFromOutside(QSize(500, 300));
        QCOMPARE(placed.resizes.size(), 1);
        QCOMPARE(placed.geometry.size(), QSize(500, 300));
        // Its size again, then another resize: answered once more.
        resizedFromOutside(fixed);
        QCOMPARE(placed.resizes.size(), 1);
        resizedFromOutside(QSize(200, 100));
        QCOMPARE(placed.resizes, (QList<QSize>{fixed, fixed}));
        QCOMPARE(placed.geometry.size(), fixed);
    }
};

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
