#pragma once

#include <QString>

// The error family that the program's operations raise. A handler that lets
// one escape has it shown in the error box; the program then goes on.
class Exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)) {}
    virtual ~Exception() = default;

    const QString &message() const { return m_message; }

private:
    QString m_message;
};
