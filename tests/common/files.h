#pragma once

// The scratch working folder of a test, and the files a test prepares and
// reads back, relative to it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <cstddef>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// An empty folder that is the working directory while the object lives:
// the program keeps its data relative to the working directory. A test
// goes on only where entered() says it is in the folder.
class ScratchFolder
{
public:
    ScratchFolder() : m_previous(QDir::currentPath())
    {
        m_entered = m_dir.isValid() && QDir::setCurrent(m_dir.path());
        if (!m_entered)
            qWarning("no scratch folder to work in: %s", qPrintable(m_dir.errorString()));
    }
    ~ScratchFolder() { QDir::setCurrent(m_previous); }

    [[nodiscard]] bool entered() const { return m_entered; }
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
    bool m_entered = false;
};

// The bytes of a literal, zero bytes included, the terminating one not.
template <std::size_t N>
QByteArray bytes(const char (&s)[N])
{
    return QByteArray(s, N - 1);
}

// The helpers that prepare files say whether they did, for the test to
// check where it calls them: QVERIFY(writeBytes(...)).
[[nodiscard]] inline bool writeBytes(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size())
        return true;
    qWarning("%s not written: %s", qPrintable(path), qPrintable(file.errorString()));
    return false;
}

// A script or program of the test's own: written, then made executable.
[[nodiscard]] inline bool writeExecutable(const QString &path, const QByteArray &data)
{
    return writeBytes(path, data) && QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

// What the file holds; "<unreadable>" when it cannot be read.
inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// The bytes of a file by its path in bytes, read by the system's calls:
// the path need not be text, and Qt's file classes rebuild paths through
// QString. "<unreadable>" when it cannot be read.
inline QByteArray bytesAtPath(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<unreadable>";
    QByteArray bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, n);
    ::close(fd);
    return bytes;
}

[[nodiscard]] inline bool makeData()
{
    if (QDir().mkpath(QStringLiteral("Data")))
        return true;
    qWarning("Data/ not made");
    return false;
}

// Puts a file of that name into Data/, making the folder where needed.
[[nodiscard]] inline bool writeData(const QString &name, const QByteArray &data)
{
    return makeData() && writeBytes(QStringLiteral("Data/") + name, data);
}

// The names in the folder, hidden ones too, sorted.
inline QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The names in Data/, sorted.
inline QStringList dataEntries()
{
    return entriesOf(QStringLiteral("Data"));
}

// The text a button-text buffer holds: up to its first zero, or all of it
// where no zero ends it.
template <std::size_t N>
QByteArray buttonTextOf(const char (&buffer)[N])
{
    return QByteArray(buffer, qsizetype(::strnlen(buffer, N)));
}

// Fills a button-text buffer with text, as much as fits, and zeros after it.
template <std::size_t N>
void setButtonText(char (&buffer)[N], const QByteArray &text)
{
    std::memset(buffer, 0, N);
    std::memcpy(buffer, text.constData(), std::size_t(qMin<qsizetype>(text.size(), qsizetype(N))));
}
