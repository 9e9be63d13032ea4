#pragma once

#include "toolkit/tcontrol.h"

#include <QGroupBox>

// A frame with a caption at its top left, drawn as the windows were
// designed: an etched line whose top runs through the middle of the
// caption, and the caption on the box's background eight pixels in, so the
// controls laid inside keep clear of both. The controls inside may be its
// children or the window's own.
class TGroupBox : public TControl<QGroupBox>
{
    Q_OBJECT
public:
    explicit TGroupBox(QWidget *parent = nullptr);

    // The box's background; an invalid colour leaves the window's own.
    void setColor(const QColor &color);
    QColor color() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
