#include "dialogs/tform3.h"

#include "store/datafiles.h"
#include "store/formats.h"
#include "base/codepage.h"

TForm3 *Form3 = nullptr;

namespace form3 {
qint32 obmedzenie = 0;
} // namespace form3

namespace {

constexpr qint32 kLimit160 = 160;

// The number at the start of the field's text, read as the limit file is
// read: blanks skipped, one optional sign, then the digits up to the first
// other character. No digit gives 0; a number beyond the signed 32-bit
// range stops at the nearest bound. (The field holds no line break or
// carriage return: they become blanks as they enter it.)
qint32 leadingNumber(const QString &text)
{
    return formats::parseLimit(codepage::fromUnicode(text)).value_or(0);
}

} // namespace

using namespace form3;

TForm3::TForm3(TApplication *Owner)
{
    Q_UNUSED(Owner);
    ReadLimit(obmedzenie);
}

void TForm3::createDesign()
{
    setupUi(this);
    bind(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    bind(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);

    if (obmedzenie == kLimit160) {
        RadioButton1->setChecked(true);
    } else if (obmedzenie == kNoLimit) {
        RadioButton2->setChecked(true);
    } else {
        RadioButton3->setChecked(true);
        Edit1->setText(QString::number(obmedzenie));
    }
}

// "OK": the window holds mrOk by now, and closes once this returns, also
// when the limit file cannot be written.
void TForm3::Button1Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    if (RadioButton1->isChecked())
        obmedzenie = kLimit160;
    else if (RadioButton2->isChecked())
        obmedzenie = kNoLimit;
    else
        obmedzenie = leadingNumber(Edit1->text());
    WriteLimit(obmedzenie);
}

// "Storno": closes the dialog; nothing is stored.
void TForm3::Button2Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    Close();
}
