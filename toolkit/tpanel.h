#pragma once

#include "toolkit/tcontrol.h"

#include <QLabel>
#include <QMetaMethod>

// A panel: its caption centred inside a bevel one pixel wide, lowered or
// none. Setting the caption it already shows does nothing. A "&" in the
// caption underlines the letter after it, as on a button, but binds no key
// ("&&" draws one "&").
//
// clicked() follows a press and release of the left button over the panel;
// mouseMoved() every move of the pointer over it, with or without a button
// held (the panel follows the pointer only once something listens).
//
// A panel's caption is drawn in its design face alone (without font
// merging, see fonts::Text) while the face holds every letter of it; the
// first caption with a letter the face lacks (the clock's designators in
// the user's language, say) turns merging on for good.
class TPanel : public TControl<QLabel>
{
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent = nullptr);

    void setText(const QString &text);

    // Whether a click on the panel does something (a screen reader then
    // calls it a button).
    bool isClickable() const { return isSignalConnected(QMetaMethod::fromSignal(&TPanel::clicked)); }
    void setBevelLowered(bool lowered);

    // The panel's background, the window's own colour unless set.
    void setColor(const QColor &color);
    QColor color() const;

Q_SIGNALS:
    void clicked();
    void mouseMoved();

protected:
    void changeEvent(QEvent *event) override;
    void connectNotify(const QMetaMethod &signal) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void mergeWhereTheFaceLacksALetter();
};
