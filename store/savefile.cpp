#include "store/savefile.h"

#include "store/fileerrors.h"
#include "store/regularfile.h"
#include "store/syscalls.h"
#include "store/twocopies.h"

#include <QRandomGenerator>

#include <QList>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace datafiles {
namespace {

// Where a save's bytes go: the entry name in the folder dir. For a link of
// the user's own, the file it leads to.
struct Target
{
    FileDescriptor ownDir; // dir, where the target lies in a folder of its own
    int dir = -1;
    QByteArray name;
};

QString reason(const char *call)
{
    return QLatin1String(call) + QStringLiteral(": ") + QString::fromLocal8Bit(::strerror(errno));
}

// Follows the links at name in folder to what they lead to; false where a
// link that the owner rule refuses stands on the way, or the way cannot be
// followed.
bool resolve(int folder, const QByteArray &name, Target &target)
{
    Reached at;
    if (!reachOwn(folder, name, target.ownDir, at) || at.name == "." || at.name == "..")
        return false;
    target.dir = at.folder;
    target.name = at.name;
    return true;
}

// The names a save gives its new file before it has the target's: the
// target's own name, a dot and six hexadecimal digits.
bool isTemporaryName(const char *entry, const QByteArray &target)
{
    const size_t length = std::strlen(entry);
    if (length != size_t(target.size()) + 7 || std::memcmp(entry, target.constData(), size_t(target.size())) != 0
        || entry[target.size()] != '.')
        return false;
    for (size_t i = size_t(target.size()) + 1; i < length; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(entry[i])) || std::isupper(static_cast<unsigned char>(entry[i])))
            return false;
    }
    return true;
}

// Removes what saves of the target cut short left behind: regular files of
// the user's under a temporary name of the target's. Only a save that holds
// the lock does it, since every other save of the file then waits for that
// lock and none can be in the midst of its own. A folder that cannot be
// read keeps them.
void removeLeftovers(const Target &target)
{
    const int fd = sys::openat(target.dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return;
    }
    QList<QByteArray> found;
    while (const struct dirent *entry = ::readdir(folder)) {
        if (isTemporaryName(entry->d_name, target.name))
            found.append(QByteArray(entry->d_name));
    }
    for (const QByteArray &name : std::as_const(found)) {
        struct stat st;
        if (sys::fstatat(::dirfd(folder), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == ::geteuid())
            ::unlinkat(::dirfd(folder), name.constData(), 0);
    }
    ::closedir(folder);
}

// A file system that has neither renames that replace nothing nor hard
// links (FAT and exFAT through FUSE, some network file systems).
bool unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EPERM || error == EOPNOTSUPP;
}

// The file that takes the bytes until it gets the target's name. It goes
// again unless it got it.
class Temporary
{
public:
    explicit Temporary(const Target &target) : m_target(target)
    {
        // Unnamed where the file system can, and where the file can be
        // named later (through /proc): a save cut short leaves nothing
        // behind.
        if (::faccessat(AT_FDCWD, "/proc/self/fd", X_OK, 0) == 0)
            m_fd.reset(sys::openat(target.dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        if (m_fd.isOpen())
            return;
        for (int tries = 0; tries < 100 && !m_fd.isOpen(); ++tries) {
            const QByteArray name = temporaryName();
            m_fd.reset(sys::openat(target.dir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (m_fd.isOpen())
                m_name = name;
            else if (errno != EEXIST)
                break;
        }
    }
    ~Temporary()
    {
        if (!m_name.isEmpty())
            ::unlinkat(m_target.dir, m_name.constData(), 0);
    }
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    int fd() const { return m_fd.get(); }
    bool isOpen() const { return m_fd.isOpen(); }

    // Closes the file, which is given a name of its own first where it has
    // none; false when either fails. Some file systems tell of a full disk
    // only when the file is closed.
    bool closeNamed()
    {
        for (int tries = 0; tries < 100 && m_name.isEmpty(); ++tries) {
            const QByteArray name = temporaryName();
            if (linkUnnamed(name))
                m_name = name;
            else if (errno != EEXIST)
                return false;
        }
        return !m_name.isEmpty() && m_fd.close();
    }

    // Puts the closed file in the target's place, whatever is there.
    bool replace()
    {
        if (sys::renameat(m_target.dir, m_name.constData(), m_target.dir, m_target.name.constData()) != 0)
            return false;
        m_name.clear();
        return true;
    }

    enum class Naming { Named, NameTaken, NotClosed };

    // Gives the file the target's name only where nothing has it, and
    // closes it. Where the name is taken, or the file did not close well,
    // nothing gets the name.
    Naming nameIfAbsent()
    {
        if (m_name.isEmpty()) {
            if (!linkUnnamed(m_target.name))
                return Naming::NameTaken;
            if (!m_fd.close()) {
                ::unlinkat(m_target.dir, m_target.name.constData(), 0);
                return Naming::NotClosed;
            }
            return Naming::Named;
        }
        if (!m_fd.close())
            return Naming::NotClosed;
        // A rename that replaces nothing, or, where the file system lacks
        // that, a hard link.
        if (sys::renameat2(m_target.dir, m_name.constData(), m_target.dir, m_target.name.constData(), RENAME_NOREPLACE) == 0) {
            m_name.clear();
            return Naming::Named;
        }
        const int renameError = errno;
        if (renameError == EEXIST)
            return Naming::NameTaken;
        if (sys::linkat(m_target.dir, m_name.constData(), m_target.dir, m_target.name.constData(), 0) == 0)
            return Naming::Named;
        if (!unsupported(renameError) || !unsupported(errno) || !dataLockHeld())
            return Naming::NameTaken;
        // Neither: the file is put on the disk first and then renamed,
        // while the lock keeps every other copy's writes away and the name
        // is still free. Only a program that takes no lock could come in
        // between.
        if (!syncNamed())
            return Naming::NotClosed;
        struct stat st;
        if (sys::fstatat(m_target.dir, m_target.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
            return Naming::NameTaken;
        if (sys::renameat(m_target.dir, m_name.constData(), m_target.dir, m_target.name.constData()) != 0)
            return Naming::NameTaken;
        m_name.clear();
        return Naming::Named;
    }

private:
    // Syncs the closed file by its own name.
    bool syncNamed()
    {
        const FileDescriptor fd(sys::openat(m_target.dir, m_name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        return fd.isOpen() && (::fsync(fd.get()) == 0 || errno == EINVAL);
    }

    QByteArray temporaryName() const
    {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%06x", unsigned(QRandomGenerator::global()->bounded(0x1000000)));
        return m_target.name + suffix;
    }

    bool linkUnnamed(const QByteArray &name)
    {
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd.get());
        return sys::linkat(AT_FDCWD, self, m_target.dir, name.constData(), AT_SYMLINK_FOLLOW) == 0;
    }

    const Target &m_target;
    FileDescriptor m_fd;
    QByteArray m_name; // empty while it has none of its own
};

bool writeAll(int fd, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// Makes the new name durable: it lives in the folder.
void syncFolder(int dir)
{
    // The folder may be open for relative calls only; a folder that cannot
    // be synced changes nothing about the file being in place by now.
    const FileDescriptor folder(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen())
        ::fsync(folder.get());
}

} // namespace

void saveFile(int folder, const QByteArray &name, const QString &shownPath, QByteArrayView bytes, SaveMode mode,
              struct stat *written)
{
    // Only a regular file is replaced, and only through links of the
    // user's own; a FIFO or a device stays what it is.
    Target target;
    if (folder < 0 || !resolve(folder, name, target))
        throw EFCreateError(shownPath);
    struct stat old;
    const bool replacing = sys::fstatat(target.dir, target.name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!replacing && errno != ENOENT)
        throw EFCreateError(shownPath); // whether something is there is not known
    if (dataLockHeld())
        removeLeftovers(target);
    if (replacing && (mode == SaveMode::CreateOnly || !S_ISREG(old.st_mode)))
        throw EFCreateError(shownPath);
    // A file without any write bit is read-only for everyone, root included,
    // and one the user may not write is not replaced by the user either.
    if (replacing
        && ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0
            || ::faccessat(target.dir, target.name.constData(), W_OK, 0) != 0))
        throw EFCreateError(shownPath);

    Temporary file(target);
    if (!file.isOpen())
        throw EFCreateError(shownPath);
    if (replacing) {
        // The new file is the old one's: its owner first, since a change of
        // owner clears the set-id bits, then its mode.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            if (::fchown(file.fd(), old.st_uid, old.st_gid) != 0) {
                // Only root may give a file away; others keep their own.
            }
        }
        ::fchmod(file.fd(), old.st_mode & 07777);
    }

    if (!writeAll(file.fd(), bytes))
        throw EWriteError(reason("write"));
    if (mode == SaveMode::Replace && ::fsync(file.fd()) != 0 && errno != EINVAL)
        throw EWriteError(reason("fsync"));
    if (written && sys::fstat(file.fd(), written) != 0)
        std::memset(written, 0, sizeof *written);
    if (mode == SaveMode::CreateOnly) {
        switch (file.nameIfAbsent()) {
        case Temporary::Naming::Named:
            return;
        case Temporary::Naming::NotClosed:
            throw EWriteError(reason("close"));
        case Temporary::Naming::NameTaken:
            break;
        }
        throw EFCreateError(shownPath);
    }
    if (!file.closeNamed())
        throw EWriteError(reason("close"));
    if (!file.replace())
        throw EWriteError(reason("rename"));
    syncFolder(target.dir);
}

void saveFile(DataFile file, QByteArrayView bytes, SaveMode mode, struct stat *written)
{
    const FileDescriptor folder(openFolder());
    saveFile(folder.get(), fileName(file), filePath(file), bytes, mode, written);
}

void syncFile(DataFile file)
{
    const FileDescriptor folder(openFolder());
    if (!folder.isOpen())
        return;
    const FileDescriptor fd(::openat(folder.get(), fileName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.isOpen())
        ::fsync(fd.get());
}

} // namespace datafiles
