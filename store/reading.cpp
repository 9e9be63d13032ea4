#include "store/datafiles.h"

#include "store/fileerrors.h"
#include "store/formats.h"
#include "store/regularfile.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace datafiles;

namespace {

// Feeds a text-mode file to reader piece by piece until the reader has its
// result or the data ends. False when the file cannot be opened.
template <class Reader>
bool readTextFile(DataFile which, Reader &reader)
{
    const FileDescriptor file(openRegularForReading(which));
    if (!file.isOpen())
        return false;
    char chunk[16 * 1024];
    bool ended = false;
    while (!reader.done() && !ended) {
        const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the end, or a read error, which ends the data as well
        reader.feed(formats::textModeRead(QByteArrayView(chunk, qsizetype(n)), &ended));
    }
    return true;
}

} // namespace

void LoadMessages(CodePageItems &items)
{
    const FileDescriptor file(openRegularForReading(DataFile::Messages));
    QByteArray bytes;
    if (!file.isOpen() || !readWhole(file.get(), bytes))
        throw EFOpenError(messageFilePath());
    struct stat st;
    rememberMessageFile(::fstat(file.get(), &st) == 0 ? &st : nullptr);
    formats::assignMessages(items, bytes);
}

bool ReadLimit(qint32 &value)
{
    formats::LimitReader reader;
    if (!readTextFile(DataFile::Limit, reader))
        return false;
    if (const auto number = reader.value())
        value = *number;
    return true;
}

bool ReadButtonText(ButtonText &buffer)
{
    formats::ButtonTextReader reader;
    if (!readTextFile(DataFile::ButtonText, reader))
        return false;
    setButtonTextBytes(buffer, reader.text());
    return true;
}
