#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class TStringsModel;

// The items of a list box: an ordered list of one-line texts, held as the
// program holds all text, in the single-byte code page (toolkit/codepage.h),
// and shown through the list view's model.
//
// Items loaded from a file stay in that file's bytes, each a span of them,
// and become QStrings only when something reads them (the view asks only for
// the rows on screen). So a hundred thousand messages load in one read and
// one scan, and are saved again by copying bytes.
class TStrings
{
public:
    // One item in a block of bytes: the item is bytes[start, start + length).
    struct Span
    {
        qsizetype start;
        qsizetype length;
    };

    TStrings();
    ~TStrings();

    TStrings(const TStrings &) = delete;
    TStrings &operator=(const TStrings &) = delete;

    int count() const;
    QString at(int index) const;
    // The item's bytes in the code page; valid until the list next changes.
    QByteArrayView bytesAt(int index) const;

    void add(const QString &text);
    void clear();

    // Between these, changes reach the view as one reset at the end, not
    // one insertion each.
    void beginUpdate();
    void endUpdate();

    // Replace every item at once: one reset of the view, however many items.
    void assign(const QStringList &items);
    void assignSpans(const QByteArray &bytes, const QList<Span> &spans);

    QStringList toList() const;

    // Every item's bytes followed by CR LF, the last one included. Items
    // loaded from such a text, and items added since, are kept in exactly
    // this form, so it usually costs nothing to give.
    QByteArray text() const;

    QAbstractItemModel *model() const;

private:
    TStringsModel *m_model;
};
