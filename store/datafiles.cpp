#include "store/datafiles.h"

#include "store/formats.h"
#include "store/savefile.h"
#include "toolkit/exceptions.h"
#include "toolkit/tstrings.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstring>
#include <sys/stat.h>

namespace datafiles {

QString messageFilePath()
{
    return QStringLiteral("Data/sms.txt");
}

QString limitFilePath()
{
    return QStringLiteral("Data/sms1.txt");
}

QString buttonTextFilePath()
{
    return QStringLiteral("Data/sms2.txt");
}

} // namespace datafiles

namespace {

const char kDefaultButtonText[] = "Bixel :) ";
constexpr qint32 kDefaultLimit = 32766;

// Feeds a text-mode file to reader piece by piece until the reader has its
// result or the data ends. False when the file cannot be opened.
template <class Reader>
bool readTextFile(const QString &path, Reader &reader)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    char chunk[16 * 1024];
    bool ended = false;
    while (!reader.done() && !ended) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n <= 0)
            break; // the end, or a read error, which ends the data as well
        reader.feed(formats::textModeRead(QByteArrayView(chunk, n), &ended));
    }
    return true;
}

bool exists(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// Makes an empty message file, never touching one that is there already.
void createMessageFile()
{
    QDir().mkdir(QStringLiteral("Data")); // it may be there, or impossible
    QFile file(datafiles::messageFilePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        file.close();
}

// Writes a default into a file that does not exist yet, and only then: it
// replaces nothing, so nothing can be lost and it needs no sync (after a
// crash the file is at worst empty, which reads as no value). Anything that
// stands at that path by now is left alone.
void createDefaultFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw EFCreateError(path);
    if (file.write(bytes) != bytes.size()) {
        file.close();
        file.remove();
        throw EWriteError();
    }
}

} // namespace

void EnsureDataFiles(TStrings &messages, qint32 &limit, ButtonText &buttonText)
{
    // 1. The message file: loaded when it is there, created when it is not.
    // One that is there but cannot be read is an error, never a reason to
    // make a new one over it.
    const QString path = datafiles::messageFilePath();
    if (exists(path))
        LoadMessages(messages);
    else
        createMessageFile();

    // 2. The limit file. The default is in force before the write, which
    // may fail and then changes nothing.
    if (!ReadLimit(limit)) {
        limit = kDefaultLimit;
        try {
            if (exists(datafiles::limitFilePath()))
                WriteLimit(limit);
            else
                createDefaultFile(datafiles::limitFilePath(),
                                  formats::textModeWrite(formats::formatLimit(limit)));
        } catch (const Exception &) {
        }
    }

    // 3. The button-text file, the same way.
    if (!ReadButtonText(buttonText)) {
        std::memset(buttonText, 0, sizeof buttonText);
        std::memcpy(buttonText, kDefaultButtonText, sizeof kDefaultButtonText);
        try {
            if (exists(datafiles::buttonTextFilePath()))
                WriteButtonText(buttonText);
            else
                createDefaultFile(datafiles::buttonTextFilePath(),
                                  formats::textModeWrite(QByteArrayView(buttonText, qsizetype(::strnlen(
                                                                                       buttonText, formats::kButtonTextMax)))));
        } catch (const Exception &) {
        }
    }
}

void LoadMessages(TStrings &items)
{
    const QString path = datafiles::messageFilePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(path);
    file.close();
    items.assignSpans(bytes, formats::messageSpans(bytes));
}

void SaveMessages(const TStrings &items)
{
    datafiles::saveFile(datafiles::messageFilePath(), formats::joinMessages(items));
}

bool ReadLimit(qint32 &value)
{
    formats::LimitReader reader;
    if (!readTextFile(datafiles::limitFilePath(), reader))
        return false;
    if (const auto number = reader.value())
        value = *number;
    return true;
}

void WriteLimit(qint32 value)
{
    datafiles::saveFile(datafiles::limitFilePath(),
                        formats::textModeWrite(formats::formatLimit(value)));
}

bool ReadButtonText(ButtonText &buffer)
{
    formats::ButtonTextReader reader;
    if (!readTextFile(datafiles::buttonTextFilePath(), reader))
        return false;
    const QByteArray &text = reader.text();
    std::memcpy(buffer, text.constData(), size_t(text.size()));
    buffer[text.size()] = '\0';
    return true;
}

void WriteButtonText(const ButtonText &buffer)
{
    const size_t length = ::strnlen(buffer, formats::kButtonTextMax);
    datafiles::saveFile(datafiles::buttonTextFilePath(),
                        formats::textModeWrite(QByteArrayView(buffer, qsizetype(length))));
}
