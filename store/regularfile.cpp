#include "store/regularfile.h"

#include "store/syscalls.h"

#include <QList>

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

bool linkMayBeFollowed(const struct stat &link)
{
    return link.st_uid == ::geteuid() || link.st_uid == 0;
}

bool reachOwn(int start, const QByteArray &path, FileDescriptor &held, Reached &reached)
{
    QList<QByteArray> parts = path.split('/');
    int folder = start;
    auto enter = [&](int fd) {
        held.reset(fd);
        folder = fd;
        return fd >= 0;
    };
    if (path.startsWith('/') && !enter(sys::openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC)))
        return false;
    int links = 0;
    for (;;) {
        while (!parts.isEmpty() && (parts.first().isEmpty() || parts.first() == "."))
            parts.removeFirst();
        if (parts.isEmpty()) {
            reached = {folder, QByteArrayLiteral(".")};
            return true;
        }
        const QByteArray part = parts.takeFirst();
        if (part == "..") {
            if (!enter(sys::openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC)))
                return false;
            continue;
        }
        struct stat st;
        if (sys::fstatat(folder, part.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && parts.isEmpty()) {
                reached = {folder, part}; // nothing there yet
                return true;
            }
            return false;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!linkMayBeFollowed(st)) {
                errno = EACCES;
                return false;
            }
            if (++links > 40) {
                errno = ELOOP;
                return false;
            }
            QByteArray to(qsizetype(st.st_size > 0 ? st.st_size : 4095) + 1, Qt::Uninitialized);
            const ssize_t n = ::readlinkat(folder, part.constData(), to.data(), size_t(to.size()));
            if (n < 0)
                return false;
            if (n >= to.size()) {
                errno = ENAMETOOLONG; // it grew meanwhile
                return false;
            }
            to.truncate(qsizetype(n));
            if (to.isEmpty()) {
                errno = ENOENT;
                return false;
            }
            if (to.startsWith('/') && !enter(sys::openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC)))
                return false;
            parts = to.split('/') + parts;
            continue;
        }
        if (parts.isEmpty()) {
            reached = {folder, part};
            return true;
        }
        if (!enter(sys::openat(folder, part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)))
            return false;
    }
}

int openRegularForReading(int folder, const QByteArray &path)
{
    FileDescriptor held;
    Reached at;
    if (!reachOwn(folder, path, held, at))
        return -1;
    // Looked at before it is opened: opening a device may already do
    // something to it.
    struct stat before;
    if (sys::fstatat(at.folder, at.name.constData(), &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode))
        return -1;
    const int fd = sys::openat(at.folder, at.name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // What was opened is the file looked at, not something put in its place.
    struct stat opened;
    if (sys::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !sameFile(before, opened)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readWhole(int fd, QByteArray &bytes)
{
    struct stat st;
    if (sys::fstat(fd, &st) != 0)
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
