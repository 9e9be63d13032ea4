#pragma once

#include <QString>
#include <QStringList>

class QStringListModel;

// The items of a list box: an ordered list of strings kept in the list
// view's model, so that changing them is what the view shows. A TStrings
// made without a model keeps its own (useful as scratch storage).
class TStrings
{
public:
    TStrings();
    explicit TStrings(QStringListModel *model);
    ~TStrings();

    TStrings(const TStrings &) = delete;
    TStrings &operator=(const TStrings &) = delete;

    int count() const;
    QString at(int index) const;
    QString operator[](int index) const { return at(index); }

    void add(const QString &text);
    void clear();

    // Replaces every item at once: one reset of the view, however many
    // items there are.
    void assign(const QStringList &items);
    QStringList toList() const;

    QStringListModel *model() const { return m_model; }

private:
    QStringListModel *m_model;
    bool m_ownsModel;
};
