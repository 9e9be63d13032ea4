#include "store/datafiles.h"

#include "store/fileerrors.h"
#include "store/formats.h"
#include "store/regularfile.h"
#include "store/savefile.h"

#include <QCoreApplication>
#include <QList>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

using namespace datafiles;

namespace {

const char kDefaultButtonText[] = "Bixel :) ";

// How long after start-up the first run's default files are synced.
constexpr int kDefaultsSyncDelayMs = 1000;

enum class Lookup { Absent, Present, Unsearchable };

// Whether anything stands at the file's place. A folder that may not be
// searched hides the answer, which is not the same as nothing being there.
Lookup lookUp(DataFile file)
{
    const FileDescriptor folder(openFolder(FolderLinks::Any));
    if (!folder.isOpen())
        // ENOTDIR: "Data" is no folder, so nothing can be in it.
        return errno == ENOENT || errno == ENOTDIR ? Lookup::Absent : Lookup::Unsearchable;
    const QByteArray name = fileName(file);
    struct stat st;
    if (::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // A link that leads nowhere is nothing to read.
        if (S_ISLNK(st.st_mode) && ::fstatat(folder.get(), name.constData(), &st, 0) != 0 && errno == ENOENT)
            return Lookup::Absent;
        return Lookup::Present;
    }
    return errno == ENOENT || errno == ENOTDIR ? Lookup::Absent : Lookup::Unsearchable;
}

bool exists(DataFile file)
{
    return lookUp(file) == Lookup::Present;
}

// Makes an empty message file, never touching one that is there already.
void createMessageFile()
{
    makeFolder();
    try {
        const MessageFileLock lock;
        struct stat written;
        saveFile(DataFile::Messages, QByteArrayView(), SaveMode::CreateOnly, &written);
        rememberMessageFile(&written);
    } catch (const Exception &) {
        // The folder may be impossible; the first save says so.
    }
}

// Syncs the default files a first run wrote, a moment after start-up: the
// window comes up without waiting for the disk, and the files are on it
// soon after. (Without an event loop, at once.)
void syncSoon(DataFile file)
{
    static QList<DataFile> pending;
    auto syncAll = [] {
        for (const DataFile f : std::as_const(pending))
            syncFile(f);
        pending.clear();
    };
    pending.append(file);
    if (!QCoreApplication::instance()) {
        syncAll();
        return;
    }
    if (pending.size() == 1)
        QTimer::singleShot(kDefaultsSyncDelayMs, QCoreApplication::instance(), syncAll);
}

// The default of a file that could not be read: written over one that is
// there, and otherwise written whole into a new file or not at all (a full
// disk leaves no file, so the next start writes the default again instead
// of reading a cut one).
void writeDefault(DataFile file, const QByteArray &bytes)
{
    try {
        // Under the lock, as every write: where the file system can name
        // a new file only by a plain rename, the lock keeps the name free.
        const MessageFileLock lock(kMessageFileLockWaitMs, file);
        if (exists(file)) {
            saveFile(file, bytes);
        } else {
            saveFile(file, bytes, SaveMode::CreateOnly);
            syncSoon(file);
        }
    } catch (const Exception &) {
        // The default stays in force in memory.
    }
}

} // namespace

void EnsureDataFiles(CodePageItems &messages, qint32 &limit, ButtonText &buttonText)
{
    // What was read ahead of the start-up is for its load alone.
    struct Drop {
        ~Drop() { dropMessagesReadAhead(); }
    } drop;
    // 1. The message file: loaded when it is there, created when it is not.
    // One that is there but cannot be read is an error, never a reason to
    // make a new one over it.
    switch (lookUp(DataFile::Messages)) {
    case Lookup::Present:
        LoadMessages(messages);
        break;
    case Lookup::Absent:
        createMessageFile();
        // The messages to come are laid out as the file holds them.
        if (messages.count() == 0)
            formats::assignMessages(messages, QByteArray());
        break;
    case Lookup::Unsearchable:
        // There may well be messages behind a folder that cannot be
        // searched: an empty list in their place would be a lie.
        throw EFOpenError(messageFilePath());
    }

    // 2. The limit file. The default is in force before the write, which
    // may fail and then changes nothing.
    if (!ReadLimit(limit)) {
        limit = kNoLimit;
        writeDefault(DataFile::Limit, formats::textModeWrite(formats::formatLimit(limit)));
    }

    // 3. The button-text file, the same way.
    if (!ReadButtonText(buttonText)) {
        setButtonTextBytes(buttonText, kDefaultButtonText);
        writeDefault(DataFile::ButtonText, formats::textModeWrite(buttonTextBytes(buttonText)));
    }
}
