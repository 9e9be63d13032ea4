#pragma once

#include "toolkit/tapplication.h"
#include "toolkit/tform.h"

#include "ui_tform6.h"

// About the program. A click on the "O.K." panel closes it; the panel turns
// black with an orange caption under the pointer, and orange with a black
// caption again when the pointer reaches the bare window.
class TForm6 : public TForm, public Ui::TForm6
{
    Q_OBJECT
public:
    explicit TForm6(TApplication *Owner);

    void Panel1Click(TObject *Sender);
    void Panel1MouseMove(TObject *Sender);
    void FormMouseMove(TObject *Sender);

protected:
    void createDesign() override;
};

extern TForm6 *Form6;
