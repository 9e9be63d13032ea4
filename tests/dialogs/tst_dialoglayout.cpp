/*
 * Compares four dialogs, as built and as shown from the main window's menu, with tables of
 * expected sizes, colours, fonts, texts, settings and tab stops. Rows give a dialog by number,
 * which dialog() turns into its form and command() into the menu action that opens it. What can be
 * read from a hidden form is read directly; sizes while open and focus are taken in a callback
 * that fromMenu() runs with the dialog showing, and are compared after it has closed. The tests
 * share one main window, so each has to leave the dialogs closed and unchanged for the next.
 */
#include "dialogtest.h"

#include <QFontInfo>
#include <QSet>

using namespace dialogtest;

namespace {

const QString kSans = QStringLiteral("Liberation Sans"); // for "MS Sans Serif"
// Stands in both the width and the height of a row's rectangle; controls() then expects the size
// hint instead of a fixed size, so text rows need no font-dependent numbers.
constexpr int kFits = -1;                                // sized to its text
// Makes controls() skip the font and text colour checks for that row.
constexpr int kNoFont = 0;                               // shows no text

const QColor kBlack(0, 0, 0), kWhite(255, 255, 255), kSilver(192, 192, 192), kRed(255, 0, 0),
    kLime(0, 255, 0), kYellow(255, 255, 0), kAqua(0, 255, 255), kFuchsia(255, 0, 255),
    kPurple(128, 0, 128), kOrange(255, 128, 0);

TForm *dialog(int n)
{
    // Rows must use 3 to 6: another number ends up at Form6 and would test the wrong dialog
    // without a message.
    switch (n) {
    case 3: return Form3;
    case 4: return Form4;
    case 5: return Form5;
    default: return Form6;
    }
}

// The main window's menu command that shows the dialog.
QAction *command(int n)
{
    // Has to pair the same numbers as dialog(), since the tests hand both results to fromMenu()
    // together.
    switch (n) {
    case 3: return Form1->Obmedzenie1;
    case 4: return Form1->Tlatko1;
    case 5: return Form1->A1;
    default: return Form1->Programe1;
    }
}

QString colourName(const QColor &c)
{
    // An invalid colour has the name "#000000" too, so without this case it would pass for black.
    return c.isValid() ? c.name() : QStringLiteral("none");
}

// The settings of a control that the layout tables give, as one line.
QString settingsOf(QWidget *w)
{
    // Parts are added in a fixed order and joined, so a row must list them in that order: a
    // default button with modal result 1 gives "default, result 1". A control of a kind with no
    // branch below gives an empty string.
    QStringList s;
    if (auto *b = qobject_cast<TButton *>(w)) {
        if (b->defaultButton())
            s << "default";
        if (b->cancelButton())
            s << "cancel";
        if (b->modalResult())
            s << QStringLiteral("result %1").arg(b->modalResult());
    } else if (auto *e = qobject_cast<TEdit *>(w)) {
        // 0 stands for no limit and adds nothing, which is why the row for TForm3's Edit1 has no
        // "max".
        if (e->maxLength())
            s << QStringLiteral("max %1").arg(e->maxLength());
        // A hint that is set but switched off is left out. The word "hint" also tells controls()
        // that a tool tip must exist.
        if (e->showHint())
            s << QStringLiteral("hint \"%1\"").arg(e->hint());
    } else if (auto *p = qobject_cast<TPanel *>(w)) {
        // A panel's colour is listed in every case, unlike a group box's, which counts when the
        // box fills its own background.
        s << QStringLiteral("colour %1").arg(p->color().name());
        if (p->frameStyle() == QFrame::NoFrame)
            s << "no bevel";
        if (p->alignment() == Qt::AlignCenter)
            s << "centred";
    } else if (auto *g = qobject_cast<TGroupBox *>(w)) {
        if (g->autoFillBackground())
            s << QStringLiteral("colour %1").arg(g->color().name());
    } else if (auto *i = qobject_cast<TImage *>(w)) {
        if (!i->pixmap().isNull())
            s << QStringLiteral("picture %1x%2").arg(i->pixmap().width()).arg(i->pixmap().height());
        // Both conditions matter to questionMarkPicture(): a centred or stretched picture would no
        // longer match the control pixel for pixel from (0, 0).
        if (i->alignment() == (Qt::AlignLeft | Qt::AlignTop) && !i->hasScaledContents())
            s << "unscaled at top left";
    }
    return s.join(u", ");
}

QString textOf(QWidget *w)
{
    // A group box keeps its caption as a title and has no "text" property. For the others a
    // missing property reads as an empty string, and an "&" stays in the text, as in "&O.K.".
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    return w->property("text").toString();
}

} // namespace

// Qt Test runs the slots in the order they are declared, so windows() opens each dialog first and
// tabOrder() reopens it later. A new test that moves a control, changes a choice or leaves a
// dialog open would upset those after it.
class TestDialogLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // No settings file is written before create(), so the dialogs start with first-run values.
        // The rows with "Bixel :) " in TForm4 and with RadioButton2 as TForm3's first stop rely on
        // that.
        fixture.reset(new MainWindowFixture);
        QVERIFY(fixture->create());
        QVERIFY(fixture->show());
    }
    void cleanupTestCase() { fixture.reset(); }

    // The designs' values again: catches a design file that did not load, or
    // a dialog that code gave another size, colour or border icons.
    void windows_data()
    {
        // The column names and types must match the QFETCH lines in windows(), and each row must
        // give its values in this order.
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QColor>("colour"); // invalid: the desktop's own
        QTest::newRow("TForm3") << 3 << "Obmedzenie" << QSize(214, 104) << QColor();
        QTest::newRow("TForm4") << 4 << QStringLiteral("Tlačítko") << QSize(168, 50) << QColor();
        QTest::newRow("TForm5") << 5 << "O mne." << QSize(227, 194) << kBlack;
        QTest::newRow("TForm6") << 6 << "O programe." << QSize(243, 194) << kBlack;
    }
    void windows()
    {
        QFETCH(int, dialog);
        QFETCH(QString, caption);
        QFETCH(QSize, client);
        QFETCH(QColor, colour);
        // The fetched number is a local variable named dialog and hides the function, hence the
        // leading colons.
        TForm *form = ::dialog(dialog);
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(form->clientSize(), client);
        // Without a colour of its own the form must follow the application's palette, so the row
        // holds under whatever colours the desktop has.
        QCOMPARE(form->palette().color(QPalette::Window),
                 colour.isValid() ? colour : QApplication::palette().color(QPalette::Window));
        // QFontInfo describes the font really found, not the one asked for, so a substitute fails
        // here; the machine needs Liberation Sans installed.
        const QFontInfo font(form->font());
        QCOMPARE(font.family(), kSans);
        QCOMPARE(font.pixelSize(), 11);
        QVERIFY(!form->font().bold());
        // A dialog with no border icons: no close, minimise or maximise box.
        const Qt::WindowFlags flags = form->windowFlags();
        // The mask cuts off the hint bits, leaving the window type to compare.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                           | Qt::WindowMaximizeButtonHint)));
        QVERIFY(!form->isVisible()); // hidden until a command shows it

        // Shown, the client area has its design size and cannot be resized.
        QRect area;
        // The values are carried out of the callback because a failing QCOMPARE inside it would
        // return from the callback alone, before Close() is reached.
        QSize size, minimum, maximum;
        fromMenu(command(dialog), form, [&] {
            area = form->centralWidget()->geometry();
            size = form->size();
            minimum = form->minimumSize();
            maximum = form->maximumSize();
            form->Close();
        });
        // An area starting at (0, 0) with the full client size shows that no menu bar, tool bar or
        // margin takes room from the controls.
        QCOMPARE(area, QRect(QPoint(0, 0), client));
        QCOMPARE(size, client);
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(minimum, client);
        QCOMPARE(maximum, client);
    }

    // The designs' values again: catches a control that code moved,
    // restyled or gave other settings, or one the design did not make.
    void controls_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QString>("style"); // "bold", "italic" or ""
        QTest::addColumn<QColor>("colour"); // invalid: the window's own
        QTest::addColumn<QString>("settings");

        // Names each row after its form and control, such as "TForm3 Edit1", because names like
        // Edit1 and Button1 occur in more than one dialog.
        auto row = [](int d, const char *name, const char *kind, const char *parent, QRect bounds, QString text,
                      int px, const char *style, QColor colour, QString settings) {
            QTest::addRow("TForm%d %s", d, name) << d << QString(name) << QString(kind) << QString(parent) << bounds
                                                << text << px << QString(style) << colour << settings;
        };
        const QColor own;
        auto at = [](int x, int y) { return QRect(x, y, kFits, kFits); };

        // Length limit.
        row(3, "RadioGroup1", "TRadioGroup", "client", {8, 0, 137, 97}, "Obmedzenie", 19, "bold", kBlack, "");
        // The choices are children of the client area, not of RadioGroup1, so their positions
        // count from the client's corner although they lie within the group's frame.
        row(3, "RadioButton1", "TRadioButton", "client", {16, 24, 113, 17}, "160 znakov", 13, "", kBlack, "");
        row(3, "RadioButton2", "TRadioButton", "client", {16, 48, 121, 17}, "bez obmedzenia", 13, "", kBlack, "");
        // Narrower than the other two choices to leave room for the field beside it: it ends at 16
        // + 41 = 57, and Edit1 starts at 64.
        row(3, "RadioButton3", "TRadioButton", "client", {16, 72, 41, 17}, QStringLiteral("iné"), 13, "", kBlack, "");
        row(3, "Edit1", "TEdit", "client", {64, 70, 73, 21}, "350", 11, "", own, "");
        row(3, "Button1", "TButton", "client", {152, 8, 57, 33}, "OK", 11, "", own, "default, result 1");
        row(3, "Button2", "TButton", "client", {152, 48, 57, 33}, "Storno", 11, "", own, "cancel");

        // Button text (a first run: the default text).
        row(4, "Edit1", "TEdit", "client", {8, 0, 153, 21}, "Bixel :) ", 11, "", own,
            QStringLiteral("max 19, hint \"Text, ktorý má vypisovať farebné tlačítko.\""));
        row(4, "Button1", "TButton", "client", {8, 24, 73, 25}, "OK", 11, "", own, "default, result 1");
        row(4, "Button2", "TButton", "client", {88, 24, 73, 25}, "Storno", 11, "", own, "cancel");

        // About the author.
        row(5, "GroupBox1", "TGroupBox", "client", {8, 0, 209, 153}, "O autorovi", 19, "", kLime, "colour #000000");
        // Positions inside a group box count from the box: with GroupBox1 at (8, 0), this text
        // lies at (64, 24) in the client area.
        row(5, "StaticText1", "TStaticText", "GroupBox1", at(56, 24), "KEL Software", 16, "", kYellow, "");
        row(5, "StaticText2", "TStaticText", "GroupBox1", at(24, 40), "Autor programu", 19, "", kFuchsia, "");
        row(5, "StaticText3", "TStaticText", "GroupBox1", at(8, 112), "m.tel. +421 000 000 000", 13, "bold", kWhite,
            "");
        row(5, "StaticText5", "TStaticText", "GroupBox1", at(8, 128), "e-mail: bixel@example.com", 13, "bold",
            kSilver, "");
        row(5, "StaticText6", "TStaticText", "GroupBox1", at(168, 88), "(K)", 19, "", kPurple, "");
        // The blank at the end belongs to the text and is compared with it.
        row(5, "StaticText7", "TStaticText", "GroupBox1", at(40, 67), "alias ", 13, "", kLime, "");
        row(5, "StaticText8", "TStaticText", "GroupBox1", at(88, 64), QStringLiteral("Bixél"), 19, "", kRed, "");
        row(5, "Panel1", "TPanel", "client", {80, 160, 65, 25}, "&O.K.", 16, "bold", own,
            "colour #ff8000, no bevel, centred");

        // About the program.
        row(6, "GroupBox1", "TGroupBox", "client", {8, 0, 225, 153}, "O programe", 19, "", kLime, "colour #000000");
        // One pixel wider and higher than its picture, which leaves the last column and row free.
        row(6, "Image1", "TImage", "GroupBox1", {128, 72, 33, 33}, "", kNoFont, "", own,
            "picture 32x32, unscaled at top left");
        row(6, "StaticText1", "TStaticText", "GroupBox1", at(8, 32), QStringLiteral("Počítko"), 16, "", kYellow, "");
        row(6, "StaticText2", "TStaticText", "GroupBox1", at(64, 35), "-     offline SMS editor", 13, "bold", kWhite,
            "");
        row(6, "StaticText3", "TStaticText", "GroupBox1", at(8, 120), "Freeware", 16, "", kAqua, "");
        row(6, "StaticText4", "TStaticText", "GroupBox1", at(160, 120), "2003", 20, "italic", kFuchsia, "");
        row(6, "StaticText5", "TStaticText", "GroupBox1", at(8, 56), "verzia 7.1w", 16, "", kSilver, "");
        row(6, "Panel1", "TPanel", "client", {80, 160, 73, 25}, "&O.K.", 16, "bold", own,
            "colour #ff8000, no bevel, centred");
    }
    void controls()
    {
        QFETCH(int, dialog);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, parent);
        QFETCH(QRect, bounds);
        QFETCH(QString, text);
        QFETCH(int, pixels);
        QFETCH(QString, style);
        QFETCH(QColor, colour);
        QFETCH(QString, settings);

        TForm *form = ::dialog(dialog);
        // Searches all levels below the form, so texts inside a group box are found as well; names
        // must be unique within one dialog.
        auto *w = form->findChild<QWidget *>(name);
        QVERIFY(w);
        // Compares the exact class, so a control of a derived class fails too.
        QCOMPARE(w->metaObject()->className(), kind);
        QCOMPARE(w->parentWidget()->objectName(), parent);
        // pos() is relative to the parent, so it means something only once the parent has been
        // checked.
        QCOMPARE(w->pos(), bounds.topLeft());
        if (bounds.width() == kFits) {
            QCOMPARE(w->size(), w->sizeHint());
            // A control of no size would satisfy the line above if its hint were empty as well.
            QVERIFY(!w->size().isEmpty());
        } else {
            QCOMPARE(w->size(), bounds.size());
        }
        QCOMPARE(textOf(w), text);
        if (pixels != kNoFont) {
            const QFontInfo font(w->font());
            QCOMPARE(font.family(), kSans);
            QCOMPARE(font.pixelSize(), pixels);
            // An empty style demands neither bold nor italic; a row cannot ask for both.
            QCOMPARE(w->font().bold(), style == u"bold");
            QCOMPARE(w->font().italic(), style == u"italic");
            const QColor expected = colour.isValid() ? colour : form->palette().color(QPalette::WindowText);
            QCOMPARE(colourName(w->palette().color(QPalette::WindowText)), colourName(expected));
        }
        QCOMPARE(settingsOf(w), settings);
        // Only the one hint of the button-text field shows.
        QCOMPARE(w->toolTip().isEmpty(), !settings.contains(u"hint"));
    }

    // The order of the controls (the design's tab order, which is also the
    // order they lie in, the later on top), and the stops that Tab visits
    // from the first showing's focus on. Catches a control that code raised
    // or reordered, and a focus that does not start where it should.
    void tabOrder_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("stops");
        // Unchecked choices are no tab stops, so Tab goes from RadioButton2 straight to Edit1. The
        // list ends where it began, which proves the round is closed and leaves the focus where it
        // was.
        QTest::newRow("TForm3, bez obmedzenia checked")
            << 3
            << QStringList{"RadioGroup1", "RadioButton1", "RadioButton2", "RadioButton3", "Edit1", "Button1",
                           "Button2"}
            << QStringList{"RadioButton2", "Edit1", "Button1", "Button2", "RadioButton2"};
        QTest::newRow("TForm4") << 4 << QStringList{"Edit1", "Button1", "Button2"}
                                << QStringList{"Edit1", "Button1", "Button2", "Edit1"};
        QTest::newRow("TForm5")
            << 5
            << QStringList{"GroupBox1", "StaticText1", "StaticText2", "StaticText3", "StaticText5", "StaticText6",
                           "StaticText7", "StaticText8", "Panel1"}
            << QStringList{};
        QTest::newRow("TForm6")
            << 6
            << QStringList{"GroupBox1", "Image1", "StaticText1", "StaticText2", "StaticText3", "StaticText4",
                           "StaticText5", "Panel1"}
            << QStringList{};
    }
    void tabOrder()
    {
        QFETCH(int, dialog);
        QFETCH(QStringList, order);
        QFETCH(QStringList, stops);
        TForm *form = ::dialog(dialog);
        const QSet<QString> names(order.begin(), order.end());

        QStringList chain;
        // The focus chain is a ring through all the form's widgets, whether they accept focus or
        // not. The walk stops on coming back to the form, and the name filter drops widgets that
        // the row does not list.
        for (QWidget *w = form->nextInFocusChain(); w != form; w = w->nextInFocusChain()) {
            if (names.contains(w->objectName()))
                chain << w->objectName();
        }
        QCOMPARE(chain, order);
        QStringList stacking;
        // Children are listed from the bottom of the stack to the top, and raise() moves a widget
        // to the end. Each parent comes before its own children, so the texts of GroupBox1 stand
        // between it and Panel1.
        for (QWidget *w : form->centralWidget()->findChildren<QWidget *>()) {
            if (names.contains(w->objectName()))
                stacking << w->objectName();
        }
        QCOMPARE(stacking, order);

        QStringList seen;
        QWidget *first = nullptr;
        fromMenu(command(dialog), form, [&] {
            first = QApplication::focusWidget();
            if (first) {
                seen << first->objectName();
                // Starts at 1 because the first stop is the focus found on opening: five stops
                // take four presses of Tab. Each press goes to the control that has the focus at
                // that moment.
                for (int i = 1; i < stops.size(); ++i) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                    seen << QApplication::focusWidget()->objectName();
                }
            } else {
                // Nothing takes the focus, not even by Tab.
                QTest::keyClick(form, Qt::Key_Tab);
                // A control that took the focus would add its name and so fail against the empty
                // list of TForm5 and TForm6.
                if (QApplication::focusWidget())
                    seen << QApplication::focusWidget()->objectName();
            }
            form->Close();
        });
        QCOMPARE(seen, stops);
    }

    // The question mark: a white square of 32 x 32 pixels with a yellow
    // mark outlined in black, drawn at its own size, on the black box.
    void questionMarkPicture()
    {
        // grab() paints the control without showing the dialog. The expected 33 x 33 holds at a
        // device pixel ratio of 1.
        const QImage drawn = Form6->Image1->grab().toImage();
        QCOMPARE(drawn.size(), QSize(33, 33));
        const QImage picture = Form6->Image1->pixmap().toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // A see-through pixel would blend with the black box when drawn and spoil the
                // comparison with the control below.
                QCOMPARE(qAlpha(picture.pixel(x, y)), 255); // opaque throughout
                colours.insert(picture.pixel(x, y));
                QCOMPARE(drawn.pixel(x, y), picture.pixel(x, y));
            }
        }
        // Leaves room for two shades besides white, yellow and black; smoothing or lossy
        // compression would bring in many more.
        QVERIFY(colours.size() <= 5);
        QVERIFY(colours.contains(kWhite.rgb()));
        QVERIFY(colours.contains(kYellow.rgb()));
        QVERIFY(colours.contains(kBlack.rgb()));
        QCOMPARE(picture.pixelColor(0, 0), kWhite);
        // The control's last row and column show the box beneath.
        QCOMPARE(drawn.pixelColor(32, 32), kBlack);
        // The picture covers columns 0 to 31, so column 32 is the first one outside it, even in
        // the top row.
        QCOMPARE(drawn.pixelColor(32, 0), kBlack);
    }

private:
    // Owns the main window for the whole run, from initTestCase() to cleanupTestCase(); the tests
    // use the forms only between the two.
    std::unique_ptr<MainWindowFixture> fixture;
};

POCITKO_TEST_MAIN(TestDialogLayout)
#include "tst_dialoglayout.moc"
