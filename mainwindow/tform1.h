#pragma once

#include "store/datafiles.h"
#include "toolkit/tapplication.h"
#include "toolkit/tform.h"
#include "toolkit/timeformat.h"
#include "toolkit/ttimer.h"

#include "ui_tform1.h"

#include <functional>
#include <optional>

// The main window: the message field, the saved-message list and the
// commands on them, the length displays and the clock.
class TForm1 : public TForm, public Ui::TForm1
{
    Q_OBJECT
public:
    explicit TForm1(TApplication *Owner);

    TTimer *Timer1;

    void Edit1Change(TObject *Sender);
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
    void Button3Click(TObject *Sender);
    void Button4Click(TObject *Sender);
    void Image1Click(TObject *Sender);
    void Button5Click(TObject *Sender);
    void Button7Click(TObject *Sender);
    void Timer1Timer(TObject *Sender);
    void Button6Click(TObject *Sender);
    void ListBox1Click(TObject *Sender);
    // The menu commands: each shows its dialog.
    void Obmedzenie1Click(TObject *Sender);
    void Tlatko1Click(TObject *Sender);
    void A1Click(TObject *Sender);
    void Programe1Click(TObject *Sender);

    // The clock shows the machine's time of day in the user's format;
    // tests give it a fixed time and format instead.
    void setClock(std::function<QTime()> now, const TimeFormat &format);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void takeInOtherCopysMessages();
    void saveWhatTheFileLacks();

    // Messages at the end of the list whose save failed: the next save that
    // succeeds takes them along, also after the list was loaded again.
    int m_unsaved = 0;

    // The caption as designed, "Počítko 7.1w (SMS)": the length of the text
    // follows it once the field has changed.
    QString m_designCaption;

    std::function<QTime()> m_clockNow = Time;
    std::optional<TimeFormat> m_clockFormat;
};

extern TForm1 *Form1;

// The main window's values: its copy of the length limit and the text that
// the picture puts in front of the message.
namespace form1 {
extern qint32 obmedzenie;
extern ButtonText textik;
} // namespace form1
