#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The data files are plain files in a folder that others may share. These
// are the rules for reaching one:
//
// - Only a regular file is read or replaced. A FIFO, a device, a socket or a
//   folder in its place counts as a file that cannot be opened, and opening
//   never blocks (a FIFO without a writer would hang the program).
// - A symbolic link is followed only when it belongs to the user running
//   the program, both for the file and for the folder "Data" it lies in:
//   a link that somebody else put there must not point a save at the user's
//   own files.
namespace datafiles {

// False when a link on the way to path, "Data" or the file itself, belongs
// to another user.
bool linksAreOwn(const QString &path);

// Opens the regular file at path for reading; -1 when it cannot be opened,
// is not a regular file, or is reached through a link of another user.
int openRegularForReading(const QString &path);

// Reads the whole of the open file fd, at the length it had when looked at;
// false on a read error.
bool readWhole(int fd, QByteArray &bytes);

// Closes fd when it goes.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

} // namespace datafiles
