#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>

#include <optional>

// A list of one-line texts held as the program holds all text, in the
// single-byte code page (base/codepage.h): one block of bytes, and a span of
// it per item. What lies between the items is the business of whoever
// fills the block; the list keeps it as it was given.
//
// The list may be told which bytes follow each item (its item end): items
// added later get them too, so that a block given in that form keeps it,
// and whoever wants the items in that form has the block as it is.
class CodePageItems
{
public:
    // One item in the block: the item is block[start, start + length).
    struct Span
    {
        qsizetype start;
        qsizetype length;
    };

    virtual ~CodePageItems() = default;

    virtual int count() const = 0;
    // The item's bytes; valid until the list next changes.
    virtual QByteArrayView bytesAt(int index) const = 0;

    // What whoever made the spans knows of them already. EachEnded: the
    // first item starts the block, and every item is followed by itemEnd,
    // the next one right after it (what follows the last item's end is no
    // item's).
    enum class Layout { Unknown, EachEnded };

    // Replaces every item at once by the spans of block; items added later
    // are followed by itemEnd.
    virtual void assignSpans(const QByteArray &block, const QList<Span> &spans, QByteArrayView itemEnd = {},
                             Layout layout = Layout::Unknown) = 0;

    // The block, when it is exactly every item, in order, each followed by
    // itemEnd; nothing when it is not (or not known to be).
    virtual std::optional<QByteArray> blockEndingEachWith(QByteArrayView itemEnd) const = 0;
};
