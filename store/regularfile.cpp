#include "store/regularfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace datafiles {
namespace {

// True unless the entry at path is a symbolic link of another user's.
bool ownLinkOrNone(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return true; // nothing there: nothing to follow
    return !S_ISLNK(st.st_mode) || st.st_uid == ::geteuid();
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool linksAreOwn(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const qsizetype slash = encoded.lastIndexOf('/');
    if (slash > 0 && !ownLinkOrNone(encoded.left(slash)))
        return false;
    return ownLinkOrNone(encoded);
}

int openRegularForReading(const QString &path)
{
    if (!linksAreOwn(path))
        return -1;
    const QByteArray encoded = QFile::encodeName(path);
    // Looked at before it is opened: opening a device may already do
    // something to it.
    struct stat before;
    if (::stat(encoded.constData(), &before) != 0 || !S_ISREG(before.st_mode))
        return -1;
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

} // namespace datafiles
