/*
 * Drives Form4 through the main window and checks what its buttons and keys do to the text kept in
 * Data/sms2.txt. A test first calls start(), which sets up that file and a new main window over
 * it, then shows Form4 modally and acts inside the showing. Three copies have to agree after "OK":
 * the file, the buffer textik2 of form4 and the buffer textik of form1. The field's own text is a
 * fourth, which may differ from them after "Storno". Values picked up while the dialog is open go
 * into locals and are mostly compared once it has closed.
 */
#include "dialogtest.h"

#include <QClipboard>
#include <QSignalSpy>

using namespace dialogtest;

class TestButtonTextDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test and data row, failed ones too. start() constructs its new fixture
    // before reset() deletes an old one, so emptying the pointer here keeps two main windows from
    // overlapping.
    void cleanup() { fixture.reset(); }

    void firstRunShowsTheDefault()
    {
        // A null array means no file at all, unlike the QByteArray("") of other tests, which means
        // an empty one. Only the missing file brings up the default text.
        QVERIFY(start(QByteArray()));
        QCOMPARE(readBytes("Data/sms2.txt"), QByteArray("Bixel :) "));
        QCOMPARE(buttonTextOf(form4::textik2), QByteArray("Bixel :) "));
        QString shown;
        QWidget *focus = nullptr;
        fromMenu(Form1->Tlatko1, Form4, [&] {
            shown = Form4->Edit1->text();
            focus = QApplication::focusWidget();
            pressKey(Form4, Qt::Key_Escape);
        });
        QCOMPARE(shown, QStringLiteral("Bixel :) ")); // the blank at the end included
        QCOMPARE(focus, Form4->Edit1);
    }

    // "OK" stores the field's text; the next click on the picture uses it,
    // and the next start shows it again.
    void storesTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a blank at the end") << "Ahoj " << QByteArray("Ahoj ");
        QTest::newRow("empty") << "" << QByteArray("");
        // These would come out changed if the text were ever used as a format string.
        QTest::newRow("per cent signs") << "%d %s 100% %%" << QByteArray("%d %s 100% %%");
        QTest::newRow("19 characters") << "abcdefghijklmnopqrs" << QByteArray("abcdefghijklmnopqrs");
        // In Windows-1250 č is the byte E8 and ľ is BE, so the file holds one byte for each
        // character.
        QTest::newRow("letters of the code page") << QStringLiteral("Ahoj čľ ")
                                                   << QByteArray("Ahoj \xE8\xBE ");
    }
    void storesTheText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QVERIFY(start(QByteArray("Bixel :) ")));
        fromMenu(Form1->Tlatko1, Form4, [&] {
            // In the "empty" row nothing is typed, and the Delete key in retype() alone clears the
            // field.
            retype(Form4->Edit1, text);
            QCOMPARE(Form4->Edit1->text(), text);
            QTest::mouseClick(Form4->Button1, Qt::LeftButton);
        });
        QVERIFY(!Form4->isVisible());
        QCOMPARE(readBytes("Data/sms2.txt"), bytes);
        QCOMPARE(buttonTextOf(form4::textik2), bytes);
        QCOMPARE(buttonTextOf(form1::textik), bytes);

        Form1->Edit1->setText(QStringLiteral("msg"));
        // Created after setText(), whose own textChanged would otherwise be counted.
        QSignalSpy changes(Form1->Edit1, &QLineEdit::textChanged);
        QTest::mouseClick(Form1->Image1, Qt::LeftButton);
        // The stored text goes in front of what is there: "Ahoj " and "msg" give "Ahoj msg".
        QCOMPARE(Form1->Edit1->text(), text + QStringLiteral("msg"));
        QCOMPARE(changes.count(), text.isEmpty() ? 0 : 1); // an empty text changes nothing

        // The next start reads it back.
        fixture->destroy();
        // create() and not start(), which would replace the file that "OK" has just written.
        QVERIFY(fixture->create());
        QCOMPARE(Form4->Edit1->text(), text);
        QCOMPARE(buttonTextOf(form1::textik), bytes);
    }

    // The buffer holds 19 characters: the field takes no more, whether
    // typed or pasted.
    void twentiethCharacterIsRefused()
    {
        QVERIFY(start(QByteArray("")));
        QString typed, pasted;
        fromMenu(Form1->Tlatko1, Form4, [&] {
            retype(Form4->Edit1, QStringLiteral("abcdefghijklmnopqrst"));
            typed = Form4->Edit1->text();
            // The field is full after the typing, so the paste needs the selection to replace; of
            // its 25 characters the first 19 stay.
            Form4->Edit1->selectAll();
            QGuiApplication::clipboard()->setText(QStringLiteral("0123456789012345678901234"));
            Form4->Edit1->paste();
            pasted = Form4->Edit1->text();
            QTest::mouseClick(Form4->Button1, Qt::LeftButton);
        });
        QCOMPARE(typed, QStringLiteral("abcdefghijklmnopqrs"));
        QCOMPARE(pasted, QStringLiteral("0123456789012345678"));
        QCOMPARE(readBytes("Data/sms2.txt"), QByteArray("0123456789012345678"));
        QCOMPARE(buttonTextOf(form1::textik), QByteArray("0123456789012345678"));
    }

    // The first showing selects the whole text, so that typing replaces it;
    // a later showing gives the field back as it was left.
    void opensWithTheTextSelected()
    {
        QVERIFY(start(QByteArray("Bixel :) ")));
        QString selected;
        fromMenu(Form1->Tlatko1, Form4, [&] {
            selected = Form4->Edit1->selectedText();
            // No retype() here: the typing itself must replace the selected text.
            type(Form4->Edit1, QStringLiteral("Čau"));
            // Position 1 of 3 is neither end of the text, so finding it again shows that the
            // cursor was kept and not set anew.
            Form4->Edit1->setCursorPosition(1);
            QTest::mouseClick(Form4->Button2, Qt::LeftButton);
        });
        QCOMPARE(selected, QStringLiteral("Bixel :) "));
        QCOMPARE(Form4->Edit1->text(), QStringLiteral("Čau"));

        // Back to the field by Tab: all of it selected again.
        int cursor = -1;
        fromMenu(Form1->Tlatko1, Form4, [&] {
            selected = Form4->Edit1->selectedText();
            cursor = Form4->Edit1->cursorPosition();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // from Storno round to the field
            QCOMPARE(QApplication::focusWidget(), Form4->Edit1);
            // QLineEdit selects its whole text when the focus arrives by Tab.
            QCOMPARE(Form4->Edit1->selectedText(), QStringLiteral("Čau"));
            pressKey(Form4, Qt::Key_Escape);
        });
        QCOMPARE(selected, QString()); // the focus went back to Storno
        QCOMPARE(cursor, 1);
    }

    // An "OK" without any change writes back the bytes that were read: a
    // line feed, which the field shows as a blank, stays a line feed.
    void unchangedOkKeepsTheStoredBytes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("written");
        // Reading ends with the first line break, so "cd" is lost, and the break is written as CR
        // LF. In the next row a lone LF therefore grows to two bytes: "x\ny" becomes "x\r\n".
        QTest::newRow("CR LF inside") << QByteArray("ab\r\ncd") << QByteArray("ab\r\n");
        QTest::newRow("LF alone") << QByteArray("x\ny") << QByteArray("x\r\n");
        QTest::newRow("no line break") << QByteArray("Bixel :) ") << QByteArray("Bixel :) ");
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
    }
    void unchangedOkKeepsTheStoredBytes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, written);
        QVERIFY(start(file));
        // Taken before the dialog opens, to compare both buffers with what start-up read.
        const QByteArray read = buttonTextOf(form4::textik2);
        fromMenu(Form1->Tlatko1, Form4, [] { QTest::mouseClick(Form4->Button1, Qt::LeftButton); });
        QCOMPARE(readBytes("Data/sms2.txt"), written);
        QCOMPARE(buttonTextOf(form4::textik2), read);
        QCOMPARE(buttonTextOf(form1::textik), read);
    }

    // A changed text is stored as the field shows it.
    void changedTextAfterALineFeed()
    {
        QVERIFY(start(QByteArray("ab\r\ncd")));
        fromMenu(Form1->Tlatko1, Form4, [] {
            QCOMPARE(Form4->Edit1->text(), QStringLiteral("ab "));
            // Drops the selection of the first showing, which the typed "x" would otherwise
            // replace. The edit turns the shown blank into a real one, so "ab x" is stored without
            // a line break.
            Form4->Edit1->end(false);
            type(Form4->Edit1, QStringLiteral("x"));
            QTest::mouseClick(Form4->Button1, Qt::LeftButton);
        });
        QCOMPARE(readBytes("Data/sms2.txt"), QByteArray("ab x"));
    }

    // A zero pasted into the field is stored as "?".
    void zeroPastedIsStoredAsQuestionMark()
    {
        QVERIFY(start(QByteArray("Bixel :) ")));
        fromMenu(Form1->Tlatko1, Form4, [] {
            // The length is given because the string would otherwise end at the zero.
            QGuiApplication::clipboard()->setText(QString::fromUtf16(u"a\0b", 3));
            // The first showing has the whole text selected, so the paste replaces it. The "?" is
            // already in the field before "OK" is pressed.
            QTest::keyClick(Form4->Edit1, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(Form4->Edit1->text(), QStringLiteral("a?b"));
            QTest::mouseClick(Form4->Button1, Qt::LeftButton);
        });
        QCOMPARE(readBytes("Data/sms2.txt"), QByteArray("a?b"));
    }

    // "Storno" leaves file and buffers alone but not the field: the next showing still has the
    // edit, and "OK" then stores it without further typing.
    void stornoKeepsTheEditedText()
    {
        QVERIFY(start(QByteArray("Bixel :) ")));
        fromMenu(Form1->Tlatko1, Form4, [] {
            retype(Form4->Edit1, QStringLiteral("Nový"));
            QTest::mouseClick(Form4->Button2, Qt::LeftButton);
        });
        QVERIFY(!Form4->isVisible());
        QCOMPARE(readBytes("Data/sms2.txt"), QByteArray("Bixel :) "));
        QCOMPARE(buttonTextOf(form1::textik), QByteArray("Bixel :) "));
        QCOMPARE(buttonTextOf(form4::textik2), QByteArray("Bixel :) "));

        QString shown;
        fromMenu(Form1->Tlatko1, Form4, [&] {
            shown = Form4->Edit1->text();
            QTest::mouseClick(Form4->Button1, Qt::LeftButton);
        });
        QCOMPARE(shown, QStringLiteral("Nový"));
        QCOMPARE(readBytes("Data/sms2.txt"), QByteArray("Nov\xFD"));
        QCOMPARE(buttonTextOf(form1::textik), QByteArray("Nov\xFD"));
    }

    void keys_data() { enterEscapeRows(); }
    void keys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, result);
        QVERIFY(start(QByteArray("Bixel :) ")));
        const int got = showModal(Form4, [&] {
            // The text must differ from the stored one, or the file could not tell "OK" from
            // "Storno".
            retype(Form4->Edit1, QStringLiteral("Čau "));
            auto *w = Form4->findChild<QWidget *>(focus);
            // retype() leaves the focus in the field, so the button rows need it moved.
            w->setFocus(Qt::TabFocusReason);
            pressKey(Form4, Qt::Key(key));
        });
        QCOMPARE(got, result);
        QVERIFY(!Form4->isVisible());
        // The literal is split because "a" is a hex digit and would be read as part of the escape
        // \xC8, which is Č.
        QCOMPARE(readBytes("Data/sms2.txt"), result == mrOk ? QByteArray("\xC8" "au ") : QByteArray("Bixel :) "));
        // The field is kept either way.
        QCOMPARE(Form4->Edit1->text(), QStringLiteral("Čau "));
    }

    // Closing the window itself ends ShowModal with mrCancel and stores nothing.
    void closeRequestIsStorno()
    {
        QVERIFY(start(QByteArray("Bixel :) ")));
        const int got = showModal(Form4, [] {
            retype(Form4->Edit1, QStringLiteral("x"));
            Form4->close();
        });
        QCOMPARE(got, int(mrCancel));
        QCOMPARE(readBytes("Data/sms2.txt"), QByteArray("Bixel :) "));
    }

    void keepsItsPlaceAndFocus()
    {
        QVERIFY(start(QByteArray("Bixel :) ")));
        // Qualified, because the slot of the same name hides the helper.
        dialogtest::keepsItsPlaceAndFocus(Form1->Tlatko1, Form4, Form4->Button2, QPoint(50, 60));
    }

    // The dialog reads its file once, at start-up.
    void laterChangesOfTheFileDoNotReachIt()
    {
        QVERIFY(start(QByteArray("Bixel :) ")));
        // Written after start-up and before the first showing, so a dialog that read the file on
        // opening would show "other".
        QVERIFY(writeData(QStringLiteral("sms2.txt"), "other"));
        QString shown;
        fromMenu(Form1->Tlatko1, Form4, [&] {
            shown = Form4->Edit1->text();
            pressKey(Form4, Qt::Key_Escape);
        });
        QCOMPARE(shown, QStringLiteral("Bixel :) "));
        QCOMPARE(buttonTextOf(form1::textik), QByteArray("Bixel :) "));
    }

private:
    // The main window over a data file sms2.txt holding those bytes, or none.
    [[nodiscard]] bool start(const QByteArray &buttonTextFile)
    {
        // The result is returned for the caller's QVERIFY, since a QVERIFY in here would leave
        // only this helper and let the test run on.
        fixture.reset(new MainWindowFixture);
        return fixture->start(QStringLiteral("sms2.txt"), buttonTextFile);
    }

    // Owns the main window's fixture; null between tests.
    std::unique_ptr<MainWindowFixture> fixture;
};

POCITKO_TEST_MAIN(TestButtonTextDialog)
#include "tst_buttontextdialog.moc"
