#include "dialogs/okpanel.h"

#include "toolkit/tpanel.h"

#include <QColor>

namespace okpanel {
namespace {
// Colour value 33023 of the design: red 255, green 128, blue 0.
const QColor kOrange(255, 128, 0);
const QColor kBlack(0, 0, 0);
} // namespace

void showPointerOver(TPanel *panel)
{
    panel->setColor(kBlack);
    panel->setFontColor(kOrange);
}

void showPointerOff(TPanel *panel)
{
    panel->setColor(kOrange);
    panel->setFontColor(kBlack);
}

} // namespace okpanel
