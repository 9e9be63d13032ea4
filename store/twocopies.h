#pragma once

struct stat;

// Two copies of the program may share one data folder. A command that
// writes the message file holds a MessageFileLock for its read, change and
// write, and first asks MessagesChangedOnDisk() whether another copy saved
// since this one last loaded or saved the file; if so, it loads the file
// again before it changes the list.

#include "store/datafolder.h"

// True when the message file is a regular file other than the one this copy
// last read or wrote. A missing file has nothing to take in: false. Where
// it cannot tell (the folder or the file cannot be opened or looked at), it
// throws EFCreateError for the message file: the command fails as a failed
// write does, and never writes a list it could not check.
bool MessagesChangedOnDisk();

// An advisory lock (flock) on the folder "Data" for as long as it lives;
// the folder gains no file for it. Another copy holds the lock only for the
// moment of its own save, so this one waits for it, but no longer than
// kMessageFileLockWaitMs: past that the command fails as a failed write does
// (EFCreateError for the file being written, the message file unless told
// otherwise), and nothing is written without the lock. A folder that may
// be searched and written but not read cannot be locked itself: then the
// message file's own descriptor is locked, and checked to be the file in
// place once it is. A folder that cannot be opened for a reason nobody
// planned fails the command too. Only where there is no folder (the write
// fails then anyway), or its file system has no such locks at all, it
// holds nothing and the command goes on as it would alone.
constexpr int kMessageFileLockWaitMs = 2000;

class MessageFileLock
{
public:
    explicit MessageFileLock(int waitMs = kMessageFileLockWaitMs,
                             datafiles::DataFile writing = datafiles::DataFile::Messages);
    ~MessageFileLock();
    MessageFileLock(const MessageFileLock &) = delete;
    MessageFileLock &operator=(const MessageFileLock &) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

namespace datafiles {
// True while this copy holds the lock: the saves it makes meanwhile may
// clear what saves cut short left behind.
bool dataLockHeld();

// What this copy last read or wrote of the message file: the status of the
// file it read or wrote, or nullptr when it knows of none.
void rememberMessageFile(const struct stat *st);

// Whether two looks at the message file found the same file with the same
// messages, as the record above tells another copy's save: the same device,
// node, size and modification time.
bool sameMessageFile(const struct stat &a, const struct stat &b);
} // namespace datafiles
