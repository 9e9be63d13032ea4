#include "dialogtest.h"

#include <QFileInfo>

#include <sys/stat.h>

using namespace dialogtest;

// "OK" in a settings dialog whose file cannot be written: the error box
// says so, the dialog still closes with mrOk, and the main window reads the
// file back, so it keeps what the file still holds.
class TestSettingsFailure : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        ::chmod("Data/sms1.txt", 0644);
        ::chmod("Data/sms2.txt", 0644);
        fixture.reset();
    }

    void okWithAFileThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("directory"); // else: a read-only file
        QTest::newRow("limit, a folder where the file stood") << "sms1.txt" << true;
        QTest::newRow("limit, a read-only file") << "sms1.txt" << false;
        QTest::newRow("button text, a folder where the file stood") << "sms2.txt" << true;
        QTest::newRow("button text, a read-only file") << "sms2.txt" << false;
    }
    void okWithAFileThatCannotBeWritten()
    {
        QFETCH(QString, file);
        QFETCH(bool, directory);
        const bool limit = file == u"sms1.txt";
        fixture.reset(new MainWindowFixture);
        QVERIFY(writeData(QStringLiteral("sms1.txt"), "160"));
        QVERIFY(writeData(QStringLiteral("sms2.txt"), "Bixel :) "));
        QVERIFY(fixture->create());
        QVERIFY(fixture->show());
        QTRY_COMPARE(Form1->Panel2->text(), QStringLiteral("0"));
        Form1->Edit1->setText(QStringLiteral("abc"));

        const QString path = QStringLiteral("Data/") + file;
        if (directory) {
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkdir(path));
        } else {
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        }

        ErrorBox box;
        box.arm();
        TForm *dialog = limit ? static_cast<TForm *>(Form3) : static_cast<TForm *>(Form4);
        bool boxSeenInside = false;
        fromMenu(limit ? Form1->Obmedzenie1 : Form1->Tlatko1, dialog, [&] {
            if (limit) {
                QTest::mouseClick(Form3->RadioButton3, Qt::LeftButton);
                retype(Form3->Edit1, QStringLiteral("20"));
                QTest::mouseClick(Form3->Button1, Qt::LeftButton);
            } else {
                retype(Form4->Edit1, QStringLiteral("Ahoj "));
                QTest::mouseClick(Form4->Button1, Qt::LeftButton);
            }
            // The box was shown and answered inside the handler.
            boxSeenInside = box.seen;
        });
        QVERIFY(boxSeenInside);
        QCOMPARE(box.caption, QStringLiteral("3")); // the title of that moment: the message length
        QCOMPARE(box.text, QStringLiteral("Cannot create file %1.").arg(path));
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(dialog->ModalResult(), int(mrOk));
        QTRY_COMPARE(QApplication::activeWindow(), Form1);

        if (limit) {
            // The dialog took the value; the file and the main window did not.
            QCOMPARE(form3::obmedzenie, 20);
            QCOMPARE(form1::obmedzenie, 160);
            QCOMPARE(Form1->Edit1->maxLength(), 160);
            if (!directory)
                QCOMPARE(readBytes(path), QByteArray("160"));
        } else {
            QCOMPARE(buttonTextOf(form4::textik2), QByteArray("Ahoj "));
            QCOMPARE(buttonTextOf(form1::textik), QByteArray("Bixel :) "));
            if (!directory)
                QCOMPARE(readBytes(path), QByteArray("Bixel :) "));
            QTest::mouseClick(Form1->Image1, Qt::LeftButton);
            QCOMPARE(Form1->Edit1->text(), QStringLiteral("Bixel :) abc"));
        }
        QVERIFY(QFileInfo(path).isDir() == directory);

        // Once the file can be written, the next "OK" stores what the
        // dialog shows.
        if (directory)
            QVERIFY(QDir().rmdir(path));
        else
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        fromMenu(limit ? Form1->Obmedzenie1 : Form1->Tlatko1, dialog, [&] {
            pressKey(dialog, Qt::Key_Return);
        });
        if (limit) {
            QCOMPARE(readBytes(path), QByteArray("20"));
            QCOMPARE(form1::obmedzenie, 20);
        } else {
            QCOMPARE(readBytes(path), QByteArray("Ahoj "));
            QCOMPARE(buttonTextOf(form1::textik), QByteArray("Ahoj "));
        }
    }

private:
    std::unique_ptr<MainWindowFixture> fixture;
};

POCITKO_TEST_MAIN(TestSettingsFailure)
#include "tst_settingsfailure.moc"
