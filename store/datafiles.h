#pragma once

#include "store/formats.h"

#include <QtGlobal>

class QString;
class TStrings;

// The data folder "Data" in the working directory and its three files. Each
// operation opens its file by its relative path, resolved at the moment of
// the call, does its work and closes the file before it returns.

namespace datafiles {
QString messageFilePath();    // "Data/sms.txt"
QString limitFilePath();      // "Data/sms1.txt"
QString buttonTextFilePath(); // "Data/sms2.txt"
} // namespace datafiles

// The limit that stands for none, as the limit dialog calls it ("bez
// obmedzenia"), and the limit of a first run. (Applied to the field, it is
// an ordinary limit of 32766 characters.)
constexpr qint32 kNoLimit = 32766;

// A button-text buffer: at most formats::kButtonTextMax (19) characters and
// a terminating zero.
using ButtonText = char[formats::kButtonTextMax + 1];

// Loads the saved messages, the limit and the button text, and creates the
// folder and each missing file with its default.
// Throws EFOpenError when a message file is there but cannot be read (also
// when the folder may not be searched, or it is no regular file); it is
// never replaced by an empty one. A limit or button-text file that cannot be
// written here is passed over, and the default stays in force in memory.
void EnsureDataFiles(TStrings &messages, qint32 &limit, ButtonText &buttonText);

// Replaces the items by the lines of the message file.
// Throws EFOpenError when the file cannot be read or is no regular file; the
// items stay as they were.
void LoadMessages(TStrings &items);

// Writes every item to the message file, replacing its content whole.
// Throws EFCreateError or EWriteError; the old file then stays as it was.
void SaveMessages(const TStrings &items);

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
// kMessageFileLockWait: past that the command fails as a failed write does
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

// True when the limit file could be opened. A number found in it is stored
// in value; otherwise value keeps what it held.
bool ReadLimit(qint32 &value);
// Throws EFCreateError or EWriteError; the old file then stays as it was.
void WriteLimit(qint32 value);

// True when the button-text file could be opened; then buffer holds what was
// read (at most 19 characters). When it cannot be opened buffer is untouched.
bool ReadButtonText(ButtonText &buffer);
// Throws EFCreateError or EWriteError; the old file then stays as it was.
void WriteButtonText(const ButtonText &buffer);
