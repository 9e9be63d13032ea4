#pragma once

#include "base/codepageitems.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class TStringsModel;

// The items of a list box: an ordered list of one-line texts, held as the
// program holds all text, in the single-byte code page (base/codepage.h),
// and shown through the list view's model.
//
// Items given as a block of bytes stay in that block, each a span of it,
// and become QStrings only when something reads them (the view asks only
// for the rows on screen). So a hundred thousand items load in one read and
// one scan, and are given back by copying no byte.
class TStrings : public CodePageItems
{
public:
    using Span = CodePageItems::Span;

    TStrings();
    ~TStrings() override;

    TStrings(const TStrings &) = delete;
    TStrings &operator=(const TStrings &) = delete;

    int count() const override;
    QString at(int index) const;
    QByteArrayView bytesAt(int index) const override;

    // Adds an item at the end, followed by the list's item end.
    void add(const QString &text);
    // Removes every item; the item end stays.
    void clear();

    // Between these, changes reach the view as one reset at the end, not
    // one insertion each.
    void beginUpdate();
    void endUpdate();

    // Replace every item at once: one reset of the view, however many
    // items. assign() lays the items out each followed by the item end.
    void assign(const QStringList &items);
    void assignSpans(const QByteArray &bytes, const QList<Span> &spans, QByteArrayView itemEnd = {},
                     Layout layout = Layout::Unknown) override;

    std::optional<QByteArray> blockEndingEachWith(QByteArrayView itemEnd) const override;

    QStringList toList() const;

    QAbstractItemModel *model() const;

private:
    TStringsModel *m_model;
};
