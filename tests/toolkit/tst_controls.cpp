#include "../common/testmain.h"
#include "../common/typing.h"

#include "toolkit/caption.h"
#include "toolkit/tbutton.h"
#include "toolkit/tedit.h"
#include "toolkit/tpanel.h"
#include "toolkit/tstatictext.h"

#include <QAction>
#include <QClipboard>
#include <QFontInfo>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QLibraryInfo>
#include <QMenu>
#include <QHelpEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolTip>
#include <QVBoxLayout>

#include <optional>

namespace {

// Counts the font changes a widget receives.
class FontChangeCounter : public QObject
{
public:
    explicit FontChangeCounter(QWidget *w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::FontChange)
            ++count;
        return false;
    }
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// A window with a field and a button, shown and active, so that focus and
// paint events arrive as they do on a desktop.
struct FieldWindow
{
    QWidget window;
    TEdit *edit = new TEdit(&window);
    QPushButton *other = new QPushButton(QStringLiteral("other"), &window);

    FieldWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
    }
    bool ready() { return QTest::qWaitForWindowActive(&window); }
};

// Chooses "Undo" in the field's context menu, as a user would.
void triggerMenuUndo(TEdit *edit)
{
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(edit, &event);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr);
    const QString undoText = QCoreApplication::translate("QLineEdit", "&Undo");
    QAction *undo = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->text().section(u'\t', 0, 0) == undoText)
            undo = a;
    }
    QVERIFY(undo && undo->isEnabled());
    undo->trigger();
    menu->close();
}

} // namespace

class TestControls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The "&" marks as the button's accelerator and the spoken caption read
    // them.
    void captionMarks_data()
    {
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("accelerator"); // empty: none
        QTest::newRow("first letter") << "&Koniec" << "Koniec" << "K";
        QTest::newRow("inside") << QStringLiteral("V&ymaž") << QStringLiteral("Vymaž") << "y";
        QTest::newRow("before a dot") << "&O.K." << "O.K." << "O";
        QTest::newRow("no mark") << "Storno" << "Storno" << "";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("doubled") << "&&a" << "&a" << "";
        QTest::newRow("doubled, then a mark") << "a&&&b" << "a&b" << "b";
        QTest::newRow("two marks: the first counts") << "&a&b" << "ab" << "a";
        QTest::newRow("at the end") << "end&" << "end" << "";
        QTest::newRow("marked ampersand pair at the end") << "x&&" << "x&" << "";
    }
    void captionMarks()
    {
        QFETCH(QString, marked);
        QFETCH(QString, shown);
        QFETCH(QString, accelerator);
        const Caption caption = Caption::read(marked);
        QCOMPARE(caption.shown, shown);
        QCOMPARE(caption.accelerator.isNull() ? QString() : QString(caption.accelerator), accelerator);
        TButton button;
        button.setText(marked);
        QCOMPARE(button.accelerator(), caption.accelerator);
    }

    void setTextWithSameTextDoesNothing()
    {
        TEdit edit;
        edit.setText(QStringLiteral("abc"));
        edit.setSelection(1, 1);
        QSignalSpy changes(&edit, &QLineEdit::textChanged);
        edit.setText(QStringLiteral("abc"));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(edit.selectedText(), QStringLiteral("b"));
        edit.setText(QStringLiteral("abd"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toString(), QStringLiteral("abd"));
    }

    void entry_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        QTest::newRow("typing stops at the limit") << 5 << QString() << false << false
                                                   << QStringLiteral("abcdefg") << QStringLiteral("abcde");
        QTest::newRow("full field refuses a key") << 160 << repeated('a', 160) << false << false
                                                  << QStringLiteral("x") << repeated('a', 160);
        QTest::newRow("paste inserts what fits") << 160 << repeated('a', 150) << false << true
                                                 << repeated('b', 20) << repeated('a', 150) + repeated('b', 10);
        QTest::newRow("paste over a selection") << 5 << QStringLiteral("ab") << true << true
                                                << QStringLiteral("123456") << QStringLiteral("12345");
        QTest::newRow("no limit: the field's maximum") << 0 << QString() << false << true
                                                       << repeated('z', 70000) << repeated('z', TEdit::kMaximumLength);
        QTest::newRow("negative limit: the field's maximum") << -5 << repeated('a', 40000) << false << true
                                                             << repeated('z', 30000)
                                                             << repeated('a', 40000) + repeated('z', TEdit::kMaximumLength - 40000);
        QTest::newRow("too long already: no key") << 3 << QStringLiteral("abcdef") << false << false
                                                  << QStringLiteral("x") << QStringLiteral("abcdef");
        QTest::newRow("emoji typed becomes ?") << 0 << QStringLiteral("a") << false << false
                                               << QStringLiteral("😀") << QStringLiteral("a?");
        QTest::newRow("pasted lines become blanks") << 0 << QString() << false << true
                                                    << QStringLiteral("x\r\ny\nz") << QStringLiteral("x y z");
        QTest::newRow("line break counts against the limit once") << 3 << QString() << false << true
                                                                   << QStringLiteral("a\r\nbc") << QStringLiteral("a b");
        QTest::newRow("cyrillic pasted") << 0 << QString() << false << true << QStringLiteral("жж")
                                         << QStringLiteral("??");
    }
    void entry()
    {
        QFETCH(int, limit);
        QFETCH(QString, start);
        QFETCH(bool, selectAll);
        QFETCH(bool, paste);
        QFETCH(QString, input);
        QFETCH(QString, expected);

        TEdit edit;
        edit.setText(start);
        edit.setMaxLength(limit);
        QCOMPARE(edit.text(), start); // a new limit never cuts
        if (selectAll)
            edit.selectAll();
        else
            edit.end(false);
        if (paste) {
            QGuiApplication::clipboard()->setText(input);
            edit.paste();
        } else {
            type(&edit, input);
        }
        QCOMPARE(edit.text().size(), expected.size());
        QCOMPARE(edit.text(), expected);
    }

    void overLongTextCanShrinkAndGrowAgain()
    {
        TEdit edit;
        edit.setMaxLength(160);
        edit.setText(QStringLiteral("Bixel :) ") + repeated('a', 155)); // the program's own text
        QCOMPARE(edit.text().size(), 164);
        edit.end(false);
        QTest::keyClick(&edit, Qt::Key_X);
        QCOMPARE(edit.text().size(), 164);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text().size(), 159);
        QTest::keyClick(&edit, Qt::Key_X);
        QCOMPARE(edit.text().size(), 160);
        QVERIFY(edit.text().endsWith(u'x'));
        QTest::keyClick(&edit, Qt::Key_Y);
        QCOMPARE(edit.text().size(), 160);
    }

    void programTextIsNeverCut()
    {
        TEdit edit;
        edit.setMaxLength(3);
        edit.setText(QStringLiteral("abcdefgh"));
        QCOMPARE(edit.text(), QStringLiteral("abcdefgh"));
        edit.setMaxLength(2);
        QCOMPARE(edit.text(), QStringLiteral("abcdefgh"));
        // Line breaks from the program become blanks as well.
        edit.setText(QStringLiteral("ab\ncd"));
        QCOMPARE(edit.text(), QStringLiteral("ab cd"));
    }

    void rewrittenTextChangesOnce()
    {
        TEdit edit;
        QSignalSpy changes(&edit, &QLineEdit::textChanged);
        QGuiApplication::clipboard()->setText(QStringLiteral("a\nb😀"));
        edit.paste();
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toString(), QStringLiteral("a b?"));
    }

    void insertNextToRepeatedLetters()
    {
        // "Xa" pasted after the first letter of "aXa": the cut must fall in
        // what was pasted, wherever the same letters repeat around it.
        TEdit edit;
        edit.setText(QStringLiteral("aXa"));
        edit.setMaxLength(4);
        edit.setCursorPosition(1);
        QGuiApplication::clipboard()->setText(QStringLiteral("Xa"));
        edit.paste();
        QCOMPARE(edit.text(), QStringLiteral("aXXa"));
    }

    void selectAllOnFocus_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("selected");
        QTest::newRow("tab") << int(Qt::TabFocusReason) << true;
        QTest::newRow("backtab") << int(Qt::BacktabFocusReason) << true;
        QTest::newRow("program") << int(Qt::OtherFocusReason) << true;
        QTest::newRow("accelerator") << int(Qt::ShortcutFocusReason) << true;
        QTest::newRow("mouse click") << int(Qt::MouseFocusReason) << false;
        QTest::newRow("window activated") << int(Qt::ActiveWindowFocusReason) << false;
        QTest::newRow("back from the menu bar") << int(Qt::MenuBarFocusReason) << false;
        QTest::newRow("back from a menu") << int(Qt::PopupFocusReason) << false;
    }
    void selectAllOnFocus()
    {
        QFETCH(int, reason);
        QFETCH(bool, selected);
        FieldWindow w;
        QVERIFY(w.ready());
        w.edit->setText(QStringLiteral("hello"));
        w.edit->setCursorPosition(2);
        w.other->setFocus();
        QTRY_VERIFY(w.other->hasFocus());
        w.edit->setFocus(Qt::FocusReason(reason));
        QTRY_VERIFY(w.edit->hasFocus());
        QCOMPARE(w.edit->selectedText(), selected ? QStringLiteral("hello") : QString());
    }

    // A zero would end the message file's list at the next start: it
    // becomes "?" however it comes into the field.
    void zeroNeverEnters_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("pasted") << "paste";
        QTest::newRow("set by the program") << "setText";
        QTest::newRow("composed") << "inputMethod";
    }
    void zeroNeverEnters()
    {
        QFETCH(QString, route);
        const QString withZeros = QString::fromUtf16(u"ab\0cd\0\0", 7);
        FieldWindow w;
        QVERIFY(w.ready());
        w.edit->setFocus();
        QTRY_VERIFY(w.edit->hasFocus());
        if (route == u"paste") {
            QGuiApplication::clipboard()->setText(withZeros);
            w.edit->paste();
        } else if (route == u"setText") {
            w.edit->setText(withZeros);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(withZeros);
            QApplication::sendEvent(w.edit, &commit);
        }
        QCOMPARE(w.edit->text(), QStringLiteral("ab?cd??"));
    }

    // With no text on the clipboard a paste changes nothing, the selection
    // included; with text it replaces the selection.
    void pasteWithoutText_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("expected");
        for (const char *how : {"paste()", "Ctrl+V", "Shift+Insert"}) {
            QTest::addRow("image, %s", how) << "image" << how << "hello";
            QTest::addRow("nothing, %s", how) << "nothing" << how << "hello";
            QTest::addRow("text, %s", how) << "text" << how << "bye";
        }
    }
    void pasteWithoutText()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, how);
        QFETCH(QString, expected);
        FieldWindow w;
        QVERIFY(w.ready());
        w.edit->setFocus();
        QTRY_VERIFY(w.edit->hasFocus());
        w.edit->setText(QStringLiteral("hello"));
        w.edit->selectAll();
        QClipboard *board = QGuiApplication::clipboard();
        if (clipboard == u"image") {
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(Qt::red);
            board->setImage(picture);
            QVERIFY(board->mimeData()->hasImage());
        } else if (clipboard == u"text") {
            board->setText(QStringLiteral("bye"));
        } else {
            board->clear();
        }
        QCOMPARE(board->text().isEmpty(), clipboard != u"text");
        QSignalSpy changes(w.edit, &QLineEdit::textChanged);
        if (how == u"paste()")
            w.edit->paste();
        else if (how == u"Ctrl+V")
            QTest::keyClick(w.edit, Qt::Key_V, Qt::ControlModifier);
        else
            QTest::keyClick(w.edit, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(w.edit->text(), expected);
        QCOMPARE(changes.count(), expected == u"hello" ? 0 : 1);
        if (expected == u"hello")
            QCOMPARE(w.edit->selectedText(), QStringLiteral("hello"));
    }

    // What is pasted enters cut to the room left, whatever the clipboard's
    // size, and a line break or a character outside the code page that the
    // cut falls on counts as the one character it becomes.
    void pasteCutToTheRoom_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("selectionLength");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expected");

        QTest::newRow("a million letters into 5") << 5 << QString() << 0 << repeated('x', 1000000) << repeated('x', 5);
        QTest::newRow("line breaks all along") << 4 << QString() << 0 << QStringLiteral("\r\n").repeated(100000)
                                               << repeated(' ', 4);
        QTest::newRow("CR LF on the cut") << 3 << QString() << 0 << QStringLiteral("ab\r\ncd") << QStringLiteral("ab ");
        QTest::newRow("CR LF just past the room") << 2 << QString() << 0 << QStringLiteral("ab\r\n")
                                                  << QStringLiteral("ab");
        QTest::newRow("emoji on the cut") << 2 << QString() << 0 << QStringLiteral("a😀b") << QStringLiteral("a?");
        QTest::newRow("emojis all along") << 3 << QString() << 0 << QStringLiteral("😀").repeated(50000)
                                          << QStringLiteral("???");
        QTest::newRow("over a selection") << 6 << QStringLiteral("abcdef") << 3 << repeated('z', 100000)
                                          << QStringLiteral("zzzdef");
        QTest::newRow("field over its limit, a selection") << 2 << QStringLiteral("abcdef") << 3 << QStringLiteral("zz")
                                                           << QStringLiteral("def");
        QTest::newRow("no limit") << 0 << QString() << 0 << repeated('q', 200000) << repeated('q', TEdit::kMaximumLength);
    }
    void pasteCutToTheRoom()
    {
        QFETCH(int, limit);
        QFETCH(QString, start);
        QFETCH(int, selectionLength);
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        TEdit edit;
        edit.setText(start);
        edit.setMaxLength(limit);
        edit.setSelection(0, selectionLength);
        QGuiApplication::clipboard()->setText(clipboard);
        QSignalSpy changes(&edit, &QLineEdit::textChanged);
        edit.paste();
        QCOMPARE(edit.text(), expected);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(edit.cursorPosition(), int(expected.size() - (start.size() - selectionLength)));
    }

    // A paste is one step of its own for undo, as in any field: undo takes
    // back the paste alone, the text typed before it stays, and redo puts
    // it back; also when the pasted text was cut or rewritten on its way in.
    void pasteIsOneUndoStep_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("overSelection");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("pasted");

        QTest::newRow("as it is") << 0 << false << QStringLiteral("cd") << QStringLiteral("abcd");
        QTest::newRow("cut to the limit") << 3 << false << QStringLiteral("cdef") << QStringLiteral("abc");
        QTest::newRow("rewritten") << 0 << false << QStringLiteral("c\nж") << QStringLiteral("abc ?");
        QTest::newRow("over the selection") << 0 << true << QStringLiteral("XY") << QStringLiteral("aXY");
        QTest::newRow("over the selection, cut") << 3 << true << QStringLiteral("XYZW") << QStringLiteral("aXY");
    }
    void pasteIsOneUndoStep()
    {
        QFETCH(int, limit);
        QFETCH(bool, overSelection);
        QFETCH(QString, clipboard);
        QFETCH(QString, pasted);
        FieldWindow w;
        QVERIFY(w.ready());
        w.edit->setMaxLength(limit);
        w.edit->setFocus();
        QTRY_VERIFY(w.edit->hasFocus());
        type(w.edit, QStringLiteral("ab"));
        if (overSelection)
            QTest::keyClick(w.edit, Qt::Key_Left, Qt::ShiftModifier); // "b", the caret before it
        QGuiApplication::clipboard()->setText(clipboard);
        QTest::keyClick(w.edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w.edit->text(), pasted);
        QTest::keyClick(w.edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.edit->text(), QStringLiteral("ab"));
        if (overSelection)
            QCOMPARE(w.edit->selectedText(), QStringLiteral("b"));
        QTest::keyClick(w.edit, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(w.edit->text(), pasted);
        QTest::keyClick(w.edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.edit->text(), QStringLiteral("ab"));
        // One level: Ctrl+Z again takes the undo back, the typing stays.
        QTest::keyClick(w.edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.edit->text(), pasted);
    }

    // Undo keeps one level, as the platform's field: the last change goes,
    // and Ctrl+Z again brings it back. A step is written as a key or an
    // action; "=text" checks the field's text, "@n" the caret, "[text]" the
    // selection. Letters after "type " are typed one key each.
    void oneLevelOfUndo_data()
    {
        QTest::addColumn<QStringList>("steps");
        const auto s = [](const char *text) { return QString::fromUtf8(text).split(u'|'); };
        QTest::newRow("a run of typing is one change")
            << s("type abc|undo|=|@0|undo|=abc|@3|undo|=");
        QTest::newRow("a second undo takes the first back, not an older change")
            << s("type ab|Home|type X|End|type Y|=XabY|undo|=Xab|@3|undo|=XabY|undo|=Xab");
        QTest::newRow("the caret moved: a new change")
            << s("type ab|Left|type X|=aXb|undo|=ab|@1|undo|=aXb|@2");
        QTest::newRow("moved there and back: the run goes on")
            << s("type ab|Left|Right|type c|undo|=");
        QTest::newRow("erasing goes on the typing")
            << s("type abc|Backspace|Backspace|type x|=ax|undo|=|undo|=ax");
        QTest::newRow("erasing after a move is a change of its own")
            << s("type abc|Home|Delete|Delete|=c|undo|=abc|@0|undo|=c");
        QTest::newRow("typing over a selection")
            << s("type abc|SelectAll|type d|=d|undo|=abc|[abc]|undo|=d");
        QTest::newRow("a cut is a change of its own")
            << s("type abc|Shift+Left|Cut|=ab|type d|=abd|undo|=ab|undo|=abd|undo|=ab");
        QTest::newRow("a paste is a change of its own")
            << s("type ab|paste XY|type c|=abXYc|undo|=abXY|undo|=abXYc");
        QTest::newRow("redo takes only an undo back")
            << s("type ab|redo|=ab|undo|=|redo|=ab|redo|=ab|undo|=");
        QTest::newRow("the program's clear leaves nothing to undo")
            << s("type abc|clear|=|undo|=|type d|undo|=|undo|=d");
        QTest::newRow("the program's text leaves nothing to undo")
            << s("type abc|set xyz|undo|=xyz|End|type 1|undo|=xyz");
        QTest::newRow("the context menu's undo")
            << s("type ab|menu undo|=|menu undo|=ab");
    }
    void oneLevelOfUndo()
    {
        QFETCH(QStringList, steps);
        FieldWindow w;
        QVERIFY(w.ready());
        w.edit->setFocus();
        QTRY_VERIFY(w.edit->hasFocus());
        for (const QString &step : steps) {
            const QString arg = step.section(u' ', 1);
            if (step.startsWith(u"type "))
                type(w.edit, arg);
            else if (step.startsWith(u"paste ")) {
                QGuiApplication::clipboard()->setText(arg);
                QTest::keyClick(w.edit, Qt::Key_V, Qt::ControlModifier);
            } else if (step.startsWith(u"set "))
                w.edit->setText(arg);
            else if (step.startsWith(u'='))
                QCOMPARE(w.edit->text(), step.mid(1));
            else if (step.startsWith(u'@'))
                QCOMPARE(w.edit->cursorPosition(), step.mid(1).toInt());
            else if (step.startsWith(u'['))
                QCOMPARE(w.edit->selectedText(), step.mid(1, step.size() - 2));
            else if (step == u"undo")
                QTest::keyClick(w.edit, Qt::Key_Z, Qt::ControlModifier);
            else if (step == u"redo")
                QTest::keyClick(w.edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            else if (step == u"Home")
                QTest::keyClick(w.edit, Qt::Key_Home);
            else if (step == u"End")
                QTest::keyClick(w.edit, Qt::Key_End);
            else if (step == u"Left")
                QTest::keyClick(w.edit, Qt::Key_Left);
            else if (step == u"Right")
                QTest::keyClick(w.edit, Qt::Key_Right);
            else if (step == u"Shift+Left")
                QTest::keyClick(w.edit, Qt::Key_Left, Qt::ShiftModifier);
            else if (step == u"Backspace")
                QTest::keyClick(w.edit, Qt::Key_Backspace);
            else if (step == u"Delete")
                QTest::keyClick(w.edit, Qt::Key_Delete);
            else if (step == u"SelectAll")
                QTest::keyClick(w.edit, Qt::Key_A, Qt::ControlModifier);
            else if (step == u"Cut")
                QTest::keyClick(w.edit, Qt::Key_X, Qt::ControlModifier);
            else if (step == u"clear")
                w.edit->clear();
            else if (step == u"menu undo")
                triggerMenuUndo(w.edit);
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

    // Nothing is kept beyond the one level: QLineEdit's own history, which
    // the field leaves unused, holds no more than the change being typed,
    // however many were made before.
    void nothingKeptBeyondOneLevel()
    {
        FieldWindow w;
        QVERIFY(w.ready());
        w.edit->setFocus();
        QTRY_VERIFY(w.edit->hasFocus());
        const QString message = repeated('m', 150);
        for (int i = 0; i < 20; ++i) {
            type(w.edit, message);
            QTest::keyClick(w.edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(w.edit, Qt::Key_Delete);
            QCOMPARE(w.edit->text(), QString());
            QGuiApplication::clipboard()->setText(repeated('p', 2000));
            QTest::keyClick(w.edit, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(w.edit, Qt::Key_Home);
        }
        type(w.edit, QStringLiteral("last"));
        const QString now = w.edit->text();
        QCOMPARE(now, QStringLiteral("last") + repeated('p', 2000));
        QLineEdit *own = w.edit;
        for (int i = 0; i < 50 && own->isUndoAvailable(); ++i)
            own->undo();
        // At most the run being typed goes, never the paste before it.
        QVERIFY2(own->text().endsWith(repeated('p', 2000)), qPrintable(own->text().left(40)));
        QVERIFY(own->text().size() >= 2000);
    }

    // Text dropped from elsewhere enters as a paste does: cut to the room
    // left and in the code page, the caret after it.
    void dropCutToTheRoom()
    {
        FieldWindow w;
        QVERIFY(w.ready());
        w.edit->setText(QStringLiteral("ab"));
        w.edit->setMaxLength(6);
        QMimeData dropped;
        dropped.setText(QStringLiteral("x\r\nж") + repeated('y', 500000));
        const QPoint end(w.edit->width() - 2, w.edit->height() / 2);
        QDragEnterEvent enter(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.edit, &enter);
        QDropEvent drop(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QSignalSpy changes(w.edit, &QLineEdit::textChanged);
        QApplication::sendEvent(w.edit, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(w.edit->text(), QStringLiteral("abx ?y"));
        QCOMPARE(w.edit->cursorPosition(), 6);
        QCOMPARE(changes.count(), 1);
    }

    // The context menu's paste is the field's own: cut to the room and in
    // the code page.
    void contextMenuPaste()
    {
        FieldWindow w;
        QVERIFY(w.ready());
        w.edit->setMaxLength(3);
        w.edit->setFocus();
        QTRY_VERIFY(w.edit->hasFocus());
        QGuiApplication::clipboard()->setText(QStringLiteral("a\nжbcd"));
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), w.edit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(w.edit, &menuEvent);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QAction *pasteAction = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text().startsWith(QLatin1String("&Paste")))
                pasteAction = action;
        }
        QVERIFY(pasteAction);
        QVERIFY(pasteAction->isEnabled());
        QSignalSpy changes(w.edit, &QLineEdit::textChanged);
        pasteAction->trigger();
        menu->close();
        QCOMPARE(w.edit->text(), QStringLiteral("a ?"));
        QCOMPARE(changes.count(), 1);
    }

    // The field keeps its selection while another control has the focus,
    // so that a paste from a button replaces it.
    void selectionOutlivesTheFocus_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("mouse click on a button") << "mouse";
        QTest::newRow("tab") << "tab";
        QTest::newRow("program") << "program";
    }
    void selectionOutlivesTheFocus()
    {
        QFETCH(QString, leave);
        FieldWindow w;
        QVERIFY(w.ready());
        w.edit->setText(QStringLiteral("hello world"));
        w.edit->setFocus();
        QTRY_VERIFY(w.edit->hasFocus());
        w.edit->setSelection(6, 5);
        if (leave == u"mouse")
            QTest::mouseClick(w.other, Qt::LeftButton);
        else if (leave == u"tab")
            QTest::keyClick(w.edit, Qt::Key_Tab);
        else
            w.other->setFocus();
        QTRY_VERIFY(w.other->hasFocus());
        QCOMPARE(w.edit->selectedText(), QStringLiteral("world"));
        QGuiApplication::clipboard()->setText(QStringLiteral("there"));
        w.edit->paste();
        QCOMPARE(w.edit->text(), QStringLiteral("hello there"));
    }

    // Without the focus the kept selection is not drawn; with the focus
    // back it is.
    void keptSelectionIsHiddenWithoutFocus()
    {
        FieldWindow w;
        QVERIFY(w.ready());
        w.edit->setText(QStringLiteral("hello"));
        w.edit->setFocus();
        QTRY_VERIFY(w.edit->hasFocus());
        w.edit->selectAll();
        w.other->setFocus();
        QTRY_VERIFY(w.other->hasFocus());
        QVERIFY(w.edit->hasSelectedText());
        const QImage hidden = w.edit->grab().toImage();
        w.edit->deselect();
        const QImage plain = w.edit->grab().toImage();
        QCOMPARE(hidden, plain);

        w.edit->selectAll();
        w.edit->setFocus(Qt::ActiveWindowFocusReason);
        QTRY_VERIFY(w.edit->hasFocus());
        QCOMPARE(w.edit->selectedText(), QStringLiteral("hello"));
        const QImage shown = w.edit->grab().toImage();
        const QRgb highlight = w.edit->palette().color(QPalette::Active, QPalette::Highlight).rgb();
        bool anyHighlight = false;
        for (int y = 0; y < shown.height() && !anyHighlight; ++y) {
            for (int x = 0; x < shown.width() && !anyHighlight; ++x)
                anyHighlight = shown.pixel(x, y) == highlight;
        }
        QVERIFY(anyHighlight);
    }

    void hintFollowsItsOwnSwitch_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("showHint");
        QTest::newRow("enabled, shown") << true << true;
        QTest::newRow("disabled, shown") << false << true;
        QTest::newRow("enabled, off") << true << false;
        QTest::newRow("disabled, off") << false << false;
    }
    void hintFollowsItsOwnSwitch()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, showHint);
        QWidget window;
        window.setToolTip(QString()); // the window's own hint is never shown
        auto *button = new TButton(&window);
        button->setGeometry(10, 10, 80, 25);
        button->setHint(QStringLiteral("Vymaže všetky správy."));
        button->setShowHint(showHint);
        button->setEnabled(enabled);
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(button, &help);
        QCOMPARE(QToolTip::isVisible(), showHint);
        if (showHint)
            QCOMPARE(QToolTip::text(), QStringLiteral("Vymaže všetky správy."));
        QToolTip::hideText();
    }

    void panelRepaintsOnlyOnChange()
    {
        QWidget window;
        auto *panel = new TPanel(&window);
        panel->setGeometry(0, 0, 97, 25);
        panel->setText(QStringLiteral("9:05:07"));
        // A neighbour whose repaint shows when the window has painted what
        // was asked of it: the window paints all its pending updates at once.
        auto *neighbour = new TPanel(&window);
        neighbour->setGeometry(0, 30, 97, 25);
        PaintCounter paints(panel);
        PaintCounter neighbourPaints(neighbour);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(paints.count > 0 && neighbourPaints.count > 0);

        paints.count = neighbourPaints.count = 0;
        panel->setText(QStringLiteral("9:05:07"));
        neighbour->update();
        QTRY_VERIFY(neighbourPaints.count > 0);
        QCOMPARE(paints.count, 0);
        panel->setText(QStringLiteral("9:05:08"));
        QTRY_VERIFY(paints.count > 0);
    }

    void contextMenuSpeaksSlovak()
    {
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_sk.qm")))
            QSKIP("Qt's Slovak translations (qt6-translations-l10n) are not installed");
        Application->installQtTranslation(QStringLiteral("qtbase_sk"));
        TEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (QAction *a : menu->actions()) {
            if (!a->isSeparator())
                texts << a->text();
        }
        QVERIFY(!texts.isEmpty());
        QVERIFY(!texts.contains(QStringLiteral("&Undo")));
        QVERIFY(!texts.contains(QStringLiteral("&Paste")));
        QVERIFY(!texts.contains(QStringLiteral("Select All")));
    }

    void staticTextFitsItsText()
    {
        TStaticText text;
        text.setGeometry(314, 52, 30, 19);
        text.setFontName(QStringLiteral("Times New Roman"));
        text.setFontHeight(12);
        text.setText(QStringLiteral("KEL"));
        QCOMPARE(text.pos(), QPoint(314, 52));
        QCOMPARE(text.size(), text.sizeHint());
        const int narrow = text.width();
        text.setText(QStringLiteral("KEL Software"));
        QVERIFY(text.width() > narrow);
        QCOMPARE(text.pos(), QPoint(314, 52));
    }

    // Inside a batch, as a design is loaded, the font properties are only
    // noted: each control gets one font when the batch ends, the one all
    // of them make, and a label is sized to its text in that font. Outside
    // a batch each property takes effect at once.
    void designFontsSetOncePerControl_data()
    {
        QTest::addColumn<bool>("batched");
        QTest::addColumn<int>("changes"); // font changes each control saw
        QTest::newRow("in a batch") << true << 1;
        QTest::newRow("one by one") << false << 3;
    }
    void designFontsSetOncePerControl()
    {
        QFETCH(bool, batched);
        QFETCH(int, changes);
        QWidget window;
        auto *label = new TStaticText(&window);
        auto *edit = new TEdit(&window);
        FontChangeCounter labelChanges(label), editChanges(edit);
        {
            std::optional<fonts::Batch> batch;
            if (batched)
                batch.emplace();
            label->setFontName(QStringLiteral("Times New Roman"));
            label->setFontHeight(19);
            label->setFontBold(true);
            edit->setFontName(QStringLiteral("MS Sans Serif"));
            edit->setFontHeight(16);
            edit->setFontBold(true);
            label->setText(QStringLiteral("Počítko"));
            QCOMPARE(label->fontPending(), batched);
            QCOMPARE(labelChanges.count, batched ? 0 : changes);
        }
        QVERIFY(!label->fontPending());
        QCOMPARE(labelChanges.count, changes);
        QCOMPARE(editChanges.count, changes);
        QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("Liberation Serif"));
        QCOMPARE(QFontInfo(label->font()).pixelSize(), 19);
        QVERIFY(label->font().bold());
        QCOMPARE(QFontInfo(edit->font()).family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(QFontInfo(edit->font()).pixelSize(), 16);
        QVERIFY(edit->font().bold());
        QCOMPARE(label->size(), label->sizeHint());
        // A fixed text is drawn in its face alone; the field, where any
        // character may come, borrows missing letters from other faces.
        QCOMPARE(label->font().styleStrategy(), QFont::NoFontMerging);
        QCOMPARE(edit->font().styleStrategy(), QFont::PreferDefault);
    }

    // A panel draws its caption in its face alone while the face holds
    // every letter of it; a caption with a letter the face lacks (the
    // clock's designators in another script) turns merging on, and it stays
    // on for the captions after it.
    void panelMergesOnlyForLettersItsFaceLacks_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("merging");
        QTest::newRow("digits") << "9:05:07" << false;
        QTest::newRow("accented letters") << QStringLiteral("Áno ľščťžýáíé") << false;
        QTest::newRow("accelerator") << "&O.K." << false;
        QTest::newRow("Chinese designator") << QStringLiteral("上午 9:05:07") << true;
        QTest::newRow("Arabic designator") << QStringLiteral("9:05:07 ص") << true;
    }
    void panelMergesOnlyForLettersItsFaceLacks()
    {
        QFETCH(QString, caption);
        QFETCH(bool, merging);
        for (bool batched : {false, true}) {
            TPanel panel;
            {
                std::optional<fonts::Batch> batch;
                if (batched)
                    batch.emplace();
                panel.setFontName(QStringLiteral("Times New Roman CE"));
                panel.setFontHeight(19);
                panel.setFontBold(true);
                panel.setText(caption);
            }
            QCOMPARE(panel.font().styleStrategy(), merging ? QFont::PreferDefault : QFont::NoFontMerging);
            QCOMPARE(QFontInfo(panel.font()).family(), QStringLiteral("Liberation Serif"));
            QCOMPARE(QFontInfo(panel.font()).pixelSize(), 19);
            panel.setText(QStringLiteral("12:00:00"));
            QCOMPARE(panel.font().styleStrategy(), merging ? QFont::PreferDefault : QFont::NoFontMerging);
        }
    }

    // The field keeps font merging even where the window's own font is
    // one without it, and a control deleted before its batch ends is left
    // alone.
    void fieldKeepsMergingUnderAFixedWindowFont()
    {
        QWidget window;
        QFont fixed = fonts::designFont(QStringLiteral("MS Sans Serif"), 11, false, false, fonts::Text::Fixed);
        window.setFont(fixed);
        auto *edit = new TEdit(&window);
        {
            const fonts::Batch batch;
            auto *gone = new TStaticText(&window);
            gone->setFontName(QStringLiteral("Tahoma"));
            edit->setFontName(QStringLiteral("MS Sans Serif"));
            edit->setFontHeight(11);
            delete gone;
        }
        QCOMPARE(edit->font().styleStrategy(), QFont::PreferDefault);
        QCOMPARE(window.findChildren<TStaticText *>().size(), 0);
    }
};

POCITKO_TEST_MAIN(TestControls)
#include "tst_controls.moc"
