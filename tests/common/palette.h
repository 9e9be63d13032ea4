#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

// The first colour in which two palettes differ, as a text for a failure
// message; empty when every role of every group is the same.
inline QString paletteDifference(const QPalette &actual, const QPalette &expected)
{
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            if (role == QPalette::NoRole)
                continue;
            if (actual.color(group, role) != expected.color(group, role))
                return QStringLiteral("group %1 role %2: %3, not %4")
                    .arg(g)
                    .arg(r)
                    .arg(actual.color(group, role).name(QColor::HexArgb),
                         expected.color(group, role).name(QColor::HexArgb));
        }
    }
    return QString();
}
