#pragma once

#include <QPixmap>

// The program's three pictures, compiled in from their XPM text. Qt reads
// an XPM array directly, without looking for image plugins.
namespace pictures {
QPixmap questionMarkIcon(); // the window icon (pocitko.xpm)
QPixmap ball();             // the clickable ball (ball.xpm)
QPixmap questionMark();     // the about-program picture (question.xpm)
} // namespace pictures
