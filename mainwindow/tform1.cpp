#include "mainwindow/tform1.h"

#include "dialogs/tform2.h"
#include "dialogs/tform3.h"
#include "dialogs/tform4.h"
#include "dialogs/tform5.h"
#include "dialogs/tform6.h"
#include "resources/pictures.h"
#include "base/codepage.h"
#include "toolkit/timeformat.h"

#include <QKeySequence>
#include <QCloseEvent>
#include <QEvent>

TForm1 *Form1 = nullptr;

namespace form1 {
qint32 obmedzenie = 0;
ButtonText textik = {};
} // namespace form1

using namespace form1;

TForm1::TForm1(TApplication *Owner)
{
    Q_UNUSED(Owner);
    {
        const fonts::Batch fonts;
        setupUi(this);
    }
    m_designCaption = windowTitle();
    setWindowIcon(pictures::questionMarkIcon());
    Image1->setPixmap(pictures::ball());

    // The clock's timer asks for 1 ms, as designed; it shows whole seconds,
    // so it ticks just after each change of the wall-clock second instead.
    Timer1 = new TTimer(this);
    Timer1->setInterval(1);
    Timer1->setFollowsWallClockSeconds(true);

    // The menu-bar items take Ctrl+N and Ctrl+O; having no command of
    // their own, they do nothing with them.
    Nastavenie1->menuAction()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    O1->menuAction()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));

    bind(Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
    bind(this, &TForm::activated, this, &TForm1::Edit1Change);
    bind(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    bind(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    bind(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    bind(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    bind(Image1, &TImage::clicked, this, &TForm1::Image1Click);
    bind(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    bind(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    bind(Timer1, &TTimer::timer, this, &TForm1::Timer1Timer);
    bind(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    bind(ListBox1, &TListBox::userClicked, this, &TForm1::ListBox1Click);
    bind(Obmedzenie1, &QAction::triggered, this, &TForm1::Obmedzenie1Click);
    bind(Tlatko1, &QAction::triggered, this, &TForm1::Tlatko1Click);
    bind(A1, &QAction::triggered, this, &TForm1::A1Click);
    bind(Programe1, &QAction::triggered, this, &TForm1::Programe1Click);

    EnsureDataFiles(*ListBox1->Items, obmedzenie, textik);
    if (ListBox1->Items->count() == 0) {
        Button3->setEnabled(false);
        Button6->setEnabled(false);
        Button7->setEnabled(false);
    }
}

// After every change of the field, and at the first activation: the length
// in the panel, the caption and the task-bar title, the save and clear
// buttons, and the limit in force.
void TForm1::Edit1Change(TObject *Sender)
{
    Q_UNUSED(Sender);
    const bool hasText = !Edit1->text().isEmpty();
    Button5->setEnabled(hasText);
    Button2->setEnabled(hasText);
    Button5->setShowHint(hasText);
    Button2->setShowHint(hasText);
    Edit1->setMaxLength(obmedzenie);
    Panel2->setText(QString::number(Edit1->text().size()));
    Application->setTitle(QString::number(Edit1->text().size()));
    Form1->setCaption(m_designCaption + QStringLiteral(": ") + QString::number(Edit1->text().size()));
}

// "&Koniec" (and Escape): ends the program; nothing is written but the
// messages whose save failed (closeEvent).
void TForm1::Button1Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    Close();
}

// "V&ymaž": empties the field.
void TForm1::Button2Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    Edit1->clear();
    Edit1->setFocus();
}

// "&Vlož": the clipboard's text in place of the field's selection.
void TForm1::Button4Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    Edit1->paste();
}

// The ball: puts the button text in front of the message.
void TForm1::Image1Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    Edit1->setText(buttonFieldText(textik) + Edit1->text());
}

// Saves the field's text as a new message and copies it to the clipboard;
// the field keeps it, wholly selected, so the next key starts a new one.
void TForm1::Button5Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    // The message is in the list before anything can fail: a save that
    // does not come about (another copy keeps the lock, the disk refuses)
    // leaves it there, and the next save takes it along.
    ListBox1->Items->add(Edit1->text());
    ++m_unsaved;
    {
        const MessageFileLock lock;
        takeInOtherCopysMessages();
        SaveMessages(*ListBox1->Items);
        m_unsaved = 0;
    }
    Edit1->selectAll();
    Edit1->copy();
    Edit1->setFocus();
    Button6->setEnabled(true);
}

// Copies the selected message to the clipboard, by way of the field, which
// is left empty.
void TForm1::Button3Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    QString text;
    for (int i = 0; i < ListBox1->Items->count(); ++i) {
        if (ListBox1->selected(i))
            text = ListBox1->Items->at(i);
    }
    if (!text.isEmpty()) {
        Edit1->setText(text);
        Edit1->selectAll();
        Edit1->copy();
        Edit1->clear();
    }
    Edit1->setFocus();
}

// Deletes the selected message: the others are gathered in the hidden list,
// written, and the list is rebuilt from the file.
void TForm1::Button7Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    if (Form2->ShowModal() != mrYes)
        return;
    const MessageFileLock lock;
    takeInOtherCopysMessages();
    ListBox2->Items->clear();
    ListBox2->Items->beginUpdate();
    for (int i = 0; i < ListBox1->Items->count(); ++i) {
        if (!ListBox1->selected(i))
            ListBox2->Items->add(ListBox1->Items->at(i));
    }
    ListBox2->Items->endUpdate();
    SaveMessages(*ListBox2->Items);
    m_unsaved = 0;
    LoadMessages(*ListBox1->Items);
    if (ListBox1->Items->count() == 0)
        Button6->setEnabled(false);
    Button3->setEnabled(false);
    Button7->setEnabled(false);
}

// Deletes every message.
void TForm1::Button6Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    if (Form2->ShowModal() != mrYes)
        return;
    // The list goes first, whatever becomes of the write. The file is
    // emptied whatever another copy put in it meanwhile: that is what the
    // user asked for.
    ListBox1->Items->clear();
    m_unsaved = 0;
    const MessageFileLock lock;
    SaveMessages(*ListBox1->Items);
    Button3->setEnabled(false);
    Button7->setEnabled(false);
    Button6->setEnabled(false);
}

// Another copy of the program in the same folder may have saved the message
// file since this one last read or wrote it. Then the list takes in what
// the file holds now before a command changes it, so that neither copy
// drops the other's messages. The selected message stays selected where it
// is still there (the same text, at the nearest place to where it was);
// where it is gone, copy and delete wait for a new selection. Messages whose
// save failed stay at the end of the list, for the save to come.
void TForm1::takeInOtherCopysMessages()
{
    if (!MessagesChangedOnDisk())
        return;
    const int row = ListBox1->itemIndex();
    const QByteArray selected = row >= 0 ? ListBox1->Items->bytesAt(row).toByteArray() : QByteArray();
    QList<QByteArray> unsaved;
    for (int i = ListBox1->Items->count() - m_unsaved; i < ListBox1->Items->count(); ++i)
        unsaved.append(ListBox1->Items->bytesAt(i).toByteArray());
    LoadMessages(*ListBox1->Items);
    for (const QByteArray &item : std::as_const(unsaved))
        ListBox1->Items->add(codepage::toUnicode(item));
    if (row < 0)
        return;
    int match = -1;
    const int count = ListBox1->Items->count();
    for (int distance = 0; match < 0 && (row - distance >= 0 || row + distance < count); ++distance) {
        for (const int i : {row - distance, row + distance}) {
            if (i >= 0 && i < count && ListBox1->Items->bytesAt(i) == selected) {
                match = i;
                break;
            }
        }
    }
    if (match >= 0) {
        ListBox1->setItemIndex(match);
    } else {
        Button3->setEnabled(false);
        Button7->setEnabled(false);
    }
}

// A message selected: copy and delete are armed.
void TForm1::ListBox1Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    Button3->setEnabled(true);
    Button7->setEnabled(true);
}

// The clock: the time of day in the user's format.
void TForm1::Timer1Timer(TObject *Sender)
{
    Q_UNUSED(Sender);
    Panel1->setText(TimeToStr(m_clockNow(), m_clockFormat ? *m_clockFormat : currentTimeFormat()));
}

void TForm1::setClock(std::function<QTime()> now, const TimeFormat &format)
{
    m_clockNow = std::move(now);
    m_clockFormat = format;
}

// The program ends with the main window, however it is closed ("Koniec",
// Escape, the window's close box, the session's end). A message whose save
// failed is in the list but not in the file: it is saved once more, as a
// save does, and where that fails too the error box says so before the
// program ends. With every message in the file, nothing is written.
void TForm1::closeEvent(QCloseEvent *event)
{
    saveWhatTheFileLacks();
    TForm::closeEvent(event);
}

void TForm1::saveWhatTheFileLacks()
{
    if (m_unsaved == 0)
        return;
    TApplication::guard([this] {
        const MessageFileLock lock;
        takeInOtherCopysMessages();
        SaveMessages(*ListBox1->Items);
        m_unsaved = 0;
    });
}

void TForm1::changeEvent(QEvent *event)
{
    TForm::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        // The user's regional settings changed: the clock follows at once.
        refreshTimeFormat();
        Timer1Timer(nullptr);
    }
}

// --- The menu commands -------------------------------------------------------

// "Nastavenie" > "Obmedzenie": the main window takes the limit that the
// dialog stored, and puts it in force on the field at once.
void TForm1::Obmedzenie1Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    if (Form3->ShowModal() != mrOk)
        return;
    ReadLimit(form1::obmedzenie);
    Edit1->setMaxLength(form1::obmedzenie);
}

// "Nastavenie" > "Tlačítko": the main window takes the text that the dialog
// stored; the next click on the picture uses it.
void TForm1::Tlatko1Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    if (Form4->ShowModal() != mrOk)
        return;
    ReadButtonText(form1::textik);
}

// "O ..." > "Autorovi".
void TForm1::A1Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    Form5->ShowModal();
}

// "O ..." > "Programe".
void TForm1::Programe1Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    Form6->ShowModal();
}
