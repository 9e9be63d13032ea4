// Compiled with a QtCore-only layer's usage requirements, this must not
// build: the layer's include path has no Qt module but QtCore.
#include <QWidget>

int widgetsProbe()
{
    return sizeof(QWidget) > 0 ? 1 : 0;
}
