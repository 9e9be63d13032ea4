#include "dialogs/tform2.h"

TForm2 *Form2 = nullptr;

TForm2::TForm2(TApplication *Owner)
{
    Q_UNUSED(Owner);
}

void TForm2::createDesign()
{
    setupUi(this);
    bind(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
}

// "Nie": closes the dialog, which answers mrCancel.
void TForm2::Button2Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    Close();
}
