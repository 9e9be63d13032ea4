#pragma once

#include <QByteArray>

#include <sys/types.h>

struct stat;

// The data files are plain files in a folder that others may share. These
// are the rules for reaching one:
//
// - Only a regular file is read or replaced. A FIFO, a device, a socket or a
//   folder in its place counts as a file that cannot be opened, and opening
//   never blocks (a FIFO without a writer would hang the program).
// - A symbolic link is followed only when it belongs to the user running
//   the program (or to root, whose links are the system's own, such as a
//   /home that leads elsewhere), and so is every link it leads to, on the
//   way to the file and to the folder "Data" it lies in: a link that
//   somebody else put anywhere on the way must not point a save at the
//   user's own files.
namespace datafiles {

class FileDescriptor;

// True when a link of this status may be followed.
bool linkMayBeFollowed(const struct stat &link);

// Where a path leads, each link on the way followed by the rule above:
// the folder it ends in and the entry name there, which is no link
// (nothing may be there yet). "." when the path ends in a folder.
struct Reached
{
    int folder = -1; // the folder started from, or held's
    QByteArray name;
};

// Follows path from the open folder start (AT_FDCWD for the working
// directory). held receives the descriptor of a folder on the way, where
// the path ends in another folder than start. False, with errno set, where
// a link that the rule refuses stands on the way (EACCES), a part cannot be
// looked at or opened, or there are too many links (ELOOP).
bool reachOwn(int start, const QByteArray &path, FileDescriptor &held, Reached &reached);

// Opens the regular file at path from the open folder for reading; -1 when
// it cannot be opened, is not a regular file, or is reached through a link
// of another user's.
int openRegularForReading(int folder, const QByteArray &path);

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
    // Closes the one held and holds fd instead.
    void reset(int fd = -1);
    // Closes it now; false when the system reports an error on closing.
    bool close();
    // Gives the descriptor up without closing it.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

} // namespace datafiles
