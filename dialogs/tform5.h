#pragma once

#include "toolkit/tapplication.h"
#include "toolkit/tform.h"

#include "ui_tform5.h"

// About the author. A click on the "O.K." panel closes it; the panel turns
// black with an orange caption under the pointer, and orange with a black
// caption again when the pointer reaches the bare window.
class TForm5 : public TForm, public Ui::TForm5
{
    Q_OBJECT
public:
    explicit TForm5(TApplication *Owner);

    void Panel1Click(TObject *Sender);
    void Panel1MouseMove(TObject *Sender);
    void FormMouseMove(TObject *Sender);

protected:
    void createDesign() override;
};

extern TForm5 *Form5;
