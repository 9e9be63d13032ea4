#pragma once

#include "base/exceptions.h"

// The errors of the data files, in the texts the user sees.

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
// The system's own reason goes along for whoever looks into a failure; the
// user is shown the text alone.
class EWriteError : public Exception
{
public:
    explicit EWriteError(QString cause = QString())
        : Exception(QStringLiteral("Stream write error")), m_cause(std::move(cause)) {}

    const QString &cause() const { return m_cause; }

private:
    QString m_cause;
};
