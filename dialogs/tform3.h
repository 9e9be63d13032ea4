#pragma once

#include "toolkit/tapplication.h"
#include "toolkit/tform.h"

#include "ui_tform3.h"

#include <QtGlobal>

// The length limit: 160 characters, no limit (stored as 32766) or another
// number. "OK" writes the choice to the limit file, from which the main
// window then takes it; "Storno" leaves everything as it was.
class TForm3 : public TForm, public Ui::TForm3
{
    Q_OBJECT
public:
    explicit TForm3(TApplication *Owner);

    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);

protected:
    void createDesign() override;
};

extern TForm3 *Form3;

// The dialog's own copy of the limit, read from the limit file once at
// start-up and set by every "OK".
namespace form3 {
extern qint32 obmedzenie;
} // namespace form3
