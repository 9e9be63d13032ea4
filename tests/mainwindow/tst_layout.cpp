/*
 * Checks the main window that start-up builds against a second copy of its design: geometry,
 * texts, fonts, colours, hints, cursors, pictures, window frame, menus and tab order. One fixture,
 * made in initTestCase(), serves the whole run, so whatever a test does to the window stays for
 * those after it. Qt Test runs the slots in the order of their declaration, and that order
 * matters. The table of controls is compared with the window as created; window() shows it later,
 * and tabOrder() comes last because it empties the field and switches buttons on and off.
 */
#include "mainwindowfixture.h"
#include "../common/files.h"

#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>

namespace {
// These are compared with what QFontInfo reports, the font really picked, so the tests need these
// families installed.
const QString kSans = QStringLiteral("Liberation Sans");
const QString kSerif = QStringLiteral("Liberation Serif");
const QString kTahoma = QStringLiteral("DejaVu Sans");
// No real width is negative, so the value can mark a row. It stands for the height too, but
// controls() looks at the width alone.
constexpr int kFits = -1; // sized to its text
} // namespace

class TestLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // One message, so the delete-all button is enabled as designed.
        fixture.reset(new MainWindowFixture);
        // The fixture has to exist first, as it holds the scratch folder, and the file has to be
        // there before create() runs the start-up.
        QVERIFY(writeData(QStringLiteral("sms.txt"), "one\r\n"));
        QVERIFY(fixture->create());
        QVERIFY(Form1);
    }
    // Destroying the fixture deletes the forms, so the windows end here and not with the test
    // object.
    void cleanupTestCase() { fixture.reset(); }

    // The design's values again: catches a design file that did not load
    // or a control that code moved, resized, restyled or left disabled.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QColor>("color"); // invalid: the platform's own
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("showHint");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<bool>("enabled");

        // A default QColor is invalid, which makes controls() skip the colour check for that row.
        const QColor black(0, 0, 0), none;
        const Qt::CursorShape hand = Qt::PointingHandCursor, arrow = Qt::ArrowCursor;
        // The values must be streamed in the order and with the exact types of the columns above,
        // hence the cursor shape as an int. The row's name is also the object name by which
        // controls() finds the widget.
        auto row = [](const char *name, QRect r, QString text, QString family, int px, bool bold, QColor c,
                      QString hint, bool showHint, Qt::CursorShape cursor, bool enabled) {
            QTest::newRow(name) << QString::fromLatin1(name) << r << text << family << px << bold << c << hint
                                << showHint << int(cursor) << enabled;
        };
        row("Image1", {0, 28, 33, 33}, "", kSans, 11, false, none, ":)", true, hand, true);
        row("Edit1", {0, 0, 281, 21}, "", kSans, 11, false, black, QStringLiteral("Tak píš!"), true, Qt::IBeamCursor, true);
        row("Button1", {288, 135, 81, 25}, "&Koniec", kSans, 11, false, none, "Pa paaaaa!", true, hand, true);
        row("Button2", {288, 27, 41, 25}, QStringLiteral("V&ymaž"), kSans, 11, false, none,
            QStringLiteral("Vymaže editovací riadok"), true, hand, true);
        row("Button3", {288, 88, 81, 22}, QStringLiteral("K&opíruj"), kSans, 11, false, none,
            QStringLiteral("Nakopíruje označený text"), true, hand, false);
        row("Button4", {328, 27, 41, 25}, QStringLiteral("&Vlož"), kSans, 11, false, none,
            QStringLiteral("Vloží nakopírovaný text"), true, hand, true);
        row("StaticText1", {314, 52, kFits, kFits}, "KEL", kSerif, 12, true, QColor(255, 255, 0), "", false,
            arrow, true);
        row("StaticText2", {168, 37, kFits, kFits}, "3.4.2003", kSerif, 15, true, black, "", false, arrow, true);
        row("StaticText3", {138, 36, kFits, kFits}, "( K )", kTahoma, 13, false, black, "", false, arrow, true);
        row("StaticText4", {296, 64, kFits, kFits}, " Software", kSerif, 16, true, QColor(0, 255, 0), "", false,
            arrow, true);
        row("Button5", {288, 0, 81, 25}, QStringLiteral("&Ulož + Kopíruj"), kSans, 11, false, none,
            QStringLiteral("Uloží správu dole, aj do súboru a nakopíruje ju"), true, hand, true);
        row("Button7", {288, 112, 41, 21}, QStringLiteral("Vy&maž"), kSans, 11, false, none,
            QStringLiteral("Vymaže označenú správu."), true, hand, false);
        // The empty text of the two panels holds for a window not yet shown: the fixture's start()
        // waits for "0" in Panel2 only after showing it.
        row("Panel1", {40, 32, 97, 25}, "", kSerif, 19, true, black, QStringLiteral("Ale ten čas letí ..."), true,
            arrow, true);
        row("Panel2", {232, 27, 49, 33}, "", kSans, 16, true, black, "", false, arrow, true);
        row("ListBox1", {0, 64, 281, 95}, "", kSans, 11, false, black, "", false, arrow, true);
        row("Button6", {328, 112, 41, 21}, QStringLiteral("Vše&tky"), kSans, 11, false, none,
            QStringLiteral("Vymaže všetky správy."), true, arrow, true);
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, bounds);
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        QFETCH(QColor, color);
        QFETCH(QString, hint);
        QFETCH(bool, showHint);
        QFETCH(int, cursor);
        QFETCH(bool, enabled);

        auto *w = Form1->findChild<QWidget *>(name);
        QVERIFY(w);
        // The position is relative to the parent, so the bounds mean something only for a direct
        // child of the central widget.
        QCOMPARE(w->parentWidget(), Form1->centralWidget());
        QCOMPARE(w->pos(), bounds.topLeft());
        // The size of such a control depends on the font, so it is held against its own size hint;
        // the width check rules out a hint that is empty.
        if (bounds.width() == kFits) {
            QCOMPARE(w->size(), w->sizeHint());
            QVERIFY(w->width() > 0);
        } else {
            QCOMPARE(w->size(), bounds.size());
        }
        // Read as a property because the controls are of different classes. One without a "text"
        // property gives an invalid variant, whose string is empty and so matches "".
        const QString shown = w->property("text").toString();
        QCOMPARE(shown, text);

        const QFontInfo info(w->font());
        QCOMPARE(info.family(), family);
        QCOMPARE(info.pixelSize(), pixels);
        QCOMPARE(w->font().bold(), bold);
        if (color.isValid())
            QCOMPARE(w->palette().color(QPalette::WindowText), color);

        // The tooltip is the hint exactly while the control's switch is on.
        QCOMPARE(w->toolTip(), showHint ? hint : QString());
        QCOMPARE(int(w->cursor().shape()), cursor);
        QCOMPARE(w->isEnabled(), enabled);
    }

    // Fields and lists draw their content with the Text role, while controls() compares
    // WindowText, so their colour needs a look of its own.
    void fieldTextIsBlack()
    {
        QCOMPARE(Form1->Edit1->palette().color(QPalette::Text), QColor(0, 0, 0));
        QCOMPARE(Form1->ListBox1->palette().color(QPalette::Text), QColor(0, 0, 0));
    }

    // The design's red window font colour reaches no control: the window
    // and what takes its colours from it keep the standard text colours.
    void windowFontColourShowsNowhere()
    {
        const QPalette standard = TApplication::standardPalette();
        const QList<QWidget *> widgets{Form1, Form1->menuBar(), Form1->ListBox2, Form1->Button5};
        for (QWidget *w : widgets) {
            QCOMPARE(w->palette().color(QPalette::WindowText), standard.color(QPalette::WindowText));
            QCOMPARE(w->palette().color(QPalette::Text), standard.color(QPalette::Text));
            QCOMPARE(w->palette().color(QPalette::ButtonText), standard.color(QPalette::ButtonText));
        }
    }

    void pictures()
    {
        const QPixmap ball = Form1->Image1->pixmap();
        QCOMPARE(ball.size(), QSize(32, 32));
        QVERIFY(ball.hasAlphaChannel()); // transparent corners
        // The control is 33 pixels each way and the picture 32, so the alignment decides that the
        // spare row and column lie at the right and the bottom.
        QCOMPARE(Form1->Image1->alignment(), Qt::AlignLeft | Qt::AlignTop);
        const QImage image = ball.toImage();
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        // One point is taken in each quarter, the middle being at 16: (12, 19) is left of it and
        // below it. rgb() drops the alpha, so only the colours are compared.
        QCOMPARE(image.pixelColor(8, 8).rgb(), QColor(0, 255, 0).rgb());    // green top left
        QCOMPARE(image.pixelColor(24, 24).rgb(), QColor(255, 255, 0).rgb()); // yellow bottom right
        QCOMPARE(image.pixelColor(12, 19).rgb(), QColor(0, 0, 255).rgb());   // blue bottom left
        QCOMPARE(image.pixelColor(18, 12).rgb(), QColor(255, 0, 0).rgb());   // red top right
        QVERIFY(!Form1->windowIcon().isNull());
        // value(0) gives an invalid size for an empty list, so an icon without sizes fails the
        // comparison instead of reading past the end.
        QCOMPARE(Form1->windowIcon().availableSizes().value(0), QSize(32, 32));
    }

    void listRowsAndTheHiddenShadowList()
    {
        // isHidden() tells an explicitly hidden widget even while the window is not shown;
        // isVisible() would be false for every control then.
        QVERIFY(Form1->ListBox2->isHidden());
        // The list's rows are 13 pixels high.
        QCOMPARE(Form1->ListBox1->visualRect(Form1->ListBox1->model()->index(0, 0)).height(), 13);
    }

    void window()
    {
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Počítko 7.1w (SMS)"));
        QCOMPARE(Form1->windowIconText(), QStringLiteral("Počítko"));
        QVERIFY(Form1->toolTip().isEmpty()); // its own hint is never shown
        const Qt::WindowFlags flags = Form1->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

        // Sizes and focus are settled only in a shown, active window, so show() comes before the
        // checks below.
        QVERIFY(fixture->show());
        QCOMPARE(Form1->centralWidget()->size(), QSize(370, 164));
        QCOMPARE(Form1->centralWidget()->y(), Form1->menuBar()->height());
        // Equal limits mean that the user cannot resize the window.
        QCOMPARE(Form1->minimumSize(), Form1->maximumSize());
        // The menu bar's height follows the desktop's font, so it is read from the bar and added
        // to the fixed 164.
        QCOMPARE(Form1->size(), QSize(370, 164 + Form1->menuBar()->height()));
        QCOMPARE(QApplication::focusWidget(), Form1->Edit1);
        // The menu keeps the desktop's font, not the window's.
        QCOMPARE(QFontInfo(Form1->menuBar()->font()).family(), QFontInfo(QApplication::font(Form1->menuBar())).family());
        QCOMPARE(Form1->menuBar()->font().pointSizeF(), QApplication::font(Form1->menuBar()).pointSizeF());
    }

    void menu()
    {
        QMenuBar *bar = Form1->menuBar();
        QCOMPARE(bar, Form1->MainMenu1);
        const QList<QAction *> top = bar->actions();
        QCOMPARE(top.size(), 2);
        QCOMPARE(top[0]->text(), QStringLiteral("Nastavenie"));
        QCOMPARE(top[1]->text(), QStringLiteral("O ..."));
        QCOMPARE(top[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        QCOMPARE(top[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        QCOMPARE(Form1->Nastavenie1->menuAction(), top[0]);
        QCOMPARE(Form1->O1->menuAction(), top[1]);

        // A separator would show up as an empty string, so the comparisons also catch one that was
        // added.
        auto texts = [](QMenu *m) {
            QStringList t;
            for (QAction *a : m->actions())
                t << a->text();
            return t;
        };
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        QCOMPARE(texts(Form1->Nastavenie1), (QStringList{"Obmedzenie", QStringLiteral("Tlačítko")}));
        QCOMPARE(texts(Form1->O1), (QStringList{"Autorovi", "Programe"}));
        for (QAction *a : {Form1->Obmedzenie1, Form1->Tlatko1, Form1->A1, Form1->Programe1})
            QVERIFY(a->shortcut().isEmpty());
    }

    // Catches a tab order that code changed, and a disabled control that
    // still takes the focus.
    void tabOrder_data()
    {
        QTest::addColumn<bool>("allEnabled");
        QTest::addColumn<QStringList>("order");
        // Each order starts with the control after Edit1 and ends with Edit1 itself, so the walk
        // has to come full circle.
        QTest::newRow("every control enabled")
            << true
            << QStringList{"Button5", "Button2", "Button4", "Button3", "Button1", "Button7", "ListBox1", "Button6",
                           "Edit1"};
        QTest::newRow("start-up with one message, empty field")
            << false << QStringList{"Button4", "Button1", "ListBox1", "Button6", "Edit1"};
    }
    void tabOrder()
    {
        QFETCH(bool, allEnabled);
        QFETCH(QStringList, order);
        QVERIFY(fixture->show());
        // Emptied before the buttons are switched on, so that a reaction to the change cannot undo
        // that.
        Form1->Edit1->clear();
        if (allEnabled) {
            for (TButton *b : Form1->findChildren<TButton *>())
                b->setEnabled(true);
        } else {
            // Called directly because clearing a field that is already empty, as after the first
            // row, signals no change. Button5 and Button2 are missing from this row's order but
            // are not disabled here, so the row relies on this call for them.
            Form1->Edit1Change(nullptr);
            Form1->Button3->setEnabled(false);
            Form1->Button7->setEnabled(false);
            Form1->Button6->setEnabled(true);
        }
        Form1->Edit1->setFocus();
        // The walk counts from Edit1, so it waits until the focus has really arrived there.
        QTRY_COMPARE(QApplication::focusWidget(), Form1->Edit1);
        QStringList seen;
        for (int i = 0; i < order.size(); ++i) {
            // Each key goes to the widget that has the focus now, as a user's would; sending all
            // of them to Edit1 would not follow the chain.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(seen, order);
        // Backwards too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        // The walk ended on Edit1, the last entry, so one step back is the entry before it: index
        // 7 of 9 or index 3 of 5, Button6 both times.
        QCOMPARE(QApplication::focusWidget()->objectName(), order.at(order.size() - 2));
    }

private:
    // A pointer, so that the scratch folder and the windows are made in initTestCase(), where a
    // failure can be reported, and not along with the test object.
    std::unique_ptr<MainWindowFixture> fixture;
};

POCITKO_TEST_MAIN(TestLayout)
#include "tst_layout.moc"
