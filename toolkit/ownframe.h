#pragma once

#include "winsys/windowmanager.h"

#include <QList>
#include <QMargins>
#include <QObject>
#include <QRect>

class QWidget;

// The frame a window draws around itself where no one else frames it: under
// a Wayland compositor that leaves the frame to its clients (Weston, GNOME's
// mutter) and offers no server-side one. Qt's own frame there has a minimise,
// a maximise and a close button on every window, whatever the window's
// flags, and cuts the caption off where its buttons begin; this one offers
// the border icons of the window's design and no others (a dialog: none)
// and shows the caption whole.
//
// The window is made frameless and given the frame as its contents margins,
// so its client area keeps the design's size. A press on the caption bar
// moves the window (the compositor's move), a click on a box does what the
// box says.
class OwnFrame : public QObject
{
    Q_OBJECT
public:
    // Whether windows draw their own frame: on the Wayland platform where
    // the compositor offers no server-side frames (zxdg_decoration_manager_v1)
    // and Qt's frames are not turned off (QT_WAYLAND_DISABLE_WINDOWDECORATION).
    // Decided once, after the application object is made.
    static bool wanted();
    // For a test: the frame drawn (or not) whatever the platform.
    static void setWantedForTests(bool wanted);

    enum class Box { Minimize, Maximize, Close };

    // Frames the window, which has Qt::FramelessWindowHint set (see
    // wanted()) and is not laid out yet; the frame is its child.
    OwnFrame(QWidget *window, const windowmanager::BorderIcons &icons);

    QMargins margins() const;
    // In the window's coordinates: the caption bar, the boxes from left to
    // right, where the caption is drawn.
    QRect captionBar() const;
    QList<Box> boxes() const;
    QRect boxRect(Box box) const;
    QRect captionRect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paint();
    bool mouse(QEvent *event);
    int boxAt(const QPoint &at) const;

    QWidget *m_window;
    QList<Box> m_boxes;
    bool m_icon = false; // the window icon at the left, as the window menu's button
    int m_pressed = -1;  // the box pressed, until the release
};
