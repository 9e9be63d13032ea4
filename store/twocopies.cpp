#include "store/twocopies.h"

#include "store/datafolder.h"
#include "store/fileerrors.h"
#include "store/regularfile.h"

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

} // namespace

void rememberMessageFile(const struct stat *st)
{
    g_seen = st ? stampOf(*st) : Stamp();
}

} // namespace datafiles

using namespace datafiles;

bool MessagesChangedOnDisk()
{
    const FileDescriptor folder(openFolder(FolderLinks::Any));
    struct stat st;
    // Gone, or no longer a regular file: nothing that another copy wrote
    // is there to take in, and a save puts the list back (or fails).
    if (!folder.isOpen() || ::fstatat(folder.get(), fileName(DataFile::Messages).constData(), &st, 0) != 0
        || !S_ISREG(st.st_mode))
        return false;
    return !sameStamp(stampOf(st), g_seen);
}

MessageFileLock::MessageFileLock(int waitMs)
    : m_fd(-1)
{
    bool readable = false;
    FileDescriptor folder(openFolder(FolderLinks::Any, &readable));
    // A folder that cannot be read cannot be locked either.
    if (!folder.isOpen() || !readable)
        return;
    // The wait is bounded by a time, whatever the pauses cost: a copy that
    // hangs while it holds the lock fails this command, it never lets this
    // one write over what that copy is about to write.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    std::chrono::microseconds pause(500);
    for (;;) {
        if (::flock(folder.get(), LOCK_EX | LOCK_NB) == 0) {
            m_fd = folder.get();
            folder.release();
            return;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        // A file system without such locks: there is nothing to wait for.
        if (error == ENOLCK || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP)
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
    throw EFCreateError(filePath(DataFile::Messages));
}

MessageFileLock::~MessageFileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the last descriptor lets the lock go
}
