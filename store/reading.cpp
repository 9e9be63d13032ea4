#include "store/datafiles.h"

#include "store/fileerrors.h"
#include "store/formats.h"
#include "store/regularfile.h"

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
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

// The message file as read ahead, and the file it was read from as it stood
// after the read.
struct ReadAhead
{
    struct stat file;
    formats::MessageList messages;
};

struct ReadingAhead
{
    std::thread thread;
    std::optional<ReadAhead> result;
    // A thread not waited for by the end would end the program with
    // std::terminate.
    ~ReadingAhead() { wait(); }
    void wait()
    {
        if (thread.joinable())
            thread.join();
    }
} g_ahead;

// What was read ahead, waited for, and taken: there is none afterwards.
std::optional<ReadAhead> takeReadAhead()
{
    g_ahead.wait();
    std::optional<ReadAhead> taken = std::move(g_ahead.result);
    g_ahead.result.reset();
    return taken;
}

} // namespace

void readMessagesAhead()
{
    if (g_ahead.thread.joinable() || g_ahead.result)
        return;
    try {
        g_ahead.thread = std::thread([] {
            const FileDescriptor file(openRegularForReading(DataFile::Messages));
            QByteArray bytes;
            struct stat st;
            if (!file.isOpen() || !readWhole(file.get(), bytes) || ::fstat(file.get(), &st) != 0)
                return;
            g_ahead.result = ReadAhead{st, formats::scanMessages(std::move(bytes))};
        });
    } catch (const std::system_error &) {
        // No thread: the load reads the file itself.
    }
}

void LoadMessages(CodePageItems &items)
{
    // Taken whatever comes of this load: it is for one load at most.
    std::optional<ReadAhead> ahead = takeReadAhead();
    const FileDescriptor file(openRegularForReading(DataFile::Messages));
    if (!file.isOpen())
        throw EFOpenError(messageFilePath());
    struct stat st;
    if (ahead && ::fstat(file.get(), &st) == 0 && sameMessageFile(ahead->file, st)) {
        rememberMessageFile(&st);
        formats::assignMessages(items, ahead->messages);
        return;
    }
    QByteArray bytes;
    if (!readWhole(file.get(), bytes))
        throw EFOpenError(messageFilePath());
    rememberMessageFile(::fstat(file.get(), &st) == 0 ? &st : nullptr);
    formats::assignMessages(items, bytes);
}

void dropMessagesReadAhead()
{
    takeReadAhead();
}

void waitForMessagesReadAhead()
{
    g_ahead.wait();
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
