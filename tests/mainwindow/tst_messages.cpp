#include "mainwindowfixture.h"
#include "../common/files.h"
#include "../common/lockholder.h"
#include "../common/modal.h"
#include "store/syscalls.h"

#include <QClipboard>
#include <QDirIterator>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalSpy>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString clipboard()
{
    return QGuiApplication::clipboard()->text();
}

// Everything under Data, with sizes: what a failed save must leave alone.
QStringList dataListing()
{
    QStringList out;
    QDirIterator it(QStringLiteral("Data"), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << it.filePath() + u' ' + QString::number(it.fileInfo().size());
    }
    out.sort();
    return out;
}

enum Answer { Yes, No, Escape, CloseRequest, EnterKey };

void answerConfirmation(Answer answer)
{
    whenModal([answer](QWidget *modal) {
        auto *form = qobject_cast<TForm2 *>(modal);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Vymazať?"));
        switch (answer) {
        case Yes:
            QTest::mouseClick(form->Button1, Qt::LeftButton);
            break;
        case No:
            QTest::mouseClick(form->Button2, Qt::LeftButton);
            break;
        case Escape:
            pressKey(form, Qt::Key_Escape);
            break;
        case EnterKey:
            pressKey(form, Qt::Key_Return);
            break;
        case CloseRequest:
            form->close();
            break;
        }
    });
}


// Which of copy, delete and delete-all are enabled: "1" each that is, "0"
// each that is not.
QString buttons()
{
    return QStringLiteral("%1%2%3")
        .arg(int(Form1->Button3->isEnabled()))
        .arg(int(Form1->Button7->isEnabled()))
        .arg(int(Form1->Button6->isEnabled()));
}

// Where a row of the list is drawn, in its viewport.
QPoint rowCentre(int row)
{
    return Form1->ListBox1->visualRect(Form1->ListBox1->model()->index(row, 0)).center();
}

void select(int row)
{
    Form1->ListBox1->setFocus();
    QTest::mouseClick(Form1->ListBox1->viewport(), Qt::LeftButton, {}, rowCentre(row));
}

// What a save of another copy of the program in the same folder does to the
// message file: a new file put in its place.
[[nodiscard]] bool otherCopySaves(const QByteArray &bytes)
{
    return writeBytes(QStringLiteral("Data/sms.txt.other"), bytes) && ::rename("Data/sms.txt.other", "Data/sms.txt") == 0;
}

// Another copy's save, by the system's calls alone (for a forked child):
// a new file renamed over the message file.
bool saveAsAnotherCopy(const char *bytes)
{
    const int fd = ::open("Data/sms.txt.other", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const ssize_t size = ssize_t(std::strlen(bytes));
    const bool written = fd >= 0 && ::write(fd, bytes, size_t(size)) == size;
    return fd >= 0 && ::close(fd) == 0 && written && ::rename("Data/sms.txt.other", "Data/sms.txt") == 0;
}

struct stat statOf(const char *path)
{
    struct stat st = {};
    if (::stat(path, &st) != 0)
        st.st_ino = 0;
    return st;
}

// Fails the nth call of one kind that the store makes, with error, for as
// long as it lives; counts the calls of that kind meanwhile.
class StoreFault
{
public:
    StoreFault(datafiles::sys::Call call, int nth, int error)
    {
        datafiles::sys::setFaultForTests([this, call, nth, error](datafiles::sys::Call made) {
            return made == call && ++m_calls == nth ? error : 0;
        });
    }
    ~StoreFault() { datafiles::sys::setFaultForTests({}); }
    StoreFault(const StoreFault &) = delete;
    StoreFault &operator=(const StoreFault &) = delete;

    int calls() const { return m_calls; }

private:
    int m_calls = 0;
};

// A program that rewrites the file where it stands, as an editor may.
[[nodiscard]] bool writtenInPlace(const QByteArray &bytes)
{
    return writeBytes(QStringLiteral("Data/sms.txt"), bytes);
}

} // namespace

class TestMessages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QGuiApplication::clipboard()->clear(); }

    void cleanup() { fixture.reset(); }

    void buttonStates_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("selected"); // -1: none
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("itemsAfter");
        QTest::addColumn<QByteArray>("fileAfter");
        QTest::addColumn<QString>("buttonsAfter"); // copy, delete, all: 1 enabled, 0 disabled

        const QByteArray two("a\r\nb\r\n");
        QTest::newRow("save, empty list") << "save" << QByteArray() << -1 << int(Yes) << QStringList{"new"}
                                          << QByteArray("new\r\n") << "001";
        QTest::newRow("save, item selected") << "save" << two << 0 << int(Yes) << QStringList{"a", "b", "new"}
                                             << QByteArray("a\r\nb\r\nnew\r\n") << "111";
        QTest::newRow("copy") << "copy" << two << 1 << int(Yes) << QStringList{"a", "b"} << two << "111";
        QTest::newRow("delete selected, Áno") << "delete" << two << 0 << int(Yes) << QStringList{"b"}
                                              << QByteArray("b\r\n") << "001";
        QTest::newRow("delete the only one, Áno") << "delete" << QByteArray("a\r\n") << 0 << int(Yes)
                                                  << QStringList{} << QByteArray() << "000";
        QTest::newRow("delete selected, Nie") << "delete" << two << 0 << int(No) << QStringList{"a", "b"} << two
                                              << "111";
        QTest::newRow("delete selected, Escape") << "delete" << two << 1 << int(Escape) << QStringList{"a", "b"}
                                                 << two << "111";
        QTest::newRow("delete selected, close request") << "delete" << two << 1 << int(CloseRequest)
                                                        << QStringList{"a", "b"} << two << "111";
        QTest::newRow("delete all, Áno") << "all" << two << 1 << int(Yes) << QStringList{} << QByteArray() << "000";
        QTest::newRow("delete all, Nie") << "all" << two << 1 << int(No) << QStringList{"a", "b"} << two << "111";
        QTest::newRow("select") << "select" << two << -1 << int(Yes) << QStringList{"a", "b"} << two << "111";
    }
    void buttonStates()
    {
        QFETCH(QString, handler);
        QFETCH(QByteArray, file);
        QFETCH(int, selected);
        QFETCH(int, answer);
        QFETCH(QStringList, itemsAfter);
        QFETCH(QByteArray, fileAfter);
        QFETCH(QString, buttonsAfter);

        QVERIFY(start(file));
        Form1->Edit1->setText(QStringLiteral("new"));
        if (selected >= 0) {
            select(selected);
            QCOMPARE(Form1->ListBox1->itemIndex(), selected);
        }
        if (handler == u"save") {
            Form1->Button5Click(nullptr);
        } else if (handler == u"copy") {
            Form1->Button3Click(nullptr);
        } else if (handler == u"delete") {
            answerConfirmation(Answer(answer));
            Form1->Button7Click(nullptr);
        } else if (handler == u"all") {
            answerConfirmation(Answer(answer));
            Form1->Button6Click(nullptr);
        } else {
            select(1);
        }
        QCOMPARE(Form1->ListBox1->Items->toList(), itemsAfter);
        QCOMPARE(readBytes("Data/sms.txt"), fileAfter);
        QCOMPARE(buttons(), buttonsAfter);
        if (handler == u"delete" || handler == u"all") {
            const bool deleted = answer == Yes;
            QCOMPARE(Form1->ListBox1->itemIndex(), deleted ? -1 : selected);
            // The main window has the focus back where it was.
            QTRY_COMPARE(QApplication::activeWindow(), Form1);
            QCOMPARE(QApplication::focusWidget(), Form1->ListBox1);
        }
    }

    void saveTwiceGivesTwoEqualItems()
    {
        QVERIFY(start(QByteArray()));
        Form1->Edit1->setText(QStringLiteral("Ahoj č"));
        QTest::keyClick(Form1->Edit1, Qt::Key_Return);
        QCOMPARE(clipboard(), QStringLiteral("Ahoj č"));
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("Ahoj č"));
        QCOMPARE(Form1->Edit1->selectedText(), QStringLiteral("Ahoj č"));
        QTest::keyClick(Form1->Edit1, Qt::Key_Return);
        QCOMPARE(Form1->ListBox1->Items->toList(), (QStringList{QStringLiteral("Ahoj č"), QStringLiteral("Ahoj č")}));
        QCOMPARE(readBytes("Data/sms.txt"), QByteArray("Ahoj \xE8\r\nAhoj \xE8\r\n"));
        QCOMPARE(Form1->ListBox1->itemIndex(), -1); // the new item is not selected
        // The next key starts a new message.
        QTest::keyClick(Form1->Edit1, Qt::Key_X);
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("x"));
    }

    void saveKeepsSelectionAndScroll()
    {
        QByteArray many;
        for (int i = 0; i < 50; ++i)
            many += "m" + QByteArray::number(i) + "\r\n";
        QVERIFY(start(many));
        select(2);
        Form1->Edit1->setText(QStringLiteral("last"));
        Form1->Button5Click(nullptr);
        QCOMPARE(Form1->ListBox1->itemIndex(), 2);
        QCOMPARE(Form1->ListBox1->indexAt(QPoint(2, 2)).row(), 0); // not scrolled to the new item
        QCOMPARE(Form1->ListBox1->Items->count(), 51);
    }

    void enterInTheListSavesTheFieldAgain()
    {
        QVERIFY(start(QByteArray("a\r\n")));
        Form1->Edit1->setText(QStringLiteral("again"));
        select(0);
        QTRY_COMPARE(QApplication::focusWidget(), Form1->ListBox1);
        QTest::keyClick(Form1->ListBox1, Qt::Key_Return);
        QCOMPARE(Form1->ListBox1->Items->toList(), (QStringList{"a", "again"}));
    }

    void deleteGoesBySelectionNotByText()
    {
        QVERIFY(start(QByteArray("x\r\nsame\r\ny\r\nsame\r\nz\r\n")));
        select(3);
        answerConfirmation(EnterKey); // the first showing: Enter answers Áno
        Form1->Button7Click(nullptr);
        QCOMPARE(Form1->ListBox1->Items->toList(), (QStringList{"x", "same", "y", "z"}));
        QCOMPARE(readBytes("Data/sms.txt"), QByteArray("x\r\nsame\r\ny\r\nz\r\n"));
        QCOMPARE(Form1->ListBox2->Items->toList(), (QStringList{"x", "same", "y", "z"}));
    }

    void copyLeavesTheMessageOnTheClipboardAndTheFieldEmpty()
    {
        QVERIFY(start(QByteArray("saved one\r\n")));
        Form1->Edit1->setText(QStringLiteral("other text"));
        select(0);
        QTest::mouseClick(Form1->Button3, Qt::LeftButton);
        QCOMPARE(clipboard(), QStringLiteral("saved one"));
        QCOMPARE(Form1->Edit1->text(), QString());
        QCOMPARE(Form1->Panel2->text(), QStringLiteral("0"));
        QVERIFY(!Form1->Button5->isEnabled());
        QVERIFY(!Form1->Button2->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), Form1->Edit1);
        QCOMPARE(Form1->ListBox1->itemIndex(), 0);
        QVERIFY(Form1->Button3->isEnabled());
    }

    void copyWithAnEmptyItemSelected()
    {
        QVERIFY(start(QByteArray("a\r\n\r\nb\r\n")));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        Form1->Edit1->setText(QStringLiteral("kept"));
        select(1);
        Form1->Button3Click(nullptr);
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("kept"));
        QCOMPARE(clipboard(), QStringLiteral("before"));
        QTRY_COMPARE(QApplication::focusWidget(), Form1->Edit1);
    }

    void keyboardSelectionArmsTheButtons()
    {
        QVERIFY(start(QByteArray("a\r\nb\r\n")));
        Form1->ListBox1->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), Form1->ListBox1);
        QTest::keyClick(Form1->ListBox1, Qt::Key_Down);
        QVERIFY(Form1->ListBox1->itemIndex() >= 0);
        QVERIFY(Form1->Button3->isEnabled());
        QVERIFY(Form1->Button7->isEnabled());
    }

    // Only the left button selects: a right or middle click on an item,
    // single or double, neither selects it nor arms copy and delete.
    void onlyTheLeftButtonSelects_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
    }
    void onlyTheLeftButtonSelects()
    {
        QFETCH(int, button);
        QVERIFY(start(QByteArray("a\r\nb\r\n")));
        QTRY_COMPARE(QApplication::focusWidget(), Form1->Edit1);
        QWidget *view = Form1->ListBox1->viewport();
        const QPoint second = rowCentre(1);
        QTest::mouseClick(view, Qt::MouseButton(button), {}, second);
        QTest::mouseDClick(view, Qt::MouseButton(button), {}, second);
        // Nor does it take the focus: what is typed next goes to the field.
        QCOMPARE(QApplication::focusWidget(), Form1->Edit1);
        QCOMPARE(Form1->ListBox1->itemIndex(), -1);
        QCOMPARE(buttons(), QStringLiteral("001"));

        // The left button gives the list the focus, and selects.
        Form1->Edit1->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), Form1->Edit1);
        QTest::mouseClick(view, Qt::LeftButton, {}, rowCentre(0));
        QCOMPARE(QApplication::focusWidget(), Form1->ListBox1);
        QCOMPARE(Form1->ListBox1->itemIndex(), 0);
        QTest::mouseClick(view, Qt::MouseButton(button), {}, second);
        QTest::mouseDClick(view, Qt::MouseButton(button), {}, second);
        QCOMPARE(Form1->ListBox1->itemIndex(), 0);
    }

    // One item stays selected: Ctrl+click or Ctrl+Space on the selected
    // item keeps it, while copy and delete stay armed.
    void ctrlKeepsTheSelection()
    {
        QVERIFY(start(QByteArray("a\r\nb\r\n")));
        QWidget *view = Form1->ListBox1->viewport();
        select(1);
        QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, rowCentre(1));
        QCOMPARE(Form1->ListBox1->itemIndex(), 1);
        QTest::keyClick(Form1->ListBox1, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(Form1->ListBox1->itemIndex(), 1);
        QCOMPARE(buttons(), QStringLiteral("111"));
        // Ctrl+click on another item selects that one alone.
        QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, rowCentre(0));
        QCOMPARE(Form1->ListBox1->itemIndex(), 0);
        QCOMPARE(Form1->ListBox1->selectionModel()->selectedRows().size(), 1);
    }

    void confirmationRemembersItsFocus()
    {
        QVERIFY(start(QByteArray("a\r\nb\r\nc\r\nd\r\n")));
        // First showing: the focus on "Áno", centred on the screen.
        whenModal([](QWidget *modal) {
            auto *f = qobject_cast<TForm2 *>(modal);
            QCOMPARE(QApplication::focusWidget(), f->Button1);
            QVERIFY(f->Button1->isDefault());
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            QVERIFY(qAbs(f->frameGeometry().center().x() - screen.center().x()) <= 4);
            QVERIFY(qAbs(f->frameGeometry().center().y() - screen.center().y()) <= 4);
            QTest::mouseClick(f->Button2, Qt::LeftButton); // "Nie" takes the focus
        });
        select(0);
        Form1->Button7Click(nullptr);
        QCOMPARE(Form1->ListBox1->Items->count(), 4);

        // Moved by the user; the next showing comes back there, and Enter
        // answers "Nie", whose focus was kept.
        Form2->move(20, 30);
        whenModal([](QWidget *modal) {
            auto *f = qobject_cast<TForm2 *>(modal);
            QCOMPARE(f->pos(), QPoint(20, 30));
            QCOMPARE(QApplication::focusWidget(), f->Button2);
            pressKey(f, Qt::Key_Return);
        });
        Form1->Button6Click(nullptr);
        QCOMPARE(Form1->ListBox1->Items->count(), 4);

        // Escape moves nothing: after Tab to "Áno" and Escape, Enter at the
        // next showing answers "Áno".
        whenModal([](QWidget *modal) {
            auto *f = qobject_cast<TForm2 *>(modal);
            f->Button1->setFocus(Qt::TabFocusReason);
            pressKey(f, Qt::Key_Escape);
        });
        Form1->Button6Click(nullptr);
        QCOMPARE(Form1->ListBox1->Items->count(), 4);
        answerConfirmation(EnterKey);
        Form1->Button6Click(nullptr);
        QCOMPARE(Form1->ListBox1->Items->count(), 0);
    }

    void confirmationWindow()
    {
        QVERIFY(Form2 == nullptr);
        QVERIFY(start(QByteArray()));
        QCOMPARE(Form2->windowTitle(), QStringLiteral("Vymazať?"));
        QCOMPARE(Form2->StaticText1->text(), QStringLiteral("Skutočne Zmazať?"));
        QCOMPARE(Form2->Button1->text(), QStringLiteral("Áno"));
        QCOMPARE(Form2->Button2->text(), QStringLiteral("Nie"));
        QCOMPARE(Form2->Button1->geometry(), QRect(8, 24, 65, 25));
        QCOMPARE(Form2->Button2->geometry(), QRect(80, 24, 65, 25));
        QCOMPARE(Form2->Button1->modalResult(), int(mrYes));
        QVERIFY(Form2->Button2->defaultButton() && Form2->Button2->cancelButton());
        const Qt::WindowFlags flags = Form2->windowFlags();
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
        QVERIFY(!(flags & Qt::WindowSystemMenuHint));
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    }

    void clockRunsWhileTheDialogIsOpen()
    {
        QVERIFY(start(QByteArray("a\r\n")));
        QTRY_VERIFY(!Form1->Panel1->text().isEmpty());
        QString during;
        whenModal([&during](QWidget *modal) {
            const QString first = Form1->Panel1->text();
            QTRY_VERIFY_WITH_TIMEOUT(Form1->Panel1->text() != first, 2500);
            during = Form1->Panel1->text();
            pressKey(modal, Qt::Key_Escape);
        });
        Form1->Button6Click(nullptr);
        QVERIFY(!during.isEmpty());
    }

    void saveFailureKeepsTheItemAndTheFile_data()
    {
        QTest::addColumn<bool>("directory"); // else: a read-only file
        QTest::newRow("a folder where the file stood") << true;
        QTest::newRow("a read-only file") << false;
    }
    void saveFailureKeepsTheItemAndTheFile()
    {
        QFETCH(bool, directory);
        QVERIFY(start(QByteArray("old\r\n")));
        if (directory) {
            QVERIFY(QFile::remove("Data/sms.txt"));
            QVERIFY(QDir().mkdir("Data/sms.txt"));
        } else {
            QVERIFY(::chmod("Data/sms.txt", 0444) == 0);
        }
        const QStringList before = dataListing();
        Form1->Edit1->setText(QStringLiteral("abcd"));
        Form1->Edit1->setSelection(1, 2);
        Form1->Button6->setEnabled(false); // to see that the last step is skipped
        ErrorBox box;
        box.arm();
        QTest::keyClick(Form1->Edit1, Qt::Key_Return);
        QTRY_VERIFY(box.seen);
        QCOMPARE(box.caption, QStringLiteral("4")); // the title of that moment
        QCOMPARE(box.text, QStringLiteral("Cannot create file Data/sms.txt."));
        QCOMPARE(Form1->ListBox1->Items->toList(), (QStringList{"old", "abcd"}));
        QCOMPARE(Form1->Edit1->selectedText(), QStringLiteral("bc")); // not selected whole
        QCOMPARE(clipboard(), QString());                              // not copied
        QVERIFY(!Form1->Button6->isEnabled());
        QCOMPARE(dataListing(), before);
        if (!directory)
            QCOMPARE(readBytes("Data/sms.txt"), QByteArray("old\r\n"));
        // The program goes on: once the file can be written, the next save
        // takes the unsaved item along.
        if (directory)
            QVERIFY(QDir().rmdir("Data/sms.txt"));
        else
            QVERIFY(::chmod("Data/sms.txt", 0644) == 0);
        Form1->Edit1->setText(QStringLiteral("next"));
        Form1->Button5Click(nullptr);
        QCOMPARE(readBytes("Data/sms.txt"), QByteArray("old\r\nabcd\r\nnext\r\n"));
    }

    // Two copies of the program share one data folder: a command that
    // writes the message file first takes in what the other copy saved.
    void anotherCopysSave_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("selected"); // -1: none
        QTest::addColumn<QByteArray>("other");
        QTest::addColumn<bool>("inPlace"); // else a new file, as a save makes
        QTest::addColumn<QStringList>("itemsAfter");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<QString>("buttonsAfter"); // copy, delete, all

        const QByteArray two("a\r\nb\r\n");
        QTest::newRow("save after the other's save")
            << "save" << QByteArray("a\r\n") << -1 << two << false << QStringList{"a", "b", "new"} << -1 << "001";
        QTest::newRow("save after an edit in place")
            << "save" << QByteArray("a\r\n") << -1 << two << true << QStringList{"a", "b", "new"} << -1 << "001";
        QTest::newRow("save into an emptied file")
            << "save" << two << -1 << QByteArray() << false << QStringList{"new"} << -1 << "001";
        QTest::newRow("save keeps the selected message selected")
            << "save" << two << 1 << QByteArray("x\r\na\r\nb\r\n") << false << QStringList{"x", "a", "b", "new"}
            << 2 << "111";
        QTest::newRow("save after the selected message went")
            << "save" << two << 1 << QByteArray("a\r\n") << false << QStringList{"a", "new"} << -1 << "001";
        QTest::newRow("delete after the other's save")
            << "delete" << two << 0 << QByteArray("a\r\nb\r\nc\r\n") << false << QStringList{"b", "c"} << -1
            << "001";
        QTest::newRow("delete after an earlier message went")
            << "delete" << QByteArray("a\r\nb\r\nc\r\n") << 2 << QByteArray("b\r\nc\r\n") << false
            << QStringList{"b"} << -1 << "001";
        QTest::newRow("delete after the selected message went")
            << "delete" << two << 1 << QByteArray("a\r\nc\r\n") << false << QStringList{"a", "c"} << -1 << "001";
        QTest::newRow("delete the second of two equal messages")
            << "delete" << QByteArray("x\r\ny\r\nx\r\n") << 2 << QByteArray("y\r\nx\r\n") << false
            << QStringList{"y"} << -1 << "001";
        QTest::newRow("delete the last one after the other emptied the file")
            << "delete" << QByteArray("a\r\n") << 0 << QByteArray() << false << QStringList{} << -1 << "000";
        QTest::newRow("delete all after the other's save")
            << "all" << QByteArray("a\r\n") << -1 << two << false << QStringList{} << -1 << "000";
    }
    void anotherCopysSave()
    {
        QFETCH(QString, handler);
        QFETCH(QByteArray, file);
        QFETCH(int, selected);
        QFETCH(QByteArray, other);
        QFETCH(bool, inPlace);
        QFETCH(QStringList, itemsAfter);
        QFETCH(int, selectedAfter);
        QFETCH(QString, buttonsAfter);

        QVERIFY(start(file));
        if (selected >= 0)
            select(selected);
        if (inPlace)
            QVERIFY(writtenInPlace(other));
        else
            QVERIFY(otherCopySaves(other));
        if (handler == u"save") {
            Form1->Edit1->setText(QStringLiteral("new"));
            Form1->Button5Click(nullptr);
            QCOMPARE(clipboard(), QStringLiteral("new")); // the command ran whole
        } else {
            answerConfirmation(Yes);
            if (handler == u"delete")
                Form1->Button7Click(nullptr);
            else
                Form1->Button6Click(nullptr);
        }

        QCOMPARE(Form1->ListBox1->Items->toList(), itemsAfter);
        QByteArray expected;
        for (const QString &item : itemsAfter)
            expected += item.toLatin1() + "\r\n";
        QCOMPARE(readBytes("Data/sms.txt"), expected);
        QCOMPARE(Form1->ListBox1->itemIndex(), selectedAfter);
        QCOMPARE(buttons(), buttonsAfter);
        QCOMPARE(dataEntries(), (QStringList{"sms.txt", "sms1.txt", "sms2.txt"}));
    }

    // A message whose save failed waits at the end of the list for the next
    // save, also when another copy saved in between: a file that refuses
    // the write, or another copy that stalls in its save while it holds the
    // folder's lock (a save here waits for it only so long, then fails as a
    // refused write does, writing nothing).
    void unsavedMessageOutlivesAnotherCopysSave_data()
    {
        QTest::addColumn<bool>("lockKept"); // else the file is read-only
        QTest::newRow("read-only file") << false;
        QTest::newRow("another copy keeps the lock") << true;
    }
    void unsavedMessageOutlivesAnotherCopysSave()
    {
        QFETCH(bool, lockKept);
        QVERIFY(start(QByteArray("old\r\n")));
        // The other copy's save, read before this copy's attempt, ends only
        // once it is told to go.
        std::unique_ptr<LockHolder> other;
        if (lockKept)
            other = std::make_unique<LockHolder>([] { return saveAsAnotherCopy("old\r\nother\r\n"); });
        else
            QVERIFY(::chmod("Data/sms.txt", 0444) == 0);
        ErrorBox box;
        box.arm();
        Form1->Edit1->setText(QStringLiteral("mine"));
        TApplication::guard([] { Form1->Button5Click(nullptr); });
        QTRY_VERIFY(box.seen);
        QCOMPARE(box.text, QStringLiteral("Cannot create file Data/sms.txt."));
        QCOMPARE(readBytes("Data/sms.txt"), QByteArray("old\r\n"));
        QCOMPARE(Form1->ListBox1->Items->toList(), (QStringList{"old", "mine"}));
        if (lockKept) {
            QVERIFY(other->letGo());
        } else {
            QVERIFY(::chmod("Data/sms.txt", 0644) == 0);
            QVERIFY(otherCopySaves("old\r\nother\r\n"));
        }

        Form1->Edit1->setText(QStringLiteral("next"));
        Form1->Button5Click(nullptr);
        QCOMPARE(readBytes("Data/sms.txt"), QByteArray("old\r\nother\r\nmine\r\nnext\r\n"));
        QCOMPARE(Form1->ListBox1->Items->toList(), (QStringList{"old", "other", "mine", "next"}));
    }

    // While another copy holds the folder's lock for its own save, a save
    // here waits for it, then appends to what that copy wrote.
    void saveWaitsForAnotherCopysLock()
    {
        QVERIFY(start(QByteArray("a\r\n")));
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            const int dir = ::open("Data", O_RDONLY | O_DIRECTORY);
            if (dir < 0 || ::flock(dir, LOCK_EX) != 0)
                ::_exit(1);
            // The first thing this copy's save does in the folder shows here:
            // it opens the folder to ask for the lock, or, not waiting for
            // it, makes its new file there.
            const int watch = ::inotify_init1(IN_CLOEXEC);
            if (watch < 0 || ::inotify_add_watch(watch, "Data", IN_OPEN | IN_CREATE | IN_MOVED_TO) < 0)
                ::_exit(5);
            if (::write(ready[1], "x", 1) != 1)
                ::_exit(2);
            // The other copy writes only once that save has begun: one that
            // did not wait has read the list by then. (30 s: a bound, should
            // nothing come.)
            struct pollfd begun = {watch, POLLIN, 0};
            if (::poll(&begun, 1, 30 * 1000) != 1)
                ::_exit(6);
            ::_exit(saveAsAnotherCopy("a\r\nb\r\n") ? 0 : 3);
        }
        ::close(ready[1]);
        char c = 0;
        QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
        ::close(ready[0]);

        Form1->Edit1->setText(QStringLiteral("new"));
        Form1->Button5Click(nullptr);
        int status = -1;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(readBytes("Data/sms.txt"), QByteArray("a\r\nb\r\nnew\r\n"));
    }

    // A save that cannot learn whether the other copy saved (the folder or
    // the file cannot be opened or looked at, the lock cannot be had) must
    // not write the list it could not check: each open, look, lock and
    // rename of the command fails in turn, and every time the file keeps
    // what the other copy saved, with the new message in it only where the
    // command went through.
    void faultAtEachStepKeepsTheOtherCopysMessages_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("goesOn"); // the save has another way, and takes it
        QTest::newRow("an open") << int(datafiles::sys::Call::Open) << EMFILE << false;
        QTest::newRow("a look at a file") << int(datafiles::sys::Call::Stat) << EIO << false;
        QTest::newRow("the lock") << int(datafiles::sys::Call::Lock) << EIO << false;
        QTest::newRow("a rename") << int(datafiles::sys::Call::Rename) << EIO << false;
        QTest::newRow("a link") << int(datafiles::sys::Call::Link) << EIO << false;
        // A new file without a name failed: one with a name takes the bytes.
        QTest::newRow("an unnamed open") << int(datafiles::sys::Call::OpenUnnamed) << EMFILE << true;
    }
    void faultAtEachStepKeepsTheOtherCopysMessages()
    {
        QFETCH(int, call);
        QFETCH(int, error);
        QFETCH(bool, goesOn);
        QVERIFY(start(QByteArray("a\r\n")));
        QByteArray theirs("a\r\n");
        int failed = 0;
        int faulted = 0;
        for (int nth = 1;; ++nth) {
            QVERIFY2(nth < 100, "the command never ends without the fault");
            theirs += "theirs " + QByteArray::number(nth) + "\r\n";
            QVERIFY(otherCopySaves(theirs));
            const QString mine = QStringLiteral("mine %1").arg(nth);
            Form1->Edit1->setText(mine);
            bool threw = false;
            int calls = 0;
            {
                const StoreFault fault(datafiles::sys::Call(call), nth, error);
                try {
                    Form1->Button5Click(nullptr);
                } catch (const Exception &e) {
                    threw = true;
                    // The errors of a failed write or reload, as ever.
                    const QStringList fileErrors{QStringLiteral("Cannot create file Data/sms.txt"),
                                                 QStringLiteral("Cannot open file Data/sms.txt"),
                                                 QStringLiteral("Stream write error")};
                    QVERIFY2(fileErrors.contains(e.message()), qPrintable(e.message()));
                }
                calls = fault.calls();
            }
            const QByteArray file = readBytes("Data/sms.txt");
            QVERIFY2(file.startsWith(theirs), qPrintable(QStringLiteral("fault at call %1: %2").arg(nth).arg(QString::fromLatin1(file))));
            QVERIFY(Form1->ListBox1->Items->toList().contains(mine));
            if (!threw) {
                QVERIFY2(file.endsWith(mine.toLatin1() + "\r\n"), qPrintable(QString::fromLatin1(file)));
                theirs = file;
            } else {
                ++failed;
            }
            if (calls < nth)
                break; // the command made fewer such calls: each one had its turn
            ++faulted;
            QCOMPARE(dataEntries(), (QStringList{"sms.txt", "sms1.txt", "sms2.txt"}));
        }
        QVERIFY(faulted > 0);
        if (goesOn)
            QCOMPARE(failed, 0);
        else
            QVERIFY(failed > 0);
        // Once nothing stands in the way, every message of both is saved.
        Form1->Edit1->setText(QStringLiteral("last"));
        Form1->Button5Click(nullptr);
        const QStringList items = Form1->ListBox1->Items->toList();
        QCOMPARE(readBytes("Data/sms.txt"), items.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
        for (const QByteArray &line : theirs.split('\n'))
            QVERIFY(line.isEmpty() || items.contains(QString::fromLatin1(line.chopped(1))));
        QCOMPARE(dataEntries(), (QStringList{"sms.txt", "sms1.txt", "sms2.txt"}));
    }

    // A message whose save failed is in the list but not in the file: the
    // end of the program saves it once more, under the lock, and where that
    // fails too the error box says so before the end. An end with every
    // message in the file writes nothing.
    void endSavesWhatTheFileLacks_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("failedSave");
        QTest::addColumn<bool>("lockKept"); // at the end too
        for (const char *how : {"Koniec", "Escape", "close request"}) {
            QTest::addRow("%s, nothing unsaved", how) << how << false << false;
            QTest::addRow("%s after a failed save", how) << how << true << false;
        }
        QTest::addRow("the lock kept to the end") << "Koniec" << true << true;
    }
    void endSavesWhatTheFileLacks()
    {
        QFETCH(QString, how);
        QFETCH(bool, failedSave);
        QFETCH(bool, lockKept);
        QVERIFY(start(QByteArray("old\r\n")));
        Form1->Edit1->setText(QStringLiteral("saved"));
        Form1->Button5Click(nullptr);
        std::unique_ptr<LockHolder> other;
        if (failedSave) {
            other = std::make_unique<LockHolder>();
            ErrorBox box;
            box.arm();
            Form1->Edit1->setText(QStringLiteral("mine"));
            TApplication::guard([] { Form1->Button5Click(nullptr); });
            QTRY_VERIFY(box.seen);
            QCOMPARE(readBytes("Data/sms.txt"), QByteArray("old\r\nsaved\r\n"));
            if (!lockKept) {
                QVERIFY(other->letGo());
                // Another copy saved meanwhile: its message stays too.
                QVERIFY(otherCopySaves("old\r\nsaved\r\nother\r\n"));
            }
        }
        const struct stat before = statOf("Data/sms.txt");

        // Only an end that fails shows a box. (One that came unasked would
        // keep the end waiting: the test would not finish.)
        ErrorBox box;
        if (lockKept)
            box.arm();
        if (how == u"Koniec")
            QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        else if (how == u"Escape")
            QTest::keyClick(Form1->Edit1, Qt::Key_Escape);
        else
            Form1->close();
        QVERIFY(!Form1->isVisible());

        if (!failedSave) {
            const struct stat after = statOf("Data/sms.txt");
            QCOMPARE(after.st_ino, before.st_ino); // nothing written
            QCOMPARE(readBytes("Data/sms.txt"), QByteArray("old\r\nsaved\r\n"));
        } else if (!lockKept) {
            QCOMPARE(readBytes("Data/sms.txt"), QByteArray("old\r\nsaved\r\nother\r\nmine\r\n"));
        } else {
            QTRY_VERIFY(box.seen);
            QCOMPARE(box.text, QStringLiteral("Cannot create file Data/sms.txt."));
            QCOMPARE(readBytes("Data/sms.txt"), QByteArray("old\r\nsaved\r\n"));
            QVERIFY(other->letGo());
        }
        QCOMPARE(dataEntries(), (QStringList{"sms.txt", "sms1.txt", "sms2.txt"}));
    }

    void deleteFailures_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("lockKept"); // else the file is read-only
        QTest::newRow("delete selected") << false << false;
        QTest::newRow("delete all") << true << false;
        QTest::newRow("delete selected, the lock kept") << false << true;
        QTest::newRow("delete all, the lock kept") << true << true;
    }
    void deleteFailures()
    {
        QFETCH(bool, all);
        QFETCH(bool, lockKept);
        QVERIFY(start(QByteArray("a\r\nb\r\nc\r\n")));
        select(1);
        std::unique_ptr<LockHolder> other;
        if (lockKept)
            other = std::make_unique<LockHolder>();
        else
            QVERIFY(::chmod("Data/sms.txt", 0444) == 0);
        ErrorBox box;
        answerConfirmation(Yes);
        box.arm(); // the error box follows the confirmation
        // As the button's click runs it: an error is shown, not thrown on.
        TApplication::guard([all] {
            if (all)
                Form1->Button6Click(nullptr);
            else
                Form1->Button7Click(nullptr);
        });
        QTRY_VERIFY(box.seen);
        QCOMPARE(box.text, QStringLiteral("Cannot create file Data/sms.txt."));
        QCOMPARE(readBytes("Data/sms.txt"), QByteArray("a\r\nb\r\nc\r\n"));
        QCOMPARE(buttons(), QStringLiteral("111")); // unchanged
        if (all) {
            QCOMPARE(Form1->ListBox1->Items->count(), 0);
        } else {
            QCOMPARE(Form1->ListBox1->Items->toList(), (QStringList{"a", "b", "c"}));
            QCOMPARE(Form1->ListBox1->itemIndex(), 1);
            QCOMPARE(Form1->ListBox2->Items->toList(), lockKept ? QStringList() : (QStringList{"a", "c"}));
        }
        ::chmod("Data/sms.txt", 0644);
    }

private:
    // The main window over a data file sms.txt holding those bytes, or none.
    [[nodiscard]] bool start(const QByteArray &messages)
    {
        fixture.reset(new MainWindowFixture);
        return fixture->start(QStringLiteral("sms.txt"), messages);
    }

    std::unique_ptr<MainWindowFixture> fixture;
};

POCITKO_TEST_MAIN(TestMessages)
#include "tst_messages.moc"
