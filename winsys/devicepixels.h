#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

// Qt's geometry counts a window's own pixels, the window system the
// screen's: under a scale factor of 2 a window 370 wide covers 740 of the
// screen's pixels. The one place that converts, each coordinate rounded to
// the nearest whole pixel.
class DevicePixels
{
public:
    // The window's device pixel ratio; none (0 or less) counts as 1.
    explicit DevicePixels(qreal ratio) : m_ratio(ratio > 0 ? ratio : 1) {}

    qreal ratio() const { return m_ratio; }

    // From the screen's pixels into the window's.
    QPoint fromScreen(const QPoint &p) const { return QPoint(down(p.x()), down(p.y())); }
    QSize fromScreen(const QSize &s) const { return QSize(down(s.width()), down(s.height())); }
    QMargins fromScreen(const QMargins &m) const
    {
        return QMargins(down(m.left()), down(m.top()), down(m.right()), down(m.bottom()));
    }

    // From the window's pixels into the screen's: the place and the size
    // each scaled, so the size on the screen does not depend on the place.
    QRect toScreen(const QRect &r) const { return QRect(up(r.x()), up(r.y()), up(r.width()), up(r.height())); }

private:
    int down(int v) const { return qRound(v / m_ratio); }
    int up(int v) const { return qRound(v * m_ratio); }

    qreal m_ratio;
};
