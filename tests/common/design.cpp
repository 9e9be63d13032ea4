#include "design.h"

#include <QFile>
#include <QXmlStreamReader>

namespace xtest {

namespace {

// The form's own clientWidth and clientHeight: the properties of the top
// widget, not of a control inside it.
QSize readClientSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the main window's design %s", qPrintable(path));
    QXmlStreamReader xml(&file);
    int widgetDepth = 0;
    int width = -1;
    int height = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("widget"))
            --widgetDepth;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("widget")) {
            ++widgetDepth;
            continue;
        }
        if (widgetDepth != 1 || xml.name() != QLatin1String("property"))
            continue;
        const QStringView name = xml.attributes().value(QLatin1String("name"));
        int *value = name == QLatin1String("clientWidth")    ? &width
                     : name == QLatin1String("clientHeight") ? &height
                                                             : nullptr;
        if (value == nullptr)
            continue;
        if (xml.readNextStartElement() && xml.name() == QLatin1String("number")) {
            bool ok = false;
            const int number = xml.readElementText().toInt(&ok);
            if (ok)
                *value = number;
        }
    }
    if (xml.hasError() || width <= 0 || height <= 0)
        qFatal("no client size in the main window's design %s", qPrintable(path));
    return QSize(width, height);
}

} // namespace

QSize clientSize()
{
    static const QSize size = readClientSize(QStringLiteral(POCITKO_MAIN_WINDOW_DESIGN));
    return size;
}

} // namespace xtest
