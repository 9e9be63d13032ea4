#pragma once

#include "toolkit/tcontrol.h"

#include <QLabel>
#include <QMetaMethod>

// A picture drawn at its own size at the top left of the control; on a
// screen scaled up, each of its pixels becomes a sharp block. A click (press
// and release of the left button over it) raises clicked(). The second press
// of a double-click is a double-click, not a press: it raises nothing.
class TImage : public TControl<QLabel>
{
    Q_OBJECT
public:
    explicit TImage(QWidget *parent = nullptr);

    // Whether a click on the picture does something (a screen reader then
    // calls it a button).
    bool isClickable() const { return isSignalConnected(QMetaMethod::fromSignal(&TImage::clicked)); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false; // the left button went down over the picture
};
