#pragma once

// The data formats of store/formats.h for data that is given whole and for
// plain string lists, as the tests and the fuzz targets check them. The
// program itself never needs these: it reads the message file into an item
// list (formats::assignMessages), joins that list as it is
// (formats::joinMessages) and reads the button-text file in pieces
// (formats::ButtonTextReader). Each helper goes through those same
// functions, so what it gives is what the program would do.

#include "base/codepage.h"
#include "base/codepageitems.h"
#include "store/formats.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace wholedata {

// The items of a message file, converted from the code page.
inline QStringList splitMessages(QByteArrayView bytes)
{
    const QList<CodePageItems::Span> spans = formats::messageSpans(bytes);
    QStringList items;
    items.reserve(spans.size());
    for (const CodePageItems::Span &s : spans)
        items.append(codepage::toUnicode(bytes.sliced(s.start, s.length)));
    return items;
}

// Strings in the code page, each an item of its own with no block: joined
// item by item, as a list in no file's form is.
class StringItems : public CodePageItems
{
public:
    explicit StringItems(const QStringList &items)
    {
        m_items.reserve(items.size());
        for (const QString &item : items)
            m_items.append(codepage::fromUnicode(item));
    }

    int count() const override { return int(m_items.size()); }
    QByteArrayView bytesAt(int index) const override { return m_items.at(index); }
    void assignSpans(const QByteArray &block, const QList<Span> &spans, QByteArrayView, Layout) override
    {
        m_items.clear();
        for (const Span &s : spans)
            m_items.append(block.sliced(s.start, s.length));
    }
    std::optional<QByteArray> blockEndingEachWith(QByteArrayView) const override { return std::nullopt; }

private:
    QList<QByteArray> m_items;
};

// The bytes of a message file holding these strings.
inline QByteArray joinMessages(const QStringList &items)
{
    return formats::joinMessages(StringItems(items));
}

// The button text in data given whole.
inline QByteArray parseButtonText(QByteArrayView data)
{
    formats::ButtonTextReader reader;
    reader.feed(data);
    return reader.text();
}

} // namespace wholedata
