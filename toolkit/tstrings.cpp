#include "toolkit/tstrings.h"

#include <QStringListModel>

TStrings::TStrings() : m_model(new QStringListModel), m_ownsModel(true) {}

TStrings::TStrings(QStringListModel *model) : m_model(model), m_ownsModel(false) {}

TStrings::~TStrings()
{
    if (m_ownsModel)
        delete m_model;
}

int TStrings::count() const
{
    return m_model->rowCount();
}

QString TStrings::at(int index) const
{
    return m_model->data(m_model->index(index), Qt::DisplayRole).toString();
}

void TStrings::add(const QString &text)
{
    const int row = m_model->rowCount();
    m_model->insertRows(row, 1);
    m_model->setData(m_model->index(row), text, Qt::DisplayRole);
}

void TStrings::clear()
{
    if (m_model->rowCount() > 0)
        m_model->setStringList(QStringList());
}

void TStrings::assign(const QStringList &items)
{
    m_model->setStringList(items);
}

QStringList TStrings::toList() const
{
    return m_model->stringList();
}
