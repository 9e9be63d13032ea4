#include "store/regularfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace datafiles {
namespace {

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool linkIsOwn(int folder, const QByteArray &name)
{
    struct stat st;
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return true; // nothing there: nothing to follow
    return !S_ISLNK(st.st_mode) || st.st_uid == ::geteuid();
}

int openRegularForReading(DataFile file)
{
    const FileDescriptor folder(openFolder());
    if (!folder.isOpen())
        return -1;
    const QByteArray name = fileName(file);
    if (!linkIsOwn(folder.get(), name))
        return -1;
    // Looked at before it is opened: opening a device may already do
    // something to it.
    struct stat before;
    if (::fstatat(folder.get(), name.constData(), &before, 0) != 0 || !S_ISREG(before.st_mode))
        return -1;
    const int fd = ::openat(folder.get(), name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // What was opened is the file looked at, not something put in its place.
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !sameFile(before, opened)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readWhole(int fd, QByteArray &bytes)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    // The length it has now; whatever another program appends meanwhile is
    // for the next read.
    const qint64 size = st.st_size;
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data.data() + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break; // it got shorter meanwhile
        done += n;
    }
    data.truncate(qsizetype(done));
    bytes = std::move(data);
    return true;
}

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FileDescriptor::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

bool FileDescriptor::close()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd < 0 || ::close(fd) == 0;
}

} // namespace datafiles
