#pragma once

#include "toolkit/tapplication.h"
#include "toolkit/tform.h"

#include "ui_tform2.h"

// The question asked before saved messages are deleted: "Áno" answers
// mrYes, "Nie", Escape and a close request mrCancel.
class TForm2 : public TForm, public Ui::TForm2
{
    Q_OBJECT
public:
    explicit TForm2(TApplication *Owner);

    void Button2Click(TObject *Sender);

protected:
    void createDesign() override;
};

extern TForm2 *Form2;
