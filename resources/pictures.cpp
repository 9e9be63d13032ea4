#include "resources/pictures.h"

#include "resources/ball.xpm"
#include "resources/pocitko.xpm"
#include "resources/question.xpm"

namespace pictures {

QPixmap questionMarkIcon()
{
    return QPixmap(pocitko_xpm);
}

QPixmap ball()
{
    return QPixmap(ball_xpm);
}

QPixmap questionMark()
{
    return QPixmap(question_xpm);
}

} // namespace pictures
