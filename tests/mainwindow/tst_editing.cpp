/*
 * Drives the main window's message field, picture, buttons and clock panel by key and mouse events
 * or direct handler calls, then checks the field, the length displays, the clipboard and the saved
 * file. Tests set the module values obmedzenie and textik directly; the fixture zeroes them on
 * each creation, so nothing carries over from one test to the next. A new limit reaches the field
 * only with the next run of Edit1Change(), which a changed text or a direct call brings about. The
 * order of steps within a test matters, as the selection and the clipboard left by one step decide
 * what the next one does.
 */
#include "mainwindowfixture.h"
#include "../common/files.h"
#include "../common/typing.h"

#include <QClipboard>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>


using namespace form1;

namespace {

// One event of the left button at a point of the widget, as the window
// system delivers it.
void leftButton(QWidget *w, QEvent::Type type, QPoint at)
{
    // Qt's buttons() is the state after the event: a release no longer counts the left button,
    // while a press and a double-click do.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    // sendEvent() delivers before it returns, so the event may live on the stack and the caller
    // can check the result at once.
    QApplication::sendEvent(w, &event);
}

// Types the message and saves it with Enter: the field keeps it, wholly
// selected, and the clipboard holds it. The caller stops where this failed.
void typeAndSave(const QString &text)
{
    // Focus arrives some time after the window is activated, so this waits for it instead of
    // comparing once.
    QTRY_COMPARE(QApplication::focusWidget(), Form1->Edit1);
    QTest::keyClicks(Form1->Edit1, text);
    QTest::keyClick(Form1->Edit1, Qt::Key_Return);
    // The selection is what the paste tests build on: the next paste replaces it.
    QCOMPARE(Form1->Edit1->selectedText(), text);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

} // namespace

class TestEditing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row. The first length display comes after the showing;
    // waiting for its "0" keeps it from arriving in the middle of a test.
    void init()
    {
        fixture.reset(new MainWindowFixture);
        QVERIFY(fixture->create());
        QVERIFY(fixture->show());
        QTRY_COMPARE(Form1->Panel2->text(), QStringLiteral("0"));
    }
    // Deletes the windows and nulls their global pointers, so the next init() starts from none.
    void cleanup() { fixture.reset(); }

    void lengthDisplays_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        // Lengths are in characters, not bytes: "č" takes two bytes in UTF-8 but counts 1, so
        // "Ahoj č" is 4 + 1 + 1 = 6.
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("one letter") << "a" << 1;
        QTest::newRow("c caron counts one") << QStringLiteral("č") << 1;
        QTest::newRow("Ahoj č") << QStringLiteral("Ahoj č") << 6;
        QTest::newRow("160") << repeated('x', 160) << 160;
    }
    void lengthDisplays()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        // The field signals only a real change. Without this other text first, the "empty" row
        // would set an empty field to empty and no display would be refreshed by the test.
        Form1->Edit1->setText(QStringLiteral("something else"));
        Form1->Edit1->setText(text);
        const QString n = QString::number(length);
        QCOMPARE(Form1->Panel2->text(), n);
        // The window title carries the program's name before the number; the application title and
        // the icon text are the bare number.
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Počítko 7.1w (SMS): ") + n);
        QCOMPARE(Application->title(), n);
        QCOMPARE(Form1->windowIconText(), n);
        const bool any = length > 0;
        QCOMPARE(Form1->Button5->isEnabled(), any);
        QCOMPARE(Form1->Button2->isEnabled(), any);
        // An empty field takes the tooltips away along with the buttons; hint() itself keeps the
        // text to be put back.
        QCOMPARE(Form1->Button5->toolTip(), any ? Form1->Button5->hint() : QString());
        QCOMPARE(Form1->Button2->toolTip(), any ? Form1->Button2->hint() : QString());
    }

    void typingAndDeletingBackToEmpty()
    {
        QSignalSpy changes(Form1->Edit1, &QLineEdit::textChanged);
        QTest::keyClick(Form1->Edit1, Qt::Key_A);
        // One key must give exactly one change; a handler that rewrote the text would raise the
        // count.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Počítko 7.1w (SMS): 1"));
        QVERIFY(Form1->Button5->isEnabled());
        QTest::keyClick(Form1->Edit1, Qt::Key_Backspace);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(Form1->Panel2->text(), QStringLiteral("0"));
        QCOMPARE(Application->title(), QStringLiteral("0"));
        QVERIFY(!Form1->Button5->isEnabled());
        QVERIFY(!Form1->Button2->isEnabled());
        QVERIFY(!Form1->Button5->showHint());
    }

    void limitOf160()
    {
        obmedzenie = 160;
        // Setting the module value alone does not touch the field; this call carries it into
        // maxLength.
        Form1->Edit1Change(nullptr);
        QCOMPARE(Form1->Edit1->maxLength(), 160);
        Form1->Edit1->setText(repeated('a', 159));
        // The cursor stands at the end with nothing selected, so of "xyz" only the "x" fits: 159 +
        // 1 = 160.
        Form1->Edit1->end(false);
        QTest::keyClicks(Form1->Edit1, "xyz");
        QCOMPARE(Form1->Panel2->text(), QStringLiteral("160"));
        QCOMPARE(Application->title(), QStringLiteral("160"));
    }

    void pictureOnALongMessage()
    {
        // 155 characters under the limit 160: the picture gives 164.
        obmedzenie = 160;
        // Nine characters with the trailing space, so 9 + 155 = 164: the picture may pass the
        // limit that holds for typing.
        setButtonText(textik, "Bixel :) ");
        Form1->Edit1->setText(repeated('a', 155));
        Form1->Image1Click(nullptr);
        // The button text goes in front of the message, although setText() left the cursor at the
        // end.
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("Bixel :) ") + repeated('a', 155));
        QCOMPARE(Form1->Panel2->text(), QStringLiteral("164"));
        Form1->Edit1->end(false);
        // At 164 the field is over its limit and takes no further key.
        QTest::keyClick(Form1->Edit1, Qt::Key_B);
        QCOMPARE(Form1->Edit1->text().size(), 164);
        // Five deletions give 159, one below the limit, so the next key fits again and makes 160.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(Form1->Edit1, Qt::Key_Backspace);
        QCOMPARE(Form1->Panel2->text(), QStringLiteral("159"));
        QTest::keyClick(Form1->Edit1, Qt::Key_B);
        QCOMPARE(Form1->Panel2->text(), QStringLiteral("160"));
    }

    void pictureTwiceOnAnEmptyField()
    {
        setButtonText(textik, "Ahoj ");
        Form1->Image1Click(nullptr);
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("Ahoj "));
        // Text put in by the picture enables the buttons just as typed text does.
        QVERIFY(Form1->Button5->isEnabled());
        QVERIFY(Form1->Button2->isEnabled());
        Form1->Image1Click(nullptr);
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("Ahoj Ahoj "));
        QCOMPARE(Form1->Panel2->text(), QStringLiteral("10"));
    }

    void pictureWithAnEmptyButtonTextDoesNothing()
    {
        Form1->Edit1->setText(QStringLiteral("message"));
        // Characters 1 to 3 of "message" are "ess". Setting the same text again would give no
        // change signal but would drop the selection, so both are checked.
        Form1->Edit1->setSelection(1, 3);
        setButtonText(textik, "");
        QSignalSpy changes(Form1->Edit1, &QLineEdit::textChanged);
        Form1->Image1Click(nullptr);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(Form1->Edit1->selectedText(), QStringLiteral("ess"));
    }

    void pictureClickedWithTheMouse()
    {
        setButtonText(textik, "Bixel :) ");
        QTest::mouseClick(Form1->Image1, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("Bixel :) "));
        QCOMPARE(QApplication::focusWidget(), Form1->Edit1); // the picture takes no focus
    }

    void buttonTextEndingInALineFeed()
    {
        setButtonText(textik, "Hi\n");
        Form1->Edit1->setText(QStringLiteral("x"));
        Form1->Image1Click(nullptr);
        // The line feed shows as a space in the one-line field, so "Hi\n" before "x" reads "Hi x".
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("Hi x"));
    }

    void clearEmptiesAndFocuses()
    {
        Form1->Edit1->setText(QStringLiteral("text"));
        QTest::mouseClick(Form1->Button2, Qt::LeftButton);
        QCOMPARE(Form1->Edit1->text(), QString());
        QCOMPARE(Form1->Panel2->text(), QStringLiteral("0"));
        QVERIFY(!Form1->Button2->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), Form1->Edit1);
    }

    void pasteInsertsWhatFitsAndKeepsTheFocus()
    {
        obmedzenie = 160;
        Form1->Edit1Change(nullptr);
        Form1->Edit1->setText(repeated('a', 150));
        Form1->Edit1->end(false);
        // Twenty characters are offered where 160 - 150 = 10 fit; the paste is cut to those ten,
        // not refused.
        QGuiApplication::clipboard()->setText(repeated('b', 20));
        Form1->Button4->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), Form1->Button4);
        QTest::keyClick(Form1->Button4, Qt::Key_Return); // Enter presses the focused button
        QCOMPARE(Form1->Edit1->text(), repeated('a', 150) + repeated('b', 10));
        QCOMPARE(Form1->Panel2->text(), QStringLiteral("160"));
        QCOMPARE(QApplication::focusWidget(), Form1->Button4);
    }

    void pasteWithAnEmptyClipboardDoesNothing()
    {
        Form1->Edit1->setText(QStringLiteral("keep"));
        QGuiApplication::clipboard()->clear();
        QSignalSpy changes(Form1->Edit1, &QLineEdit::textChanged);
        Form1->Button4Click(nullptr);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("keep"));
    }

    // Right after a save, with a picture on the clipboard: neither "&Vlož"
    // nor the field's own paste keys empty the field.
    void pasteOfAPictureAfterASave_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click on Vlož") << "click";
        QTest::newRow("Ctrl+V") << "Ctrl+V";
        QTest::newRow("Shift+Insert") << "Shift+Insert";
    }
    void pasteOfAPictureAfterASave()
    {
        QFETCH(QString, how);
        // Saving leaves the whole text selected. A paste that inserted the picture's missing text
        // would replace that selection with nothing and empty the field.
        typeAndSave(QStringLiteral("hello"));
        // A failed check inside typeAndSave() returns from that helper only, so the test has to
        // ask and leave by itself.
        if (QTest::currentTestFailed())
            return;
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QGuiApplication::clipboard()->setImage(picture);
        // Makes sure the picture has displaced the saved text; otherwise pasting "hello" over
        // "hello" would pass unnoticed.
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
        if (how == u"click")
            QTest::mouseClick(Form1->Button4, Qt::LeftButton);
        else if (how == u"Ctrl+V")
            QTest::keyClick(Form1->Edit1, Qt::Key_V, Qt::ControlModifier);
        else
            QTest::keyClick(Form1->Edit1, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("hello"));
        QCOMPARE(Form1->Panel2->text(), QStringLiteral("5"));
        QVERIFY(Form1->Button5->isEnabled());
    }

    // Right after a save a click on "&Vlož" replaces the selected text: the
    // field kept its selection when the click took the focus.
    void pasteButtonReplacesTheSavedText()
    {
        typeAndSave(QStringLiteral("hello"));
        if (QTest::currentTestFailed())
            return;
        // The clipboard still holds "hello" from the save, so pasting it over the selected "hello"
        // leaves one copy, not two.
        QTest::mouseClick(Form1->Button4, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), Form1->Button4);
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("hello"));
        QGuiApplication::clipboard()->setText(QStringLiteral("other"));
        // The first paste used up the selection, so this one inserts at the cursor behind the
        // text: 5 + 5 = 10.
        QTest::mouseClick(Form1->Button4, Qt::LeftButton);
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("helloother"));
        QCOMPARE(Form1->Panel2->text(), QStringLiteral("10"));
    }

    // A zero pasted into the field is saved as "?": the message file keeps
    // every message after it.
    void zeroPastedIsSavedAsQuestionMark()
    {
        // The length 5 is given because the zero would otherwise end the string after "ab".
        QGuiApplication::clipboard()->setText(QString::fromUtf16(u"ab\0cd", 5));
        QTest::mouseClick(Form1->Button4, Qt::LeftButton);
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("ab?cd"));
        Form1->Button5Click(nullptr);
        // The whole file is compared, so the zero byte must not reach it and the message must end
        // in exactly one line break.
        QCOMPARE(readBytes(QStringLiteral("Data/sms.txt")), QByteArray("ab?cd\r\n"));
    }

    // The second press of a double-click is a double-click, which the
    // picture does not answer; two separate clicks count twice.
    void pictureDoubleClickedAndClickedTwice()
    {
        setButtonText(textik, "Bixel :) ");
        const QPoint at(10, 10);
        // A double-click arrives as press, release, double-click, release. Only the first pair
        // inserts the text; the last release follows no plain press.
        leftButton(Form1->Image1, QEvent::MouseButtonPress, at);
        leftButton(Form1->Image1, QEvent::MouseButtonRelease, at);
        leftButton(Form1->Image1, QEvent::MouseButtonDblClick, at);
        leftButton(Form1->Image1, QEvent::MouseButtonRelease, at);
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("Bixel :) "));

        QTest::mouseClick(Form1->Image1, Qt::LeftButton, {}, at);
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("Bixel :) Bixel :) "));
        // A release that no press on the picture began is no click.
        leftButton(Form1->Image1, QEvent::MouseButtonRelease, at);
        // 18 is 2 x 9: the lone release added nothing.
        QCOMPARE(Form1->Panel2->text(), QStringLiteral("18"));
    }

    void acceleratorsPressTheirButtons()
    {
        Form1->Edit1->setText(QStringLiteral("text"));
        // The key goes to the field, and the shortcut finds the button from there. Shortcuts work
        // only in an active window, which init() has waited for.
        QTest::keyClick(Form1->Edit1, Qt::Key_Y, Qt::AltModifier); // V&ymaž
        QCOMPARE(Form1->Edit1->text(), QString());
        // Disabled now: Alt+Y types nothing.
        QTest::keyClick(Form1->Edit1, Qt::Key_Y, Qt::AltModifier);
        QCOMPARE(Form1->Edit1->text(), QString());
        // Vy&maž, disabled without a selected message: Alt+M changes nothing.
        QTest::keyClicks(Form1->Edit1, "ab");
        QTest::keyClick(Form1->Edit1, Qt::Key_M, Qt::AltModifier);
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("ab"));
    }

    void clockPanelShowsTheTime_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("leadingZero");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("designatorFirst");
        QTest::addColumn<QString>("shown");
        // The 999 milliseconds are dropped, not rounded up to 9:05:08.
        QTest::newRow("24-hour") << QTime(9, 5, 7, 999) << false << false << ":" << false << "9:05:07";
        QTest::newRow("leading zero") << QTime(9, 5, 7) << true << false << ":" << false << "09:05:07";
        QTest::newRow("dots") << QTime(23, 59, 59) << false << false << "." << false << "23.59.59";
        // In the twelve-hour rows 14 becomes 2, 0 becomes 12 and 13 becomes 1; a space parts the
        // designator from the time on either side.
        QTest::newRow("12-hour afternoon") << QTime(14, 0, 30) << false << true << ":" << false << "2:00:30 odp.";
        QTest::newRow("12-hour midnight") << QTime(0, 0, 0) << true << true << ":" << false << "12:00:00 dop.";
        QTest::newRow("designator first") << QTime(13, 1, 2) << false << true << ":" << true << "odp. 1:01:02";
    }
    // The clock's timer shows the time it is given in the format it is
    // given, not the machine's.
    void clockPanelShowsTheTime()
    {
        QFETCH(QTime, time);
        TimeFormat format;
        QFETCH(bool, leadingZero);
        format.leadingZero = leadingZero;
        QFETCH(bool, twelveHour);
        format.twelveHour = twelveHour;
        QFETCH(QString, separator);
        format.separator = separator;
        format.am = QStringLiteral("dop.");
        format.pm = QStringLiteral("odp.");
        QFETCH(bool, designatorFirst);
        format.designatorFirst = designatorFirst;
        QFETCH(QString, shown);

        // The time is captured by value, because the window keeps the function until cleanup(),
        // after this test's locals are gone.
        Form1->setClock([time] { return time; }, format);
        // Emptied so that only a text written by a later timer tick can match; the next check
        // waits for that tick.
        Form1->Panel1->setText(QString());
        QTRY_COMPARE(Form1->Panel1->text(), shown);
    }

private:
    // Held by pointer so that each test gets new windows; null between tests.
    std::unique_ptr<MainWindowFixture> fixture;
};

POCITKO_TEST_MAIN(TestEditing)
#include "tst_editing.moc"
