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

// An empty folder that is the working directory while the object lives:
// the program keeps its data relative to the working directory.
class ScratchFolder
{
public:
    ScratchFolder() : m_previous(QDir::currentPath())
    {
        QVERIFY2(m_dir.isValid(), "no temporary folder");
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }
    ~ScratchFolder() { QDir::setCurrent(m_previous); }

    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// The bytes of a literal, zero bytes included, the terminating one not.
template <std::size_t N>
QByteArray bytes(const char (&s)[N])
{
    return QByteArray(s, N - 1);
}

inline void writeBytes(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(data), data.size());
}

// What the file holds; "<unreadable>" when it cannot be read.
inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

inline void makeData()
{
    QVERIFY(QDir().mkpath(QStringLiteral("Data")));
}

// Puts a file of that name into Data/, making the folder where needed.
inline void writeData(const QString &name, const QByteArray &data)
{
    makeData();
    writeBytes(QStringLiteral("Data/") + name, data);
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
