#pragma once

struct stat;

// Two copies of the program may share one data folder. A command that
// writes the message file holds a MessageFileLock for its read, change and
// write, and first asks MessagesChangedOnDisk() whether another copy saved
// since this one last loaded or saved the file; if so, it loads the file
// again before it changes the list.

// True when the message file is a regular file other than the one this copy
// last read or wrote. A missing file has nothing to take in: false.
bool MessagesChangedOnDisk();

// An advisory lock (flock) on the folder "Data" for as long as it lives;
// the folder gains no file for it. Another copy holds the lock only for the
// moment of its own save, so this one waits for it, but no longer than
// kMessageFileLockWaitMs: past that the command fails as a failed write does
// (EFCreateError for the message file), and nothing is written without the
// lock. Only where the folder cannot be opened, or its file system has no
// such locks at all, it holds nothing and the command goes on as it would
// alone.
constexpr int kMessageFileLockWaitMs = 2000;

class MessageFileLock
{
public:
    explicit MessageFileLock(int waitMs = kMessageFileLockWaitMs);
    ~MessageFileLock();
    MessageFileLock(const MessageFileLock &) = delete;
    MessageFileLock &operator=(const MessageFileLock &) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

namespace datafiles {
// What this copy last read or wrote of the message file: the status of the
// file it read or wrote, or nullptr when it knows of none.
void rememberMessageFile(const struct stat *st);
} // namespace datafiles
