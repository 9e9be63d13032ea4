#pragma once

#include "toolkit/tcontrol.h"

#include <QLabel>

// A panel: its caption centred inside a bevel one pixel wide, lowered or
// none. Setting the caption it already shows does nothing.
class TPanel : public TControl<QLabel>
{
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent = nullptr);

    void setText(const QString &text);
    void setBevelLowered(bool lowered);

    // The panel's background; an invalid colour leaves the window's own.
    void setColor(const QColor &color);
    QColor color() const;

Q_SIGNALS:
    void clicked();
    void mouseMoved();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};
