#pragma once

#include "toolkit/tcontrol.h"

#include <QLabel>

// A plain label without border, drawn on its parent's background and sized
// to its text: it keeps its place and takes the size its text needs.
class TStaticText : public TControl<QLabel>
{
    Q_OBJECT
public:
    explicit TStaticText(QWidget *parent = nullptr);

    void setText(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitToText();
};
