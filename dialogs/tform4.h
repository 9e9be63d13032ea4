#pragma once

#include "store/datafiles.h"
#include "toolkit/tapplication.h"
#include "toolkit/tform.h"

#include "ui_tform4.h"

// The button text, which a click on the main window's picture puts in front
// of the message. "OK" writes it to the button-text file, from which the
// main window then takes it; "Storno" leaves everything as it was.
class TForm4 : public TForm, public Ui::TForm4
{
    Q_OBJECT
public:
    explicit TForm4(TApplication *Owner);

    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);

protected:
    void createDesign() override;
};

extern TForm4 *Form4;

// The dialog's own button text, read from the button-text file once at
// start-up and set by every "OK".
namespace form4 {
extern ButtonText textik2;
} // namespace form4
