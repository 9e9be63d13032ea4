#pragma once

#include "toolkit/tcontrol.h"

#include <QPushButton>

// A push button. Its window presses it for Enter while it is the default
// button (or has the focus), for Escape while it is the cancel button, and
// for its accelerator letter. Pressing it first hands its modal result to
// the window, then runs the click handlers.
class TButton : public TControl<QPushButton>
{
    Q_OBJECT
public:
    explicit TButton(QWidget *parent = nullptr);

    bool defaultButton() const { return m_default; }
    void setDefaultButton(bool on) { m_default = on; }
    bool cancelButton() const { return m_cancel; }
    void setCancelButton(bool on) { m_cancel = on; }
    int modalResult() const { return m_modalResult; }
    void setModalResult(int result) { m_modalResult = result; }

    // The accelerator: the letter after the "&" in the caption, or a null
    // QChar when there is none.
    QChar accelerator() const;

    // Pressing and releasing the button, as the mouse, Enter, Escape or the
    // accelerator does: nothing when disabled.
    void press();

private:
    bool m_default = false;
    bool m_cancel = false;
    int m_modalResult = 0;
};
