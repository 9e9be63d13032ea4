#include "dialogs/tform5.h"

#include "dialogs/okpanel.h"

TForm5 *Form5 = nullptr;

namespace {

// The author, as the dialog shows him: the name, and the phone number and
// the e-mail address that follow "m.tel. " and "e-mail: ".
const char kAuthorName[] = "Autor programu";
const char kAuthorPhone[] = "+421 000 000 000";
const char kAuthorEmail[] = "bixel@example.com";

} // namespace

TForm5::TForm5(TApplication *Owner)
{
    Q_UNUSED(Owner);
}

void TForm5::createDesign()
{
    setupUi(this);
    StaticText2->setText(QString::fromUtf8(kAuthorName));
    StaticText3->setText(QStringLiteral("m.tel. ") + QString::fromUtf8(kAuthorPhone));
    StaticText5->setText(QStringLiteral("e-mail: ") + QString::fromUtf8(kAuthorEmail));
    bind(Panel1, &TPanel::clicked, this, &TForm5::Panel1Click);
    bind(Panel1, &TPanel::mouseMoved, this, &TForm5::Panel1MouseMove);
    bind(this, &TForm::mouseMoved, this, &TForm5::FormMouseMove);
}

// "O.K.": closes the dialog.
void TForm5::Panel1Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    Close();
}

// The pointer over "O.K.".
void TForm5::Panel1MouseMove(TObject *Sender)
{
    Q_UNUSED(Sender);
    okpanel::showPointerOver(Panel1);
}

// The pointer over the bare window.
void TForm5::FormMouseMove(TObject *Sender)
{
    Q_UNUSED(Sender);
    okpanel::showPointerOff(Panel1);
}
