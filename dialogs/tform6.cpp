#include "dialogs/tform6.h"

#include "dialogs/okpanel.h"
#include "resources/pictures.h"

TForm6 *Form6 = nullptr;

TForm6::TForm6(TApplication *Owner)
{
    Q_UNUSED(Owner);
}

void TForm6::createDesign()
{
    setupUi(this);
    Image1->setPixmap(pictures::questionMark());
    bind(Panel1, &TPanel::clicked, this, &TForm6::Panel1Click);
    bind(Panel1, &TPanel::mouseMoved, this, &TForm6::Panel1MouseMove);
    bind(this, &TForm::mouseMoved, this, &TForm6::FormMouseMove);
}

// "O.K.": closes the dialog.
void TForm6::Panel1Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    Close();
}

// The pointer over "O.K.".
void TForm6::Panel1MouseMove(TObject *Sender)
{
    Q_UNUSED(Sender);
    okpanel::showPointerOver(Panel1);
}

// The pointer over the bare window.
void TForm6::FormMouseMove(TObject *Sender)
{
    Q_UNUSED(Sender);
    okpanel::showPointerOff(Panel1);
}
