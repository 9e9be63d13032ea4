/*
 * Tests the main window from its construction through its first activation, then what a few keys
 * do in the freshly shown window. Files under Data have to be in place before create(), which
 * reads them or makes them and sets the global Form1; show() then brings the activation that
 * finishes the set-up. Each test has a MainWindowFixture of its own, and the checks read the
 * controls through Form1 and the files straight from the disk.
 */
#include "mainwindowfixture.h"
#include "../common/files.h"

#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>

using namespace form1;

class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstRunInAnEmptyFolder()
    {
        // Nothing is written to Data beforehand, so the three files found below come from
        // create(). The number in sms1.txt matches obmedzenie, and the bytes of sms2.txt match
        // textik, trailing space included.
        MainWindowFixture f;
        QVERIFY(f.create());
        QVERIFY(Form1);
        QCOMPARE(readBytes("Data/sms.txt"), QByteArray());
        QCOMPARE(readBytes("Data/sms1.txt"), QByteArray("32766"));
        QCOMPARE(readBytes("Data/sms2.txt"), QByteArray("Bixel :) "));
        QCOMPARE(Form1->ListBox1->Items->count(), 0);
        QCOMPARE(obmedzenie, 32766);
        QCOMPARE(buttonTextOf(textik), QByteArray("Bixel :) "));
    }

    void states_data()
    {
        QTest::addColumn<QByteArray>("messages");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("deleteAll");
        QTest::newRow("no messages") << QByteArray() << QStringList() << false;
        // The literal is split because a hex escape takes in every hex digit after it: unsplit,
        // the "a" of "au" would become part of the escape. The single byte E8 is expected in the
        // list as "č".
        QTest::newRow("two messages") << QByteArray("Ahoj\r\n\xE8" "au\r\n") << QStringList{"Ahoj", QStringLiteral("čau")}
                                      << true;
    }
    void states()
    {
        QFETCH(QByteArray, messages);
        QFETCH(QStringList, items);
        QFETCH(bool, deleteAll);
        MainWindowFixture f;
        QVERIFY(writeData("sms.txt", messages));
        QVERIFY(f.create());

        // After the constructor.
        QCOMPARE(Form1->ListBox1->Items->toList(), items);
        QCOMPARE(Form1->ListBox1->itemIndex(), -1);
        // The field is empty, yet these two buttons are still enabled and no length limit is set:
        // both change only with the activation, checked further down.
        QVERIFY(Form1->Button5->isEnabled());
        QVERIFY(Form1->Button5->showHint());
        QVERIFY(Form1->Button2->isEnabled());
        QVERIFY(!Form1->Button3->isEnabled());
        QVERIFY(!Form1->Button7->isEnabled());
        QCOMPARE(Form1->Button6->isEnabled(), deleteAll);
        QCOMPARE(Form1->Panel2->text(), QString());
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Počítko 7.1w (SMS)"));
        QCOMPARE(Form1->Edit1->maxLength(), 0);

        // After the first activation.
        QSignalSpy activations(Form1, &TForm::activated);
        // The spy is connected before show(), so an activation that comes during the call is
        // counted too.
        QVERIFY(f.show());
        // Activation may arrive later through the event loop, hence the waiting compare; the
        // checks after it mostly don't wait.
        QTRY_COMPARE(activations.count(), 1);
        QVERIFY(!Form1->Button5->isEnabled());
        QVERIFY(!Form1->Button5->showHint());
        QVERIFY(!Form1->Button2->isEnabled());
        QVERIFY(!Form1->Button2->showHint());
        QVERIFY(!Form1->Button3->isEnabled());
        QVERIFY(!Form1->Button7->isEnabled());
        QCOMPARE(Form1->Button6->isEnabled(), deleteAll);
        QVERIFY(Form1->Button1->isEnabled());
        QVERIFY(Form1->Button4->isEnabled());
        QCOMPARE(Form1->Panel2->text(), QStringLiteral("0"));
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Počítko 7.1w (SMS): 0"));
        QCOMPARE(Application->title(), QStringLiteral("0"));
        QCOMPARE(Form1->windowIconText(), QStringLiteral("0"));
        QCOMPARE(Form1->Edit1->maxLength(), 32766);
        QCOMPARE(QApplication::focusWidget(), Form1->Edit1);
        // The clock runs from the first tick on.
        QTRY_VERIFY(!Form1->Panel1->text().isEmpty());
    }

    void tabFromTheFieldAtFirstRun()
    {
        MainWindowFixture f;
        QVERIFY(f.create());
        QVERIFY(f.show());
        QStringList seen;
        for (int i = 0; i < 4; ++i) {
            // Each Tab goes to whichever control has the focus by then. With no messages the save,
            // copy and delete buttons are disabled and are passed over, so four presses lead from
            // Edit1 back to Edit1.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(seen, (QStringList{"Button4", "Button1", "ListBox1", "Edit1"}));
    }

    void unreadableMessageFileStopsStartUp()
    {
        MainWindowFixture f;
        // A folder under the file's name can't be read as a file even by root, whom permission
        // bits would not stop.
        QVERIFY(QDir().mkpath("Data/sms.txt")); // exists, cannot be read
        bool thrown = false;
        try {
            QVERIFY(f.create());
        } catch (const Exception &e) {
            thrown = true;
            QCOMPARE(e.message(), QStringLiteral("Cannot open file Data/sms.txt"));
            // The text for display gains a full stop that the exception's own message lacks.
            QCOMPARE(TApplication::exceptionText(e.message()), QStringLiteral("Cannot open file Data/sms.txt."));
        }
        QVERIFY(thrown);
        QVERIFY(Form1 == nullptr);
        QVERIFY(QFileInfo("Data/sms.txt").isDir());
        // A normal first run makes sms1.txt, so its absence shows that start-up ended before that
        // step.
        QVERIFY(!QFileInfo::exists("Data/sms1.txt"));
    }

    void ctrlNAndCtrlODoNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Ctrl+N") << int(Qt::Key_N);
        QTest::newRow("Ctrl+O") << int(Qt::Key_O);
    }
    void ctrlNAndCtrlODoNothing()
    {
        QFETCH(int, key);
        MainWindowFixture f;
        QVERIFY(f.create());
        QVERIFY(f.show());
        QTest::keyClicks(Form1->Edit1, "ab");
        QTest::keyClick(Form1->Edit1, Qt::Key(key), Qt::ControlModifier);
        // A menu that the key opened, or queued the opening of, is up once
        // the posted events are handled.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("ab"));
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(QApplication::activeWindow(), Form1);
        QVERIFY(!Form1->Nastavenie1->isVisible());
        QVERIFY(!Form1->O1->isVisible());
    }

    void escapeEndsFromAnyControl_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("field") << "Edit1";
        QTest::newRow("list") << "ListBox1";
        // A disabled widget can't take the focus, so a row has to name a control that is enabled
        // with an empty list and field.
        QTest::newRow("paste button") << "Button4";
    }
    void escapeEndsFromAnyControl()
    {
        QFETCH(QString, control);
        MainWindowFixture f;
        QVERIFY(f.create());
        QVERIFY(f.show());
        auto *w = Form1->findChild<QWidget *>(control);
        w->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), w);
        QTest::keyClick(w, Qt::Key_Escape);
        // No waiting here: keyClick delivers the key before it returns, so the window must already
        // be hidden.
        QVERIFY(!Form1->isVisible());
    }

    void enterWithAnEmptyFieldDoesNothing()
    {
        MainWindowFixture f;
        QVERIFY(f.create());
        QVERIFY(f.show());
        QTest::keyClick(Form1->Edit1, Qt::Key_Return);
        QCOMPARE(Form1->ListBox1->Items->count(), 0);
        // A save ends each message with CR LF, so an empty message saved by mistake would leave
        // two bytes here.
        QCOMPARE(readBytes("Data/sms.txt"), QByteArray());
        QVERIFY(Form1->isVisible());
    }
};

POCITKO_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
