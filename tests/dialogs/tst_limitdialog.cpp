#include "dialogtest.h"

#include <QClipboard>

#include <QScreen>

#include <climits>

using namespace dialogtest;

namespace {

// Which of the three choices is checked: 1, 2, 3, or 0 for none; -1 for
// more than one.
int checkedChoice()
{
    const bool c[] = {Form3->RadioButton1->isChecked(), Form3->RadioButton2->isChecked(),
                      Form3->RadioButton3->isChecked()};
    int found = 0;
    for (int i = 0; i < 3; ++i) {
        if (c[i])
            found = found ? -1 : i + 1;
    }
    return found;
}

TRadioButton *choice(int n)
{
    return n == 1 ? Form3->RadioButton1 : n == 2 ? Form3->RadioButton2 : Form3->RadioButton3;
}

} // namespace

class TestLimitDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { fixture.reset(); }

    // What the dialog shows at its first opening, from what the limit file
    // held at start-up.
    void opensWithTheStoredLimit_data()
    {
        QTest::addColumn<QByteArray>("stored"); // null: no Data folder, a first run
        QTest::addColumn<int>("checked");
        QTest::addColumn<QString>("field");
        QTest::newRow("160") << QByteArray("160") << 1 << "350";
        QTest::newRow("32766") << QByteArray("32766") << 2 << "350";
        QTest::newRow("350") << QByteArray("350") << 3 << "350";
        QTest::newRow("-20") << QByteArray("-20") << 3 << "-20";
        QTest::newRow("0") << QByteArray("0") << 3 << "0";
        QTest::newRow("blanks and a sign before 160") << QByteArray("  +160\r\n") << 1 << "350";
        QTest::newRow("no number") << QByteArray("abc") << 3 << "0";
        QTest::newRow("empty file") << QByteArray("") << 3 << "0";
        QTest::newRow("beyond the 32-bit range") << QByteArray("99999999999") << 3 << "2147483647";
        QTest::newRow("first run") << QByteArray() << 2 << "350";
    }
    void opensWithTheStoredLimit()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, checked);
        QFETCH(QString, field);
        QVERIFY(start(stored));
        QCOMPARE(checkedChoice(), checked);
        QCOMPARE(Form3->Edit1->text(), field);

        // The first showing: centred, the focus on the checked choice.
        QWidget *focus = nullptr;
        QPoint offCentre(999, 999);
        fromMenu(Form1->Obmedzenie1, Form3, [&] {
            focus = QApplication::focusWidget();
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            offCentre = Form3->frameGeometry().center() - screen.center();
            QCOMPARE(checkedChoice(), checked);
            QCOMPARE(Form3->Edit1->text(), field);
            QTest::mouseClick(Form3->Button2, Qt::LeftButton);
        });
        QCOMPARE(focus, choice(checked));
        // Within the frame that the offscreen platform draws around it.
        QVERIFY2(qAbs(offCentre.x()) <= 2 && qAbs(offCentre.y()) <= 2,
                 qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));
        QVERIFY(!Form3->isVisible());
    }

    // "iné": the field's text read as a number and stored.
    void otherLimitFromTheField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("' 42 znakov'") << " 42 znakov" << 42;
        QTest::newRow("'abc'") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("'+7'") << "+7" << 7;
        QTest::newRow("'-5'") << "-5" << -5;
        QTest::newRow("'- 5'") << "- 5" << 0;
        QTest::newRow("'007'") << "007" << 7;
        QTest::newRow("'-'") << "-" << 0;
        QTest::newRow("'\\t12x'") << "\t12x" << 12;
        QTest::newRow("'160'") << "160" << 160;
        QTest::newRow("'2147483647'") << "2147483647" << INT_MAX;
        QTest::newRow("'-2147483648'") << "-2147483648" << INT_MIN;
        QTest::newRow("'99999999999'") << "99999999999" << INT_MAX;
        QTest::newRow("'-99999999999'") << "-99999999999" << INT_MIN;
        QTest::newRow("'2147483648'") << "2147483648" << INT_MAX;
    }
    void otherLimitFromTheField()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QVERIFY(start(QByteArray("32766")));
        fromMenu(Form1->Obmedzenie1, Form3, [&] {
            QTest::mouseClick(Form3->RadioButton3, Qt::LeftButton);
            Form3->Edit1->setText(text); // as typed or pasted
            QTest::mouseClick(Form3->Button1, Qt::LeftButton);
        });
        QVERIFY(!Form3->isVisible());
        QCOMPARE(readBytes("Data/sms1.txt"), QByteArray::number(value));
        QCOMPARE(form3::obmedzenie, value);
        QCOMPARE(form1::obmedzenie, value);
        QCOMPARE(Form1->Edit1->maxLength(), value);
        // The field keeps the text as typed.
        QCOMPARE(Form3->Edit1->text(), text);
        QCOMPARE(checkedChoice(), 3);
    }

    // A zero pasted into the field becomes "?", as in every field.
    void zeroPastedIntoTheField()
    {
        QVERIFY(start(QByteArray("32766")));
        QString shown;
        fromMenu(Form1->Obmedzenie1, Form3, [&] {
            QTest::mouseClick(Form3->RadioButton3, Qt::LeftButton);
            QGuiApplication::clipboard()->setText(QString::fromUtf16(u"12\0" "3", 4));
            Form3->Edit1->setFocus(Qt::TabFocusReason);
            QTest::keyClick(Form3->Edit1, Qt::Key_V, Qt::ControlModifier);
            shown = Form3->Edit1->text();
            QTest::mouseClick(Form3->Button1, Qt::LeftButton);
        });
        QCOMPARE(shown, QStringLiteral("12?3"));
        QCOMPARE(readBytes("Data/sms1.txt"), QByteArray("12"));
    }

    // The first two choices store their own value and leave the field
    // unread and as it is.
    void presetChoicesIgnoreTheField_data()
    {
        QTest::addColumn<int>("checked");
        QTest::addColumn<int>("value");
        QTest::newRow("160 znakov") << 1 << 160;
        QTest::newRow("bez obmedzenia") << 2 << 32766;
    }
    void presetChoicesIgnoreTheField()
    {
        QFETCH(int, checked);
        QFETCH(int, value);
        QVERIFY(start(QByteArray("350")));
        fromMenu(Form1->Obmedzenie1, Form3, [&] {
            retype(Form3->Edit1, QStringLiteral("abc"));
            QCOMPARE(checkedChoice(), 3); // typing checks nothing
            QTest::mouseClick(choice(checked), Qt::LeftButton);
            QCOMPARE(checkedChoice(), checked);
            QVERIFY(Form3->Edit1->isEnabled());
            QTest::mouseClick(Form3->Button1, Qt::LeftButton);
        });
        QCOMPARE(readBytes("Data/sms1.txt"), QByteArray::number(value));
        QCOMPARE(form1::obmedzenie, value);
        QCOMPARE(Form1->Edit1->maxLength(), value);

        QString field;
        int shown = 0;
        fromMenu(Form1->Obmedzenie1, Form3, [&] {
            field = Form3->Edit1->text();
            shown = checkedChoice();
            pressKey(Form3, Qt::Key_Escape);
        });
        QCOMPARE(field, QStringLiteral("abc"));
        QCOMPARE(shown, checked);
    }

    // A number typed under "iné" that is one of the presets opens as that
    // preset from the next start on, with the design's "350" in the field.
    void presetNumberOpensAsThePresetNextTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("checked");
        QTest::newRow("160") << "160" << 1;
        QTest::newRow("32766") << "32766" << 2;
    }
    void presetNumberOpensAsThePresetNextTime()
    {
        QFETCH(QString, text);
        QFETCH(int, checked);
        QVERIFY(start(QByteArray("350")));
        fromMenu(Form1->Obmedzenie1, Form3, [&] {
            retype(Form3->Edit1, text);
            QTest::mouseClick(Form3->Button1, Qt::LeftButton);
        });
        QCOMPARE(readBytes("Data/sms1.txt"), text.toLatin1());
        // Still "iné" in this run: the dialog reads its file only at start-up.
        QCOMPARE(checkedChoice(), 3);
        fixture->destroy();
        QVERIFY(fixture->create());
        QCOMPARE(checkedChoice(), checked);
        QCOMPARE(Form3->Edit1->text(), QStringLiteral("350"));
    }

    void stornoKeepsTheUnconfirmedChoice()
    {
        QVERIFY(start(QByteArray("32766")));
        const qint32 before = form1::obmedzenie;
        fromMenu(Form1->Obmedzenie1, Form3, [&] {
            QTest::mouseClick(Form3->RadioButton1, Qt::LeftButton);
            QTest::mouseClick(Form3->Button2, Qt::LeftButton);
        });
        QVERIFY(!Form3->isVisible());
        QCOMPARE(readBytes("Data/sms1.txt"), QByteArray("32766"));
        QCOMPARE(form1::obmedzenie, before);
        QCOMPARE(Form1->Edit1->maxLength(), before);
        QCOMPARE(form3::obmedzenie, 32766);

        // The next opening shows the choice left, and "OK" stores it.
        int shown = 0;
        fromMenu(Form1->Obmedzenie1, Form3, [&] {
            shown = checkedChoice();
            QTest::mouseClick(Form3->Button1, Qt::LeftButton);
        });
        QCOMPARE(shown, 1);
        QCOMPARE(readBytes("Data/sms1.txt"), QByteArray("160"));
        QCOMPARE(form1::obmedzenie, 160);
        QCOMPARE(Form1->Edit1->maxLength(), 160);
    }

    // Enter in the field presses "OK", Escape presses "Storno", wherever
    // the focus is; Enter on a choice presses "OK" too.
    void keys_data()
    {
        enterEscapeRows();
        QTest::newRow("Enter on a choice") << "RadioButton3" << int(Qt::Key_Return) << int(mrOk);
    }
    void keys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, result);
        QVERIFY(start(QByteArray("160")));
        const int got = showModal(Form3, [&] {
            QTest::mouseClick(Form3->RadioButton3, Qt::LeftButton);
            retype(Form3->Edit1, QStringLiteral("25"));
            auto *w = Form3->findChild<QWidget *>(focus);
            w->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), w);
            pressKey(Form3, Qt::Key(key));
        });
        QCOMPARE(got, result);
        QVERIFY(!Form3->isVisible());
        QCOMPARE(readBytes("Data/sms1.txt"), result == mrOk ? QByteArray("25") : QByteArray("160"));
        QCOMPARE(form3::obmedzenie, result == mrOk ? 25 : 160);
    }

    void closeRequestIsStorno()
    {
        QVERIFY(start(QByteArray("160")));
        const int got = showModal(Form3, [] {
            QTest::mouseClick(Form3->RadioButton2, Qt::LeftButton);
            Form3->close();
        });
        QCOMPARE(got, int(mrCancel));
        QCOMPARE(readBytes("Data/sms1.txt"), QByteArray("160"));
    }

    // Only the checked choice is a tab stop; the arrows move the check.
    void choicesAreOneGroup()
    {
        QVERIFY(start(QByteArray("32766")));
        QStringList tabs, arrows;
        fromMenu(Form1->Obmedzenie1, Form3, [&] {
            for (int i = 0; i < 4; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                tabs << QApplication::focusWidget()->objectName();
            }
            // Round to the group again; down to "iné", and the check follows.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            arrows << QApplication::focusWidget()->objectName() << QString::number(checkedChoice());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            arrows << QApplication::focusWidget()->objectName();
            pressKey(Form3, Qt::Key_Escape);
        });
        QCOMPARE(tabs, (QStringList{"Edit1", "Button1", "Button2", "RadioButton2"}));
        QCOMPARE(arrows, (QStringList{"RadioButton3", "3", "RadioButton3"}));
    }

    // Each showing comes back where the last one was left, with the focus
    // on the control that had it.
    void keepsItsPlaceAndFocus()
    {
        QVERIFY(start(QByteArray("160")));
        dialogtest::keepsItsPlaceAndFocus(Form1->Obmedzenie1, Form3, Form3->Button2, QPoint(30, 40));
    }

    // After "OK" the new limit holds for the main window's field at once;
    // a text already longer stays whole and can only shrink.
    void newLimitHoldsAtOnce()
    {
        QVERIFY(start(QByteArray("32766")));
        Form1->Edit1->setText(QStringLiteral("abcdefgh"));
        fromMenu(Form1->Obmedzenie1, Form3, [] {
            QTest::mouseClick(Form3->RadioButton3, Qt::LeftButton);
            retype(Form3->Edit1, QStringLiteral("5"));
            QTest::mouseClick(Form3->Button1, Qt::LeftButton);
        });
        QTRY_COMPARE(QApplication::focusWidget(), Form1->Edit1);
        QCOMPARE(Form1->Edit1->maxLength(), 5);
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("abcdefgh"));
        QCOMPARE(Form1->Panel2->text(), QStringLiteral("8"));
        Form1->Edit1->end(false);
        type(Form1->Edit1, QStringLiteral("x"));
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("abcdefgh"));
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(Form1->Edit1, Qt::Key_Backspace);
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("abcd"));
        type(Form1->Edit1, QStringLiteral("xyz"));
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("abcdx"));
        QCOMPARE(Form1->Panel2->text(), QStringLiteral("5"));

        // 0 takes the limit away again.
        fromMenu(Form1->Obmedzenie1, Form3, [] {
            retype(Form3->Edit1, QStringLiteral("0"));
            QTest::mouseClick(Form3->Button1, Qt::LeftButton);
        });
        QTRY_COMPARE(QApplication::focusWidget(), Form1->Edit1);
        QCOMPARE(Form1->Edit1->maxLength(), 0);
        Form1->Edit1->end(false);
        type(Form1->Edit1, QString(200, u'y'));
        QCOMPARE(Form1->Edit1->text().size(), 205);
    }

private:
    // The main window over a data file sms1.txt holding those bytes, or none.
    [[nodiscard]] bool start(const QByteArray &limitFile)
    {
        fixture.reset(new MainWindowFixture);
        return fixture->start(QStringLiteral("sms1.txt"), limitFile);
    }

    std::unique_ptr<MainWindowFixture> fixture;
};

POCITKO_TEST_MAIN(TestLimitDialog)
#include "tst_limitdialog.moc"
