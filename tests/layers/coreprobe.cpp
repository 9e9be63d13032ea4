// Compiled with a QtCore-only layer's usage requirements, this builds: the
// failure of the widgets probe is for the want of QtWidgets alone.
#include <QObject>
#include <QString>

int coreProbe()
{
    return QString::number(sizeof(QObject)).size();
}
