#include "mainwindow/tform1.h"

#include "resources/pictures.h"
#include "toolkit/codepage.h"
#include "toolkit/timeformat.h"

#include <QKeySequence>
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
    setupUi(this);
    setWindowIcon(pictures::questionMarkIcon());
    Image1->setPixmap(pictures::ball());

    Timer1 = new TTimer(this);
    Timer1->setInterval(1);

    // The menu-bar items take Ctrl+N and Ctrl+O; having no command of
    // their own, they do nothing with them.
    Nastavenie1->menuAction()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    O1->menuAction()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));

    bind(Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
    bind(this, &TForm::activated, this, &TForm1::Edit1Change);
    bind(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    bind(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    bind(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    bind(Image1, &TImage::clicked, this, &TForm1::Image1Click);
    bind(Timer1, &TTimer::timer, this, &TForm1::Timer1Timer);

    EnsureDataFiles(*ListBox1->Items, obmedzenie, textik);
    if (ListBox1->Items->count() == 0) {
        Button3->setEnabled(false);
        Button6->setEnabled(false);
        Button7->setEnabled(false);
    }
}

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
    Form1->setCaption(QStringLiteral("Počítko 7.1w (SMS): ") + QString::number(Edit1->text().size()));
}

void TForm1::Button1Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    Close();
}

void TForm1::Button2Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    Edit1->clear();
    Edit1->setFocus();
}

void TForm1::Button4Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    Edit1->paste();
}

void TForm1::Image1Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    Edit1->setText(codepage::toFieldText(codepage::toUnicode(QByteArrayView(textik, qstrnlen(textik, sizeof textik)))) + Edit1->text());
}

void TForm1::Timer1Timer(TObject *Sender)
{
    Q_UNUSED(Sender);
    Panel1->setText(TimeToStr(Time()));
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
