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

// A file that could not be opened for reading: "Cannot open file <path>".
class EFOpenError : public Exception
{
public:
    explicit EFOpenError(const QString &path)
        : Exception(QStringLiteral("Cannot open file %1").arg(path)) {}
};

// A file that could not be created or replaced: "Cannot create file <path>".
class EFCreateError : public Exception
{
public:
    explicit EFCreateError(const QString &path)
        : Exception(QStringLiteral("Cannot create file %1").arg(path)) {}
};

// Fewer bytes reached the file than were meant for it: "Stream write error".
class EWriteError : public Exception
{
public:
    EWriteError() : Exception(QStringLiteral("Stream write error")) {}
};
