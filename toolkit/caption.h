#pragma once

#include <QChar>
#include <QString>

// A control's caption with its "&" marks read: "&x" underlines x and makes
// it the accelerator (the first such letter counts), "&&" stands for one
// "&", and a "&" at the very end is dropped.
struct Caption
{
    QString shown;     // the caption as drawn and as a screen reader says it
    QChar accelerator; // null when the caption has none

    static Caption read(const QString &marked)
    {
        Caption c;
        c.shown.reserve(marked.size());
        for (qsizetype i = 0; i < marked.size(); ++i) {
            if (marked.at(i) == u'&') {
                if (++i == marked.size())
                    break;
                if (marked.at(i) != u'&' && c.accelerator.isNull())
                    c.accelerator = marked.at(i);
            }
            c.shown.append(marked.at(i));
        }
        return c;
    }
};
