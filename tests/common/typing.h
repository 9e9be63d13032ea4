#pragma once

// Text as a user enters it, and the texts the tests enter.

#include <QString>
#include <QTest>
#include <QWidget>

// Types text as a keyboard would: one key per character, a surrogate pair
// being one character.
inline void type(QWidget *w, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

// n times the letter c.
inline QString repeated(char c, int n)
{
    return QString(n, QLatin1Char(c));
}
