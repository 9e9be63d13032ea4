#include "store/savefile.h"

#include "store/regularfile.h"
#include "store/fileerrors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace datafiles {
namespace {

// Makes the rename itself durable: the new name lives in the folder.
void syncFolder(const QString &path)
{
    // A symbolic link is written through, so the folder that changed is the
    // one of the file it points to.
    QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        target = QFileInfo(path).absoluteFilePath();
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The file is in place by now; a folder that cannot be synced changes
    // nothing about that.
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void saveFile(const QString &path, QByteArrayView bytes)
{
    // Only a regular file is replaced, and only through links of the
    // user's own; a FIFO or a device stays what it is.
    if (!linksAreOwn(path))
        throw EFCreateError(path);
    struct stat old;
    const bool replacing = ::stat(QFile::encodeName(path).constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        throw EFCreateError(path);

    // A file without any write bit is read-only for everyone, root included.
    if (replacing && (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throw EFCreateError(path);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(path);
    const int fd = file.handle();

    if (replacing && fd >= 0) {
        // QSaveFile builds the new file's mode from what the writer may do
        // with the old one, which turns a root writer's view into rw for the
        // owner. Put the old owner and mode back as they were; the owner
        // first, since a change of owner clears the set-id bits.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
                // Only root may give a file away; others keep their own.
            }
        }
        ::fchmod(fd, old.st_mode & 07777);
    }

    bool whole = true;
    if (!bytes.isEmpty())
        whole = file.write(bytes.data(), bytes.size()) == bytes.size();
    whole = whole && file.flush();
    QString cause = whole ? QString() : QStringLiteral("write: ") + file.errorString();
    if (whole && fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL) {
        cause = QStringLiteral("fsync: ") + QString::fromLocal8Bit(::strerror(errno));
        whole = false;
    }
    if (!whole) {
        file.cancelWriting(); // the temporary file goes, the old one stays
        throw EWriteError(cause);
    }
    if (!file.commit())
        throw EWriteError(QStringLiteral("commit: ") + file.errorString());

    syncFolder(path);
}

} // namespace datafiles
