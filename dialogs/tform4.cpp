#include "dialogs/tform4.h"

#include "base/codepage.h"

TForm4 *Form4 = nullptr;

namespace form4 {
ButtonText textik2 = {};
} // namespace form4

using namespace form4;

TForm4::TForm4(TApplication *Owner)
{
    Q_UNUSED(Owner);
    ReadButtonText(textik2);
}

void TForm4::createDesign()
{
    setupUi(this);
    // The field takes no more than the buffer holds.
    Edit1->setMaxLength(formats::kButtonTextMax);
    bind(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    bind(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);

    Edit1->setText(buttonFieldText(textik2));
}

// "OK": the window holds mrOk by now, and closes once this returns, also
// when the button-text file cannot be written. A field that still shows
// the stored text writes back the stored bytes, a line feed included.
void TForm4::Button1Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    if (Edit1->text() != buttonFieldText(textik2))
        setButtonTextBytes(textik2, codepage::fromUnicode(Edit1->text()));
    WriteButtonText(textik2);
}

// "Storno": closes the dialog; nothing is stored.
void TForm4::Button2Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    Close();
}
