#include "store/twocopies.h"

#include "store/datafolder.h"
#include "store/fileerrors.h"
#include "store/regularfile.h"
#include "store/syscalls.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace datafiles {
namespace {

// The message file as this copy of the program last read or wrote it. A
// save replaces the file by a new one, so another copy's save shows as a
// new inode, and a change in place as a new size or time. A new mode or
// owner alone changes no message.
struct Stamp
{
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {};
};

Stamp g_seen;

Stamp stampOf(const struct stat &st)
{
    Stamp s;
    s.known = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    return s;
}

bool sameStamp(const Stamp &a, const Stamp &b)
{
    return a.known == b.known && a.device == b.device && a.inode == b.inode && a.size == b.size
        && a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

int g_locksHeld = 0;

// A file system without such locks: there is nothing to wait for.
bool noLocksHere(int error)
{
    return error == ENOLCK || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// In a folder that may not be read, the descriptor to lock: the message
// file's own, made empty where it is missing (a file this copy made has
// nothing to take in). -1 with errno set when it cannot be had.
int messageFileToLock(int folder)
{
    const QByteArray name = fileName(DataFile::Messages);
    struct stat st;
    if (sys::fstatat(folder, name.constData(), &st, 0) != 0) {
        if (errno != ENOENT)
            return -1;
        const int made = sys::openat(folder, name.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (made >= 0) {
            if (sys::fstat(made, &st) == 0)
                rememberMessageFile(&st);
            return made;
        }
        if (errno != EEXIST)
            return -1;
        if (sys::fstatat(folder, name.constData(), &st, 0) != 0)
            return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EISDIR; // nothing the lock could be held on
        return -1;
    }
    return sys::openat(folder, name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

} // namespace

bool dataLockHeld()
{
    return g_locksHeld > 0;
}

void rememberMessageFile(const struct stat *st)
{
    g_seen = st ? stampOf(*st) : Stamp();
}

bool sameMessageFile(const struct stat &a, const struct stat &b)
{
    return sameStamp(stampOf(a), stampOf(b));
}

} // namespace datafiles

using namespace datafiles;

bool MessagesChangedOnDisk()
{
    const FileDescriptor folder(openFolder(FolderLinks::Any));
    if (!folder.isOpen()) {
        // No folder: nothing that another copy wrote is there to take in,
        // and the save fails on its own.
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        throw EFCreateError(filePath(DataFile::Messages));
    }
    struct stat st;
    if (sys::fstatat(folder.get(), fileName(DataFile::Messages).constData(), &st, 0) != 0) {
        // Gone: nothing to take in, and a save puts the list back.
        if (errno == ENOENT)
            return false;
        throw EFCreateError(filePath(DataFile::Messages));
    }
    // No longer a regular file: the save refuses to replace it.
    if (!S_ISREG(st.st_mode))
        return false;
    return !sameStamp(stampOf(st), g_seen);
}

MessageFileLock::MessageFileLock(int waitMs, DataFile writing)
    : m_fd(-1)
{
    const QString shownPath = filePath(writing);
    bool readable = false;
    FileDescriptor folder(openFolder(FolderLinks::Any, &readable));
    if (!folder.isOpen()) {
        if (errno == ENOENT || errno == ENOTDIR)
            return; // nothing to lock, and nothing to write into
        throw EFCreateError(shownPath);
    }
    // The wait is bounded by a time, whatever the pauses cost: a copy that
    // hangs while it holds the lock fails this command, it never lets this
    // one write over what that copy is about to write.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    std::chrono::microseconds pause(500);
    for (;;) {
        FileDescriptor candidate(readable ? folder.release() : messageFileToLock(folder.get()));
        if (!candidate.isOpen())
            throw EFCreateError(shownPath);
        if (sys::flock(candidate.get(), LOCK_EX | LOCK_NB) == 0) {
            struct stat locked;
            struct stat inPlace;
            // The message file locked must still be the one in place: a
            // save that renamed a new one there meanwhile let go of the old.
            if (readable
                || (sys::fstat(candidate.get(), &locked) == 0
                    && sys::fstatat(folder.get(), fileName(DataFile::Messages).constData(), &inPlace, 0) == 0
                    && sameFile(locked, inPlace))) {
                m_fd = candidate.release();
                ++g_locksHeld;
                return;
            }
            if (Clock::now() >= deadline)
                break;
            continue;
        }
        const int error = errno;
        if (readable)
            folder.reset(candidate.release());
        if (error == EINTR)
            continue;
        if (noLocksHere(error))
            return;
        const Clock::time_point now = Clock::now();
        if (error != EWOULDBLOCK || now >= deadline)
            break;
        // Short pauses first, as a save takes milliseconds; longer ones for
        // a holder that takes its time.
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
        const auto step = std::min(pause, left);
        const struct timespec sleep = {time_t(step.count() / 1000000), long(step.count() % 1000000) * 1000};
        ::nanosleep(&sleep, nullptr);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    throw EFCreateError(shownPath);
}

MessageFileLock::~MessageFileLock()
{
    if (m_fd >= 0) {
        ::close(m_fd); // closing the last descriptor lets the lock go
        --g_locksHeld;
    }
}
