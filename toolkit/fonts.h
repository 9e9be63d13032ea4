#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The windows name the faces they were drawn with ("MS Sans Serif",
// "Times New Roman CE", ...). Those are not on a Linux desktop, and
// fontconfig's own guesses differ ("Times New Roman CE" becomes a sans face),
// so each is mapped here to an installed face of the same kind, at the same
// pixel height and style.
namespace fonts {

// The families to ask for, best first, for a design face.
QStringList familiesFor(const QString &face);

QFont designFont(const QString &face, int pixelHeight, bool bold = false, bool italic = false);

} // namespace fonts
