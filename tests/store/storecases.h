#pragma once

// What the store's test programs share: the three files by name, a table
// of them, a forked child to run a case in (as another user, too), the
// seam that makes the store's system calls fail, and the scratch folder
// each case runs in.

#include "../common/fatmount.h"
#include "../common/files.h"
#include "../common/lockholder.h"
#include "../common/rootcases.h"
#include "store/datafiles.h"
#include "store/formats.h"
#include "store/fileerrors.h"
#include "store/savefile.h"
#include "store/syscalls.h"
#include "toolkit/tstrings.h"

#include <QtTest>

#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/file.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kMessages = QStringLiteral("Data/sms.txt");
const QString kLimit = QStringLiteral("Data/sms1.txt");
const QString kButton = QStringLiteral("Data/sms2.txt");

inline struct stat statOf(const QString &path)
{
    struct stat st;
    std::memset(&st, 0, sizeof st);
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

inline mode_t modeOf(const QString &path)
{
    return statOf(path).st_mode & 07777;
}

// Which file an operation writes, and the call that writes something to it.
enum class Target { Messages, Limit, Button };

inline QString pathOf(Target target)
{
    switch (target) {
    case Target::Messages:
        return kMessages;
    case Target::Limit:
        return kLimit;
    case Target::Button:
        return kButton;
    }
    return QString();
}

inline void writeSomething(Target target)
{
    switch (target) {
    case Target::Messages: {
        TStrings items;
        items.assign({"new", "items"});
        SaveMessages(items);
        break;
    }
    case Target::Limit:
        WriteLimit(160);
        break;
    case Target::Button: {
        ButtonText text;
        setButtonText(text, "new text");
        WriteButtonText(text);
        break;
    }
    }
}

inline QByteArray somethingWritten(Target target)
{
    switch (target) {
    case Target::Messages:
        return "new\r\nitems\r\n";
    case Target::Limit:
        return "160";
    case Target::Button:
        return "new text";
    }
    return QByteArray();
}

// The three files, each with its name, for the tables.
const struct {
    Target target;
    const char *name;
} kTargets[] = {{Target::Messages, "sms.txt"}, {Target::Limit, "sms1.txt"}, {Target::Button, "sms2.txt"}};

// Writes all of bytes to fd, as far as it takes them (a child's report to
// its test).
inline void writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n <= 0)
            break;
        p += n;
        left -= n;
    }
}

// Reads fd to its end, and closes it (a child's report, read by its test).
inline QByteArray readAllAndClose(int fd)
{
    QByteArray bytes;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

// Runs body in a forked child and returns what it reports: an empty text
// when all went well, otherwise what went wrong. Nothing of the test
// framework runs in the child.
inline QString runInChild(const std::function<QString()> &body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return QStringLiteral("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0)
        return QStringLiteral("fork failed");
    if (pid == 0) {
        ::close(fds[0]);
        QByteArray report;
        try {
            report = body().toUtf8();
        } catch (const Exception &e) {
            report = "unexpected error: " + e.message().toUtf8();
        } catch (...) {
            report = "unexpected exception";
        }
        writeAll(fds[1], report);
        ::_exit(0);
    }
    ::close(fds[1]);
    const QByteArray report = readAllAndClose(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("child ended abnormally (status %1): %2").arg(status).arg(QString::fromUtf8(report));
    return QString::fromUtf8(report);
}

// Runs body in a forked child as the given user (the test must be root),
// in a new folder of that user's: the test's own folder is private to root.
inline QString runAs(const struct passwd &user, const std::function<QString()> &body)
{
    const uid_t uid = user.pw_uid;
    const gid_t gid = user.pw_gid;
    QTemporaryDir dir;
    if (!dir.isValid())
        return QStringLiteral("no temporary folder");
    const QByteArray where = QFile::encodeName(dir.path());
    if (::chown(where.constData(), uid, gid) != 0)
        return QStringLiteral("chown failed");
    return runInChild([&]() -> QString {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            return "could not become the other user";
        if (::geteuid() != uid || ::setuid(0) == 0)
            return "still privileged";
        if (::chdir(where.constData()) != 0)
            return "chdir failed";
        return body();
    });
}

// What an operation throws, as its text; empty when it throws nothing.
inline QString errorOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}

// A file of the given apparent size whose data is prefix and then a hole.
inline bool makeSparseFile(const QString &path, const QByteArray &prefix, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (file.write(prefix) != prefix.size())
        return false;
    return file.resize(size);
}

// A thing that is no regular file, made at path; empty when it was made.
inline QString makeSpecial(const QString &kind, const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    // A link at path to the thing beside it, made first at path + suffix.
    auto linkToBeside = [&](const char *suffix) {
        const QByteArray target = QFile::encodeName(QFileInfo(path).fileName()) + suffix;
        return ::symlink(target.constData(), p.constData()) == 0 ? QString() : QStringLiteral("symlink failed");
    };
    if (kind == "FIFO")
        return ::mkfifo(p.constData(), 0644) == 0 ? QString() : "mkfifo failed";
    if (kind == "link to a FIFO") {
        if (::mkfifo((p + ".fifo").constData(), 0644) != 0)
            return "mkfifo failed";
        return linkToBeside(".fifo");
    }
    if (kind == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray absolute = QFile::encodeName(QFileInfo(path).absoluteFilePath());
        if (fd < 0 || size_t(absolute.size()) >= sizeof address.sun_path)
            return "no socket";
        std::memcpy(address.sun_path, absolute.constData(), size_t(absolute.size()));
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        return bound ? QString() : "bind failed";
    }
    if (kind == "link to a device") {
        // As root a device node of the test's own, so that a fault could
        // only ever replace that; else the system's null device, which
        // nobody but root may replace.
        if (::geteuid() == 0) {
            if (::mknod((p + ".null").constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                return "mknod failed";
            return linkToBeside(".null");
        }
        return ::symlink("/dev/null", p.constData()) == 0 ? QString() : "symlink failed";
    }
    if (kind == "link to a folder") {
        if (!QDir().mkpath(path + ".dir"))
            return "mkdir failed";
        return linkToBeside(".dir");
    }
    return "unknown kind " + kind;
}

// Kind, inode and device of what stands at path, links followed.
inline QString identity(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return "nothing";
    return QString("mode %1 inode %2 rdev %3").arg(st.st_mode, 0, 8).arg(st.st_ino).arg(st.st_rdev);
}

inline QString linkTarget(const QString &path)
{
    return QFileInfo(path).symLinkTarget();
}

// Whether another process could take the lock on the folder now.
inline bool othersMayLock(const QString &folder)
{
    const QByteArray f = QFile::encodeName(folder);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(f.constData(), O_RDONLY | O_DIRECTORY);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Makes the store's calls of the given kinds fail with their errors (or
// runs the action given for a kind) for as long as it lives.
class StoreFaults
{
public:
    using Call = datafiles::sys::Call;
    explicit StoreFaults(QHash<Call, int> errors, QHash<Call, std::function<void()>> actions = {})
    {
        datafiles::sys::setFaultForTests([errors, actions](Call call) {
            if (const auto action = actions.value(call))
                action();
            return errors.value(call, 0);
        });
    }
    ~StoreFaults() { datafiles::sys::setFaultForTests({}); }
    StoreFaults(const StoreFaults &) = delete;
    StoreFaults &operator=(const StoreFaults &) = delete;
};

// The temporaries that cut-short saves of the name left in Data.
inline QStringList temporariesOf(const QString &name)
{
    const QRegularExpression temporary(QRegularExpression::anchoredPattern(QRegularExpression::escape(name)
                                                                           + QStringLiteral("\\.[0-9a-f]{6}")));
    QStringList found;
    for (const QString &entry : dataEntries()) {
        if (temporary.match(entry).hasMatch())
            found << entry;
    }
    return found;
}

} // namespace

Q_DECLARE_METATYPE(Target)

namespace {
// A table of one column, "target": a row for each file.
inline void addTargetRows()
{
    QTest::addColumn<Target>("target");
    for (const auto &t : kTargets)
        QTest::newRow(t.name) << t.target;
}
} // namespace


namespace {
// Each case in a scratch folder of its own, made the working folder.
inline std::unique_ptr<ScratchFolder> enterScratchFolder()
{
    return std::make_unique<ScratchFolder>();
}

// Leave nothing that would keep the folder from being removed.
inline void leaveScratchFolder(std::unique_ptr<ScratchFolder> &folder)
{
    if (folder) {
        const QString path = folder->path();
        ::chmod(QFile::encodeName(path + "/Data").constData(), 0755);
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            ::chmod(QFile::encodeName(it.next()).constData(), 0755);
    }
    folder.reset();
}
} // namespace
