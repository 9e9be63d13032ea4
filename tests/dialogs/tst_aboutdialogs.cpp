#include "dialogtest.h"

#include <QScreen>

using namespace dialogtest;

namespace {

const QColor kOrange(255, 128, 0);
const QColor kBlack(0, 0, 0);
// The desktop's window-text colour for these tests: not black, so that the
// design colour of the caption tells from the black that a move sets.
const QColor kWindowText(0, 0, 128);

// What the two about dialogs have in common, reached by number.
struct About
{
    TForm *form;
    TPanel *panel;
    TGroupBox *box;
    TStaticText *label;
    TImage *picture; // the about-program dialog only
    QAction *command;
};

About about(int n)
{
    if (n == 5)
        return {Form5, Form5->Panel1, Form5->GroupBox1, Form5->StaticText1, nullptr, Form1->A1};
    return {Form6, Form6->Panel1, Form6->GroupBox1, Form6->StaticText1, Form6->Image1, Form1->Programe1};
}

// A named place of the dialog's client area.
QPoint place(const About &a, const QString &name)
{
    const QSize client = a.form->clientSize();
    if (name == u"panel")
        return a.panel->geometry().center();
    if (name == u"left strip")
        return {3, 80};
    if (name == u"right strip")
        return {client.width() - 4, 80};
    if (name == u"below, left of the panel")
        return {20, 175};
    if (name == u"below, right of the panel")
        return {client.width() - 20, client.height() - 2};
    if (name == u"group box")
        return a.box->mapTo(a.form->centralWidget(), QPoint(4, a.box->height() - 3));
    if (name == u"label")
        return a.label->mapTo(a.form->centralWidget(), a.label->rect().center());
    if (name == u"picture")
        return a.picture->mapTo(a.form->centralWidget(), a.picture->rect().center());
    qFatal("no place %s", qPrintable(name));
}

// Moves the pointer there. Straight to the dialog's window: QTest's widget
// overload moves the cursor, and the offscreen platform hands the move to
// the first window under it, which may be the main window beneath.
void moveTo(const About &a, const QString &name)
{
    QTest::mouseMove(a.form->windowHandle(), a.form->centralWidget()->mapTo(a.form, place(a, name)));
}

// Puts the pointer where a move changes nothing, over a label. Qt drops a
// move to where the pointer already is, and a test may start right where
// the one before it left the pointer.
void rest(const About &a)
{
    moveTo(a, QStringLiteral("label"));
}

// The panel's background and caption colours.
QString colours(const TPanel *panel)
{
    auto name = [](const QColor &c) {
        if (c == kOrange)
            return QStringLiteral("orange");
        if (c == kBlack)
            return QStringLiteral("black");
        if (c == kWindowText)
            return QStringLiteral("window text");
        return c.name();
    };
    return name(panel->color()) + u'/' + name(panel->palette().color(QPalette::WindowText));
}

// The caption's design colour is the window-text colour of the desktop.
const QString kDesign = QStringLiteral("orange/window text");

} // namespace

class TestAboutDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QPalette desktop = QApplication::palette();
        desktop.setColor(QPalette::WindowText, kWindowText);
        QApplication::setPalette(desktop);
    }

    void init()
    {
        fixture.reset(new MainWindowFixture);
        QVERIFY(fixture->create());
        QVERIFY(fixture->show());
    }
    void cleanup() { fixture.reset(); }

    void hover_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("after"); // panel / caption; "design" for the design colours

        for (int d : {5, 6}) {
            auto row = [d](const char *name, QStringList path, const char *after) {
                QTest::addRow("%s: %s", d == 5 ? "author" : "program", name) << d << path << QString(after);
            };
            row("first showing", {}, "design");
            row("onto the panel", {"panel"}, "black/orange");
            row("panel, then left strip", {"panel", "left strip"}, "orange/black");
            row("panel, then right strip", {"panel", "right strip"}, "orange/black");
            row("panel, then band below", {"panel", "below, left of the panel"}, "orange/black");
            row("panel, then right of it", {"panel", "below, right of the panel"}, "orange/black");
            row("panel, then up onto the group box", {"panel", "group box"}, "black/orange");
            row("panel, then a label", {"panel", "label"}, "black/orange");
            if (d == 6)
                row("panel, then the picture", {"panel", "picture"}, "black/orange");
            row("group box and label only", {"group box", "label"}, "design");
            row("bare window first", {"left strip"}, "orange/black");
            row("bare window, then group box", {"left strip", "group box"}, "orange/black");
            row("back onto the panel", {"panel", "left strip", "panel"}, "black/orange");
        }
    }
    void hover()
    {
        QFETCH(int, dialog);
        QFETCH(QStringList, path);
        QFETCH(QString, after);
        const About a = about(dialog);
        QString first, seen;
        fromMenu(a.command, a.form, [&] {
            first = colours(a.panel);
            rest(a);
            for (const QString &p : path)
                moveTo(a, p);
            seen = colours(a.panel);
            a.form->Close();
        });
        QCOMPARE(first, kDesign);
        QCOMPARE(seen, after == u"design" ? kDesign : after);
    }

    // A click on the panel ends the dialog with mrCancel; the panel keeps
    // its colours until the next move sets them, and each dialog has its own.
    void clickClosesAndTheColoursStay_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::newRow("about the author") << 5;
        QTest::newRow("about the program") << 6;
    }
    void clickClosesAndTheColoursStay()
    {
        QFETCH(int, dialog);
        const About a = about(dialog);
        const About other = about(dialog == 5 ? 6 : 5);
        const int result = showModal(a.form, [&] {
            rest(a);
            moveTo(a, QStringLiteral("panel"));
            QTest::mouseClick(a.panel, Qt::LeftButton);
        });
        QCOMPARE(result, int(mrCancel));
        QVERIFY(!a.form->isVisible());

        QString atStart, overBox, overBare;
        fromMenu(a.command, a.form, [&] {
            atStart = colours(a.panel);
            moveTo(a, QStringLiteral("group box"));
            overBox = colours(a.panel);
            moveTo(a, QStringLiteral("left strip"));
            overBare = colours(a.panel);
            moveTo(a, QStringLiteral("panel"));
            QTest::mouseClick(a.panel, Qt::LeftButton);
        });
        QCOMPARE(atStart, QStringLiteral("black/orange"));
        QCOMPARE(overBox, QStringLiteral("black/orange"));
        QCOMPARE(overBare, QStringLiteral("orange/black"));

        QString otherFirst;
        fromMenu(other.command, other.form, [&] {
            otherFirst = colours(other.panel);
            other.form->Close();
        });
        QCOMPARE(otherFirst, kDesign);
    }

    // No control takes the focus and there is no default or cancel button:
    // Enter, Escape, Space and the panel's letter leave the dialog open.
    void keysDoNothing_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (int d : {5, 6}) {
            const char *n = d == 5 ? "author" : "program";
            QTest::addRow("%s: Enter", n) << d << int(Qt::Key_Return) << int(Qt::NoModifier);
            QTest::addRow("%s: keypad Enter", n) << d << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
            QTest::addRow("%s: Escape", n) << d << int(Qt::Key_Escape) << int(Qt::NoModifier);
            QTest::addRow("%s: Space", n) << d << int(Qt::Key_Space) << int(Qt::NoModifier);
            QTest::addRow("%s: Alt+O", n) << d << int(Qt::Key_O) << int(Qt::AltModifier);
            QTest::addRow("%s: O", n) << d << int(Qt::Key_O) << int(Qt::NoModifier);
        }
    }
    void keysDoNothing()
    {
        QFETCH(int, dialog);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        const About a = about(dialog);
        bool open = false;
        QWidget *focus = a.form;
        const QString before = colours(a.panel);
        const int result = showModal(a.form, [&] {
            focus = QApplication::focusWidget();
            QTest::keyClick(a.form, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            // A key that closed the dialog would have set its result, or
            // queued what sets it: those events are handled here.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            open = a.form->isVisible() && a.form->isShownModally() && a.form->ModalResult() == mrNone;
            a.form->close(); // a close request of the window system
        });
        QCOMPARE(focus, nullptr);
        QVERIFY(open);
        QCOMPARE(result, int(mrCancel));
        QCOMPARE(colours(a.panel), before);
    }

    void keepsItsPlace_data() { clickClosesAndTheColoursStay_data(); }
    void keepsItsPlace()
    {
        QFETCH(int, dialog);
        const About a = about(dialog);
        QPoint offCentre(999, 999);
        fromMenu(a.command, a.form, [&] {
            offCentre = a.form->frameGeometry().center() - QGuiApplication::primaryScreen()->geometry().center();
            a.form->Close();
        });
        // Within the frame that the offscreen platform draws around it.
        QVERIFY(qAbs(offCentre.x()) <= 2 && qAbs(offCentre.y()) <= 2);
        a.form->move(10, 20);
        QPoint pos;
        fromMenu(a.command, a.form, [&] {
            pos = a.form->pos();
            a.form->Close();
        });
        QCOMPARE(pos, QPoint(10, 20));
        QTRY_COMPARE(QApplication::activeWindow(), Form1);
        QCOMPARE(QApplication::focusWidget(), Form1->Edit1);
    }

    // "&O.K." shows as "O.K." with the O underlined: it differs from a plain
    // "O.K." only in a line under the O.
    void captionUnderlinesTheO_data() { clickClosesAndTheColoursStay_data(); }
    void captionUnderlinesTheO()
    {
        QFETCH(int, dialog);
        const About a = about(dialog);
        QCOMPARE(a.panel->text(), QStringLiteral("&O.K."));
        TPanel plain;
        plain.setBevelLowered(false);
        plain.setFont(a.panel->font());
        plain.setPalette(a.panel->palette());
        plain.setColor(a.panel->color());
        plain.resize(a.panel->size());
        plain.setText(QStringLiteral("O.K."));
        const QImage marked = a.panel->grab().toImage();
        const QImage bare = plain.grab().toImage();
        QCOMPARE(marked.size(), bare.size());

        const QFontMetrics metrics(a.panel->font());
        const int textLeft = (a.panel->width() - metrics.horizontalAdvance(QStringLiteral("O.K."))) / 2;
        const int oRight = textLeft + metrics.horizontalAdvance(u'O');
        QRect differs;
        for (int y = 0; y < marked.height(); ++y) {
            for (int x = 0; x < marked.width(); ++x) {
                if (marked.pixel(x, y) != bare.pixel(x, y))
                    differs |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(!differs.isNull());
        QVERIFY2(differs.height() <= 2, qPrintable(QStringLiteral("rows %1..%2").arg(differs.top()).arg(differs.bottom())));
        QVERIFY(differs.top() > a.panel->height() / 2); // below the letters' middle
        QVERIFY2(differs.left() >= textLeft - 1 && differs.right() <= oRight + 1,
                 qPrintable(QStringLiteral("columns %1..%2, O at %3..%4")
                                .arg(differs.left()).arg(differs.right()).arg(textLeft).arg(oRight)));
        QVERIFY(differs.width() >= metrics.horizontalAdvance(u'O') / 2);
    }

private:
    std::unique_ptr<MainWindowFixture> fixture;
};

POCITKO_TEST_MAIN(TestAboutDialogs)
#include "tst_aboutdialogs.moc"
