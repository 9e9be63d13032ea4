// The frame that a window draws itself where no one else frames it
// (toolkit/ownframe.h), on the offscreen platform, told to draw it.

#include "../common/testmain.h"
#include "toolkit/ownframe.h"
#include "toolkit/tform.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <memory>

Q_DECLARE_METATYPE(QList<OwnFrame::Box>)

namespace {

using Box = OwnFrame::Box;

// A window of the design's kind: a client area of its own size, a caption
// and border icons.
std::unique_ptr<TForm> makeForm(const QString &icons, const QString &caption, const QSize &client)
{
    auto form = std::make_unique<TForm>();
    form->setCentralWidget(new QWidget);
    form->setClientWidth(client.width());
    form->setClientHeight(client.height());
    form->setBorderIcons(icons);
    form->setCaption(caption);
    return form;
}

// Whether any pixel of the rectangle differs from the colour given.
bool drawnIn(const QImage &image, const QRect &rect, QRgb background)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (image.pixel(x, y) != background)
                return true;
        }
    }
    return false;
}

} // namespace

class TestOwnFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { OwnFrame::setWantedForTests(true); }

    void framesTheWindow_data();
    void framesTheWindow();
    void boxes_data();
    void boxes();
    void pressedOffTheBoxDoesNothing();
    void captionShowsTheKeyboard();
    void noFrameWhereNotWanted();
};

void TestOwnFrame::framesTheWindow_data()
{
    QTest::addColumn<QString>("icons");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QList<Box>>("boxes");

    const QList<Box> none;
    QTest::newRow("limit dialog") << QString() << QStringLiteral("Obmedzenie") << QSize(214, 104) << none;
    QTest::newRow("button-text dialog") << QString() << QStringLiteral("Tlačítko") << QSize(168, 50) << none;
    QTest::newRow("delete confirmation") << QString() << QStringLiteral("Vymazať?") << QSize(150, 56) << none;
    QTest::newRow("about the program") << QString() << QStringLiteral("O programe.") << QSize(243, 194) << none;
    QTest::newRow("main window") << QStringLiteral("biSystemMenu,biMinimize")
                                 << QStringLiteral("Počítko 7.1w (SMS): 32766") << QSize(370, 160)
                                 << QList<Box>{Box::Minimize, Box::Close};
    QTest::newRow("every box") << QStringLiteral("biSystemMenu,biMinimize,biMaximize") << QStringLiteral("Okno")
                               << QSize(200, 80) << QList<Box>{Box::Minimize, Box::Maximize, Box::Close};
    QTest::newRow("close box alone") << QStringLiteral("biSystemMenu") << QStringLiteral("Okno") << QSize(200, 80)
                                     << QList<Box>{Box::Close};
}

// The frame offers the design's boxes and no others, keeps the client area
// at the design's size inside it, and shows the whole caption, clear of the
// boxes; a window without boxes has its caption in the middle and nothing
// else in its caption bar.
void TestOwnFrame::framesTheWindow()
{
    QFETCH(QString, icons);
    QFETCH(QString, caption);
    QFETCH(QSize, client);
    QFETCH(QList<Box>, boxes);

    const auto form = makeForm(icons, caption, client);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const OwnFrame *frame = form->ownFrame();
    QVERIFY(frame);
    QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(frame->boxes(), boxes);

    const QMargins margins = frame->margins();
    QCOMPARE(form->centralWidget()->geometry(), QRect(QPoint(margins.left(), margins.top()), client));
    QCOMPARE(form->size(), client.grownBy(margins));

    const QRect bar = frame->captionBar();
    const QRect text = frame->captionRect();
    QVERIFY(bar.contains(text));
    QFont font = QApplication::font();
    QVERIFY2(text.width() >= QFontMetrics(font, form.get()).horizontalAdvance(caption),
             qPrintable(QStringLiteral("%1 pixels for the caption").arg(text.width())));
    for (Box box : boxes) {
        QVERIFY(bar.contains(frame->boxRect(box)));
        QVERIFY(!frame->boxRect(box).intersects(text));
    }

    const QImage picture = form->grab().toImage();
    // The bar's own colour, where nothing is drawn: just inside its border.
    const QRgb background = picture.pixel(margins.left(), 2);
    QVERIFY(drawnIn(picture, text, background));
    for (Box box : boxes)
        QVERIFY2(drawnIn(picture, frame->boxRect(box), background), "a box not drawn");
    if (boxes.isEmpty()) {
        const int leftGap = text.left() - bar.left();
        const int rightGap = bar.right() - text.right();
        QVERIFY2(qAbs(leftGap - rightGap) <= 1, qPrintable(QStringLiteral("%1 and %2").arg(leftGap).arg(rightGap)));
        // A letter may stand out of its advance by a pixel or two (a "T").
        constexpr int kOverhang = 2;
        const QRect inside = bar.adjusted(margins.left(), 1, -margins.right(), -1);
        const int beforeText = text.left() - kOverhang - inside.left();
        const int afterText = inside.right() - text.right() - kOverhang;
        QVERIFY(!drawnIn(picture, QRect(inside.left(), inside.top(), beforeText, inside.height()), background));
        QVERIFY(!drawnIn(picture, QRect(text.right() + 1 + kOverhang, inside.top(), afterText, inside.height()),
                         background));
    }
}

void TestOwnFrame::boxes_data()
{
    QTest::addColumn<int>("box");
    QTest::newRow("minimise") << int(Box::Minimize);
    QTest::newRow("maximise") << int(Box::Maximize);
    QTest::newRow("close") << int(Box::Close);
}

// A click on a box does what the box says.
void TestOwnFrame::boxes()
{
    QFETCH(int, box);
    const auto form = makeForm(QStringLiteral("biSystemMenu,biMinimize,biMaximize"), QStringLiteral("Okno"),
                               QSize(200, 80));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTest::mouseClick(form.get(), Qt::LeftButton, Qt::NoModifier, form->ownFrame()->boxRect(Box(box)).center());
    switch (Box(box)) {
    case Box::Minimize:
        QTRY_VERIFY(form->windowState() & Qt::WindowMinimized);
        break;
    case Box::Maximize:
        QTRY_VERIFY(form->windowState() & Qt::WindowMaximized);
        break;
    case Box::Close:
        QTRY_VERIFY(!form->isVisible());
        break;
    }
}

// Pressed on a box and let go elsewhere, as on any platform, it does
// nothing.
void TestOwnFrame::pressedOffTheBoxDoesNothing()
{
    const auto form = makeForm(QStringLiteral("biSystemMenu,biMinimize"), QStringLiteral("Okno"), QSize(200, 80));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const OwnFrame *frame = form->ownFrame();
    QTest::mousePress(form.get(), Qt::LeftButton, Qt::NoModifier, frame->boxRect(Box::Close).center());
    QTest::mouseRelease(form.get(), Qt::LeftButton, Qt::NoModifier, frame->boxRect(Box::Minimize).center());
    QVERIFY(form->isVisible());
    QVERIFY(!(form->windowState() & Qt::WindowMinimized));
}

// The darkest pixel of the rectangle, as a grey level.
int darkest(const QImage &image, const QRect &rect)
{
    int level = 255;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            level = qMin(level, qGray(image.pixel(x, y)));
    }
    return level;
}

// The caption is drawn in the text colour while the window has the
// keyboard, and greyed while another window has it, a dialog shown over
// it included.
void TestOwnFrame::captionShowsTheKeyboard()
{
    const auto main = makeForm(QStringLiteral("biSystemMenu,biMinimize"), QStringLiteral("Hlavné"), QSize(200, 80));
    const auto dialog = makeForm(QString(), QStringLiteral("Dialóg"), QSize(120, 60));
    main->show();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    const QRect caption = main->ownFrame()->captionRect();
    const int text = qGray(QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText).rgb());
    const int greyed = qGray(QGuiApplication::palette().color(QPalette::Disabled, QPalette::WindowText).rgb());
    // Smoothed edges blend the letters into the bar, so the two are told
    // apart by the darkest pixel, halfway between the colours.
    const int between = (text + greyed) / 2;
    QVERIFY(darkest(main->grab().toImage(), caption) < between);

    dialog->show();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QTRY_VERIFY(darkest(main->grab().toImage(), caption) > between);
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    QTRY_VERIFY(darkest(main->grab().toImage(), caption) < between);
}

// Where someone else frames the window, it has no frame of its own: no
// margins around the client area.
void TestOwnFrame::noFrameWhereNotWanted()
{
    OwnFrame::setWantedForTests(false);
    const auto form = makeForm(QString(), QStringLiteral("Obmedzenie"), QSize(214, 104));
    OwnFrame::setWantedForTests(true);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(!form->ownFrame());
    QVERIFY(!(form->windowFlags() & Qt::FramelessWindowHint));
    QCOMPARE(form->size(), QSize(214, 104));
}

POCITKO_TEST_MAIN(TestOwnFrame)
#include "tst_ownframe.moc"
