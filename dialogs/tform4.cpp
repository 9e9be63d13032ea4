#include "dialogs/tform4.h"

#include "toolkit/codepage.h"

#include <QByteArray>

#include <cstring>

TForm4 *Form4 = nullptr;

namespace form4 {
ButtonText textik2 = {};
} // namespace form4

using namespace form4;

namespace {
// The characters a button-text buffer holds before its terminating zero.
constexpr int kButtonTextLength = int(sizeof(ButtonText)) - 1;
} // namespace

TForm4::TForm4(TApplication *Owner)
{
    Q_UNUSED(Owner);
    ReadButtonText(textik2);
}

void TForm4::createDesign()
{
    setupUi(this);
    // The field takes no more than the buffer holds.
    Edit1->setMaxLength(kButtonTextLength);
    bind(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    bind(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);

    Edit1->setText(codepage::toUnicode(QByteArrayView(textik2, qstrnlen(textik2, sizeof textik2))));
}

// "OK": the window holds mrOk by now, and closes once this returns, also
// when the button-text file cannot be written.
void TForm4::Button1Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    const QByteArray text = codepage::fromUnicode(Edit1->text()).left(kButtonTextLength);
    std::memset(textik2, 0, sizeof textik2);
    std::memcpy(textik2, text.constData(), size_t(text.size()));
    WriteButtonText(textik2);
}

void TForm4::Button2Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    Close();
}
