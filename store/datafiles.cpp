#include "store/datafiles.h"

#include "store/formats.h"
#include "store/regularfile.h"
#include "store/savefile.h"
#include "store/fileerrors.h"
#include "toolkit/tstrings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace datafiles {

QString messageFilePath()
{
    return QStringLiteral("Data/sms.txt");
}

QString limitFilePath()
{
    return QStringLiteral("Data/sms1.txt");
}

QString buttonTextFilePath()
{
    return QStringLiteral("Data/sms2.txt");
}

} // namespace datafiles

namespace {

const char kDefaultButtonText[] = "Bixel :) ";

// Feeds a text-mode file to reader piece by piece until the reader has its
// result or the data ends. False when the file cannot be opened.
template <class Reader>
bool readTextFile(const QString &path, Reader &reader)
{
    const datafiles::FileDescriptor file(datafiles::openRegularForReading(path));
    if (!file.isOpen())
        return false;
    char chunk[16 * 1024];
    bool ended = false;
    while (!reader.done() && !ended) {
        const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the end, or a read error, which ends the data as well
        reader.feed(formats::textModeRead(QByteArrayView(chunk, qsizetype(n)), &ended));
    }
    return true;
}

enum class Lookup { Absent, Present, Unsearchable };

// Whether anything stands at path. A folder on the way that may not be
// searched hides the answer, which is not the same as nothing being there.
Lookup lookUp(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        // A link that leads nowhere is nothing to read.
        if (S_ISLNK(st.st_mode) && ::stat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT)
            return Lookup::Absent;
        return Lookup::Present;
    }
    // ENOTDIR: "Data" is no folder, so nothing can be in it.
    return errno == ENOENT || errno == ENOTDIR ? Lookup::Absent : Lookup::Unsearchable;
}

// How long after start-up the first run's default files are synced.
constexpr int kDefaultsSyncDelayMs = 1000;

bool exists(const QString &path)
{
    return lookUp(path) == Lookup::Present;
}

// --- What this copy last saw of the message file ----------------------------

// The message file as this copy of the program last read or wrote it. A
// save replaces the file by a new one, so another copy's save shows as a
// new inode, and a change in place as a new size or time. A new mode or
// owner alone changes no message.
struct Stamp
{
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {};
};

Stamp g_seen;

Stamp stampOf(const struct stat &st)
{
    Stamp s;
    s.known = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    return s;
}

bool operator==(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameStamp(const Stamp &a, const Stamp &b)
{
    return a.known == b.known && a.device == b.device && a.inode == b.inode && a.size == b.size
        && a.modified == b.modified;
}

void rememberOpenFile(int fd)
{
    struct stat st;
    g_seen = ::fstat(fd, &st) == 0 ? stampOf(st) : Stamp();
}

void rememberFileAt(const QString &path)
{
    struct stat st;
    g_seen = ::stat(QFile::encodeName(path).constData(), &st) == 0 ? stampOf(st) : Stamp();
}

// Makes an empty message file, never touching one that is there already.
void createMessageFile()
{
    QDir().mkdir(QStringLiteral("Data")); // it may be there, or impossible
    const QByteArray path = QFile::encodeName(datafiles::messageFilePath());
    const datafiles::FileDescriptor file(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.isOpen())
        rememberOpenFile(file.get());
}

// Syncs the default files a first run wrote, a moment after start-up: the
// window comes up without waiting for the disk, and the files are on it
// soon after. (Without an event loop, at once.)
void syncSoon(const QByteArray &path)
{
    static QList<QByteArray> pending;
    auto syncAll = [] {
        for (const QByteArray &p : std::as_const(pending)) {
            const datafiles::FileDescriptor file(::open(p.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            if (file.isOpen())
                ::fsync(file.get());
        }
        pending.clear();
    };
    pending.append(path);
    if (!QCoreApplication::instance()) {
        syncAll();
        return;
    }
    if (pending.size() == 1)
        QTimer::singleShot(kDefaultsSyncDelayMs, QCoreApplication::instance(), syncAll);
}

// Writes a default into a file that does not exist yet, and only then,
// whole or not at all: the bytes go to a temporary file beside it, and only
// once every byte is there it gets the file's name, unless something has
// taken that name meanwhile. A full disk leaves no file, so the next start
// writes the default again instead of reading a cut one.
void createDefaultFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        throw EFCreateError(path);
    // mkstemp gives 0600; a default file gets what any new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);

    bool whole = true;
    for (qsizetype done = 0; whole && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        whole = n > 0;
        done += n > 0 ? n : 0;
    }
    // Some file systems tell of a full disk only when the file is closed.
    whole = ::close(fd) == 0 && whole;
    if (!whole) {
        ::unlink(temporary.constData());
        throw EWriteError();
    }
    // The name is given only where nothing has it: a rename that replaces
    // nothing, or, where the file system lacks that, a hard link.
    int named = ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (named != 0 && errno != EEXIST) {
        named = ::link(temporary.constData(), target.constData());
        ::unlink(temporary.constData());
    }
    if (named != 0) {
        ::unlink(temporary.constData());
        throw EFCreateError(path);
    }
    syncSoon(target);
}

} // namespace

void EnsureDataFiles(TStrings &messages, qint32 &limit, ButtonText &buttonText)
{
    // 1. The message file: loaded when it is there, created when it is not.
    // One that is there but cannot be read is an error, never a reason to
    // make a new one over it.
    const QString path = datafiles::messageFilePath();
    switch (lookUp(path)) {
    case Lookup::Present:
        LoadMessages(messages);
        break;
    case Lookup::Absent:
        createMessageFile();
        break;
    case Lookup::Unsearchable:
        // There may well be messages behind a folder that cannot be
        // searched: an empty list in their place would be a lie.
        throw EFOpenError(path);
    }

    // 2. The limit file. The default is in force before the write, which
    // may fail and then changes nothing.
    if (!ReadLimit(limit)) {
        limit = kNoLimit;
        try {
            if (exists(datafiles::limitFilePath()))
                WriteLimit(limit);
            else
                createDefaultFile(datafiles::limitFilePath(),
                                  formats::textModeWrite(formats::formatLimit(limit)));
        } catch (const Exception &) {
        }
    }

    // 3. The button-text file, the same way.
    if (!ReadButtonText(buttonText)) {
        std::memset(buttonText, 0, sizeof buttonText);
        std::memcpy(buttonText, kDefaultButtonText, sizeof kDefaultButtonText);
        try {
            if (exists(datafiles::buttonTextFilePath()))
                WriteButtonText(buttonText);
            else
                createDefaultFile(datafiles::buttonTextFilePath(),
                                  formats::textModeWrite(QByteArrayView(buttonText, qsizetype(::strnlen(
                                                                                       buttonText, formats::kButtonTextMax)))));
        } catch (const Exception &) {
        }
    }
}

void LoadMessages(TStrings &items)
{
    const QString path = datafiles::messageFilePath();
    const datafiles::FileDescriptor file(datafiles::openRegularForReading(path));
    QByteArray bytes;
    if (!file.isOpen() || !datafiles::readWhole(file.get(), bytes))
        throw EFOpenError(path);
    rememberOpenFile(file.get());
    items.assignSpans(bytes, formats::messageSpans(bytes));
}

void SaveMessages(const TStrings &items)
{
    const QString path = datafiles::messageFilePath();
    datafiles::saveFile(path, formats::joinMessages(items));
    rememberFileAt(path);
}

bool MessagesChangedOnDisk()
{
    const QString path = datafiles::messageFilePath();
    struct stat st;
    // Gone, or no longer a regular file: nothing that another copy wrote
    // is there to take in, and a save puts the list back (or fails).
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return !sameStamp(stampOf(st), g_seen);
}

MessageFileLock::MessageFileLock(int waitMs)
    : m_fd(::open("Data", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_fd < 0)
        return;
    // The wait is bounded by a time, whatever the pauses cost: a copy that
    // hangs while it holds the lock fails this command, it never lets this
    // one write over what that copy is about to write.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    std::chrono::microseconds pause(500);
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == ENOLCK || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP) {
            // A file system without such locks: there is nothing to wait for.
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        const Clock::time_point now = Clock::now();
        if (error != EWOULDBLOCK || now >= deadline)
            break;
        // Short pauses first, as a save takes milliseconds; longer ones for
        // a holder that takes its time.
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
        const auto step = std::min(pause, left);
        const struct timespec sleep = {time_t(step.count() / 1000000), long(step.count() % 1000000) * 1000};
        ::nanosleep(&sleep, nullptr);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    ::close(m_fd);
    m_fd = -1;
    throw EFCreateError(datafiles::messageFilePath());
}

MessageFileLock::~MessageFileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the last descriptor lets the lock go
}

bool ReadLimit(qint32 &value)
{
    formats::LimitReader reader;
    if (!readTextFile(datafiles::limitFilePath(), reader))
        return false;
    if (const auto number = reader.value())
        value = *number;
    return true;
}

void WriteLimit(qint32 value)
{
    datafiles::saveFile(datafiles::limitFilePath(),
                        formats::textModeWrite(formats::formatLimit(value)));
}

bool ReadButtonText(ButtonText &buffer)
{
    formats::ButtonTextReader reader;
    if (!readTextFile(datafiles::buttonTextFilePath(), reader))
        return false;
    const QByteArray &text = reader.text();
    std::memcpy(buffer, text.constData(), size_t(text.size()));
    buffer[text.size()] = '\0';
    return true;
}

void WriteButtonText(const ButtonText &buffer)
{
    const size_t length = ::strnlen(buffer, formats::kButtonTextMax);
    datafiles::saveFile(datafiles::buttonTextFilePath(),
                        formats::textModeWrite(QByteArrayView(buffer, qsizetype(length))));
}
