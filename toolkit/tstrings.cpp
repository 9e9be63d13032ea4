#include "toolkit/tstrings.h"

#include "base/codepage.h"

#include <QAbstractListModel>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// The items' spans in as little room as their block allows: two 32-bit
// numbers an item (8 bytes) while the block is under 4 GiB, which every
// message file a person writes is, and the full width (16 bytes) beyond.
// A hundred thousand messages keep 0.8 MB less.
class SpanList
{
public:
    qsizetype size() const { return m_wide ? m_full.size() : m_narrow.size(); }

    TStrings::Span at(qsizetype i) const
    {
        if (m_wide)
            return m_full.at(i);
        const Narrow &n = m_narrow.at(i);
        return TStrings::Span{qsizetype(n.start), qsizetype(n.length)};
    }

    // The spans of a block of blockSize bytes, all within it.
    void assign(QList<TStrings::Span> spans, qsizetype blockSize)
    {
        m_narrow = {};
        m_full = {};
        m_wide = !fitsNarrow(blockSize);
        if (m_wide) {
            m_full = std::move(spans);
            return;
        }
        m_narrow.reserve(spans.size());
        for (const TStrings::Span &s : std::as_const(spans))
            m_narrow.append(Narrow{quint32(s.start), quint32(s.length)});
    }

    // A span of a block that is blockSize bytes long with it.
    void append(TStrings::Span s, qsizetype blockSize)
    {
        if (!m_wide && !fitsNarrow(blockSize)) {
            m_full.reserve(m_narrow.size() + 1);
            for (qsizetype i = 0; i < m_narrow.size(); ++i)
                m_full.append(at(i));
            m_narrow = {};
            m_wide = true;
        }
        if (m_wide)
            m_full.append(s);
        else
            m_narrow.append(Narrow{quint32(s.start), quint32(s.length)});
    }

private:
    struct Narrow
    {
        quint32 start;
        quint32 length;
    };

    static bool fitsNarrow(qsizetype blockSize) { return quint64(blockSize) <= quint64(0xffffffffu); }

    QList<Narrow> m_narrow;
    QList<TStrings::Span> m_full;
    bool m_wide = false;
};

} // namespace

class TStringsModel : public QAbstractListModel
{
public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(spans.size());
    }

    // The view asks for an index of every row as it lays the list out, twice
    // a row: the base class's index() asks rowCount() and columnCount()
    // through virtual calls for each. A flat list needs only the bounds.
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override
    {
        if (row < 0 || row >= spans.size() || column != 0 || parent.isValid())
            return QModelIndex();
        return createIndex(row, 0);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= spans.size())
            return QVariant();
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QVariant();
        // The view lays out and draws what it is given whole; a line of a
        // hand-made file may run to megabytes, of which a one-line list can
        // show no more than the start. at() still gives the whole item.
        constexpr qsizetype kShown = 4096;
        return codepage::toUnicode(bytesAt(index.row()).first(std::min(kShown, bytesAt(index.row()).size())));
    }

    QByteArrayView bytesAt(int row) const
    {
        const TStrings::Span s = spans.at(row);
        return QByteArrayView(bytes.constData() + s.start, s.length);
    }

    // ended: whether newBytes is exactly each span followed by itemEnd, in
    // order, when the caller knows it already.
    void reset(QByteArray newBytes, QList<TStrings::Span> newSpans, std::optional<bool> eachEnded = std::nullopt)
    {
        if (updating == 0)
            beginResetModel();
        bytes = std::move(newBytes);
        spans.assign(std::move(newSpans), bytes.size());
        ended = eachEnded ? *eachEnded : endsEach();
        if (updating == 0)
            endResetModel();
    }

    // Whether bytes is exactly each span followed by itemEnd, in order.
    bool endsEach() const
    {
        qsizetype at = 0;
        const qsizetype endLength = itemEnd.size();
        for (qsizetype i = 0; i < spans.size(); ++i) {
            const TStrings::Span s = spans.at(i);
            if (s.start != at || s.start + s.length + endLength > bytes.size())
                return false;
            at = s.start + s.length;
            if (QByteArrayView(bytes.constData() + at, endLength) != QByteArrayView(itemEnd))
                return false;
            at += endLength;
        }
        return at == bytes.size();
    }

    void append(QByteArrayView item)
    {
        const int row = int(spans.size());
        if (updating == 0)
            beginInsertRows(QModelIndex(), row, row);
        spans.append(TStrings::Span{bytes.size(), item.size()}, bytes.size() + item.size() + itemEnd.size());
        bytes.append(item);
        bytes.append(itemEnd);
        if (updating == 0)
            endInsertRows();
    }

    void beginUpdate()
    {
        if (updating++ == 0)
            beginResetModel();
    }

    void endUpdate()
    {
        if (updating > 0 && --updating == 0)
            endResetModel();
    }

    int updating = 0;

    // All items one after another; spans index into it. Items added here
    // are followed by itemEnd.
    QByteArray bytes;
    SpanList spans;
    QByteArray itemEnd;
    bool ended = true; // bytes is the items, each followed by itemEnd
};

TStrings::TStrings() : m_model(new TStringsModel) {}

TStrings::~TStrings()
{
    delete m_model;
}

int TStrings::count() const
{
    return int(m_model->spans.size());
}

QString TStrings::at(int index) const
{
    return codepage::toUnicode(m_model->bytesAt(index));
}

QByteArrayView TStrings::bytesAt(int index) const
{
    return m_model->bytesAt(index);
}

void TStrings::add(const QString &text)
{
    m_model->append(codepage::fromUnicode(text));
}

void TStrings::beginUpdate()
{
    m_model->beginUpdate();
}

void TStrings::endUpdate()
{
    m_model->endUpdate();
}

void TStrings::clear()
{
    if (count() > 0)
        m_model->reset(QByteArray(), {});
}

void TStrings::assign(const QStringList &items)
{
    QByteArray bytes;
    QList<Span> spans;
    spans.reserve(items.size());
    for (const QString &item : items) {
        const QByteArray b = codepage::fromUnicode(item);
        spans.append(Span{bytes.size(), b.size()});
        bytes.append(b);
        bytes.append(m_model->itemEnd);
    }
    m_model->reset(std::move(bytes), std::move(spans));
}

void TStrings::assignSpans(const QByteArray &bytes, const QList<Span> &spans, QByteArrayView itemEnd, Layout layout)
{
    m_model->itemEnd = itemEnd.toByteArray();
    const qsizetype endSize = itemEnd.size();
    if (layout == Layout::EachEnded) {
        // The maker of the spans has looked at every item's end already:
        // the list keeps the block up to the last one's, and whether it
        // is in the list's form is known. The last end is checked, so that
        // a list never reads past its block.
        const qsizetype used = spans.isEmpty() ? 0 : spans.constLast().start + spans.constLast().length + endSize;
        if (used <= bytes.size() && QByteArrayView(bytes).first(used).endsWith(itemEnd)) {
            m_model->reset(used < bytes.size() ? bytes.first(used) : bytes, spans, true);
            return;
        }
    }
    // Nothing past the last item and its item end is ever read (a message
    // file may hold anything, of any size, after the zero byte that ends
    // it): the list keeps only its items' part of the block, so that it
    // neither holds the rest nor copies it along when an item is added.
    // The same pass over the spans finds whether the block is each item
    // followed by the item end, in order.
    const char *const block = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype used = 0;
    qsizetype at = 0; // where the next item starts, while each is ended
    bool each = true;
    for (const Span &s : spans) {
        const qsizetype stop = s.start + s.length;
        used = std::max(used, stop);
        if (!each)
            continue;
        if (s.start != at || stop + endSize > size
            || (endSize > 0 && std::memcmp(block + stop, itemEnd.data(), size_t(endSize)) != 0))
            each = false;
        else
            at = stop + endSize;
    }
    if (QByteArrayView(bytes).sliced(used).startsWith(itemEnd))
        used += itemEnd.size();
    const QByteArray kept = used < size ? bytes.first(used) : bytes;
    m_model->reset(kept, spans, each && at == kept.size());
}

std::optional<QByteArray> TStrings::blockEndingEachWith(QByteArrayView itemEnd) const
{
    if (!m_model->ended || QByteArrayView(m_model->itemEnd) != itemEnd)
        return std::nullopt;
    return m_model->bytes;
}

QStringList TStrings::toList() const
{
    QStringList list;
    list.reserve(count());
    for (int i = 0; i < count(); ++i)
        list.append(at(i));
    return list;
}

QAbstractItemModel *TStrings::model() const
{
    return m_model;
}
