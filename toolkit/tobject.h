#pragma once

#include <QObject>

// Every handler takes the object that raised the event as its sender.
using TObject = QObject;

// Modal results.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6 };

// What a pressed button hands its modal result to: the window it stands in
// (TForm), which the button knows by this alone.
class ModalResultTaker
{
public:
    virtual void setModalResult(int result) = 0;

protected:
    ~ModalResultTaker() = default;
};
