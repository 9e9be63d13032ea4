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

struct stat statOf(const QString &path)
{
    struct stat st;
    std::memset(&st, 0, sizeof st);
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

mode_t modeOf(const QString &path)
{
    return statOf(path).st_mode & 07777;
}

// Which file an operation writes, and the call that writes something to it.
enum class Target { Messages, Limit, Button };

QString pathOf(Target target)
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

void writeSomething(Target target)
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

QByteArray somethingWritten(Target target)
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

// Runs body in a forked child and returns what it reports: an empty text
// when all went well, otherwise what went wrong. Nothing of the test
// framework runs in the child.
QString runInChild(const std::function<QString()> &body)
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
        const char *p = report.constData();
        qsizetype left = report.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, size_t(left));
            if (n <= 0)
                break;
            p += n;
            left -= n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray report;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            report.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("child ended abnormally (status %1): %2").arg(status).arg(QString::fromUtf8(report));
    return QString::fromUtf8(report);
}

// Runs body in a forked child as the given user (the test must be root),
// in a new folder of that user's: the test's own folder is private to root.
QString runAs(const struct passwd &user, const std::function<QString()> &body)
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
QString errorOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}

// A file of the given apparent size whose data is prefix and then a hole.
bool makeSparseFile(const QString &path, const QByteArray &prefix, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (file.write(prefix) != prefix.size())
        return false;
    return file.resize(size);
}

// A thing that is no regular file, made at path; empty when it was made.
QString makeSpecial(const QString &kind, const QString &path)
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
QString identity(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return "nothing";
    return QString("mode %1 inode %2 rdev %3").arg(st.st_mode, 0, 8).arg(st.st_ino).arg(st.st_rdev);
}

QString linkTarget(const QString &path)
{
    return QFileInfo(path).symLinkTarget();
}

// Whether another process could take the lock on the folder now.
bool othersMayLock(const QString &folder)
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
QStringList temporariesOf(const QString &name)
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
void addTargetRows()
{
    QTest::addColumn<Target>("target");
    for (const auto &t : kTargets)
        QTest::newRow(t.name) << t.target;
}
} // namespace

class TestDataFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void paths();

    // EnsureDataFiles
    void firstRun();
    void onlyMessageFile();
    void allPresentUnchanged();
    void limitWithoutNumberKeepsValue_data();
    void limitWithoutNumberKeepsValue();
    void missingLimitAndButtonFilesRecreated();
    void dataIsAPlainFile();
    void unreadableMessageFileIsNotTouched();

    // LoadMessages
    void loadMessages_data();
    void loadMessages();
    void loadMessagesMatchesReference();
    void loadManyLinesIsOneReset();
    void loadFiftyMegabytes();
    void loadMegabytesOfLineFeeds();
    void loadFailureLeavesList();

    // SaveMessages
    void saveMessages_data();
    void saveMessages();
    void saveLeavesListAlone();
    void crlfFileWrittenBackByteForByte();
    void loadSaveLfFile();

    // Limit file
    void readLimit_data();
    void readLimit();
    void readLimitUnopenable();
    void readLimitMillionDigits();
    void readLimitHugeFileReadsOnlyTheStart();
    void writeLimit_data();
    void writeLimit();

    // Button-text file
    void readButtonText_data();
    void readButtonText();
    void readButtonTextUnopenable();
    void readButtonTextHugeFiles();
    void writeButtonText_data();
    void writeButtonText();

    // Saving never destroys what was there
    void failedSaveKeepsOldState_data();
    void failedSaveKeepsOldState();
    void writeErrorKeepsOldBytes_data();
    void writeErrorKeepsOldBytes();
    void replacedFileKeepsMode_data();
    void replacedFileKeepsMode();
    void replacedFileKeepsOwnerAsRoot();
    void readOnlyRuleForUnprivilegedUserAsRoot();

    // Only regular files, reached through the user's own links
    void specialFilesAreLeftAlone_data();
    void specialFilesAreLeftAlone();
    void specialMessageFileAtStartUp();
    void ownLinkIsWrittenThrough_data();
    void ownLinkIsWrittenThrough();
    void foreignLinkIsNotFollowedAsRoot_data();
    void foreignLinkIsNotFollowedAsRoot();
    void foreignLinkFurtherOnIsNotFollowedAsRoot_data();
    void foreignLinkFurtherOnIsNotFollowedAsRoot();
    void defaultsWrittenWholeOrNotAtAll_data();
    void defaultsWrittenWholeOrNotAtAll();
    void firstRunOnAFullDiskAsRoot();
    void unsearchableDataFolderIsReported();

    // Two copies in one folder
    void changeOfTheMessageFileIsSeen();
    void lockIsHeldOnTheDataFolder();
    void namedTemporaryWithoutProcAsRoot();
    void lockWaitsForAHolderThatLetsGo();
    void lockGivesUpAtItsDeadline_data();
    void lockGivesUpAtItsDeadline();
    void theProgramsOwnDeadline();
    void unreadableFolderIsLockedByItsFile();
    void unreadableFolderIsLockedByItsFileAsRoot();
    void leftoversOfCutShortSavesGo_data();
    void leftoversOfCutShortSavesGo();
    void killBetweenNamingAndRenameLeavesOne();
    void noHardLinksNorExclusiveRenames();
    void firstRunAndSavesOnFat();

private:
    std::unique_ptr<ScratchFolder> m_folder;
};

void TestDataFiles::init()
{
    m_folder = std::make_unique<ScratchFolder>();
    QVERIFY(m_folder->entered());
}

void TestDataFiles::cleanup()
{
    // Leave nothing that would keep the folder from being removed.
    if (m_folder) {
        const QString path = m_folder->path();
        ::chmod(QFile::encodeName(path + "/Data").constData(), 0755);
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            ::chmod(QFile::encodeName(it.next()).constData(), 0755);
    }
    m_folder.reset();
}

void TestDataFiles::paths()
{
    QCOMPARE(datafiles::messageFilePath(), kMessages);
    QCOMPARE(datafiles::limitFilePath(), kLimit);
    QCOMPARE(datafiles::buttonTextFilePath(), kButton);

    // Resolved against the working directory at each call.
    QVERIFY(makeData());
    QVERIFY(writeBytes(kLimit, "11"));
    QTemporaryDir other;
    QVERIFY(QDir(other.path()).mkpath("Data"));
    QVERIFY(writeBytes(other.path() + "/" + kLimit, "22"));

    qint32 value = 0;
    QVERIFY(ReadLimit(value));
    QCOMPARE(value, 11);
    QVERIFY(QDir::setCurrent(other.path()));
    QVERIFY(ReadLimit(value));
    QCOMPARE(value, 22);
    WriteLimit(33);
    QCOMPARE(readBytes(kLimit), QByteArray("33"));
    QVERIFY(QDir::setCurrent(m_folder->path()));
    QCOMPARE(readBytes(kLimit), QByteArray("11"));
}

// --- EnsureDataFiles ------------------------------------------------------------

void TestDataFiles::firstRun()
{
    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};

    EnsureDataFiles(messages, limit, text);

    QVERIFY(QFileInfo("Data").isDir());
    QCOMPARE(dataEntries(), (QStringList{"sms.txt", "sms1.txt", "sms2.txt"}));
    QCOMPARE(readBytes(kMessages), QByteArray());
    QCOMPARE(readBytes(kLimit), QByteArray("32766"));
    QCOMPARE(readBytes(kButton), QByteArray("Bixel :) "));
    QCOMPARE(messages.count(), 0);
    QCOMPARE(limit, 32766);
    QCOMPARE(buttonTextOf(text), QByteArray("Bixel :) "));
}

void TestDataFiles::onlyMessageFile()
{
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, "one\r\ntwo\r\n"));
    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};

    EnsureDataFiles(messages, limit, text);

    QCOMPARE(messages.toList(), (QStringList{"one", "two"}));
    QCOMPARE(readBytes(kMessages), QByteArray("one\r\ntwo\r\n"));
    QCOMPARE(readBytes(kLimit), QByteArray("32766"));
    QCOMPARE(readBytes(kButton), QByteArray("Bixel :) "));
    QCOMPARE(limit, 32766);
    QCOMPARE(buttonTextOf(text), QByteArray("Bixel :) "));
}

void TestDataFiles::allPresentUnchanged()
{
    QVERIFY(makeData());
    const QByteArray messagesBytes = "a\r\nb\nc";
    const QByteArray limitBytes = "160\r\n";
    const QByteArray buttonBytes = "Ahoj\r\nsvet";
    QVERIFY(writeBytes(kMessages, messagesBytes));
    QVERIFY(writeBytes(kLimit, limitBytes));
    QVERIFY(writeBytes(kButton, buttonBytes));

    // Old times, so that any rewrite would show.
    const struct timespec old[2] = {{978307200, 123456789}, {978307200, 123456789}};
    for (const QString &path : {kMessages, kLimit, kButton})
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0), 0);
    struct stat before[3] = {statOf(kMessages), statOf(kLimit), statOf(kButton)};

    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};
    EnsureDataFiles(messages, limit, text);

    QCOMPARE(messages.toList(), (QStringList{"a", "b", "c"}));
    QCOMPARE(limit, 160);
    QCOMPARE(buttonTextOf(text), QByteArray("Ahoj\n"));

    QCOMPARE(dataEntries(), (QStringList{"sms.txt", "sms1.txt", "sms2.txt"}));
    QCOMPARE(readBytes(kMessages), messagesBytes);
    QCOMPARE(readBytes(kLimit), limitBytes);
    QCOMPARE(readBytes(kButton), buttonBytes);
    const struct stat after[3] = {statOf(kMessages), statOf(kLimit), statOf(kButton)};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(after[i].st_ino, before[i].st_ino);
        QCOMPARE(after[i].st_mtim.tv_sec, before[i].st_mtim.tv_sec);
        QCOMPARE(after[i].st_mtim.tv_nsec, before[i].st_mtim.tv_nsec);
    }
}

void TestDataFiles::limitWithoutNumberKeepsValue_data()
{
    QTest::addColumn<QByteArray>("limitBytes");
    QTest::newRow("abc") << bytes("abc");
    QTest::newRow("blanks") << bytes("   \r\n ");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("0x1A first") << bytes("\x1a" "160");
}

void TestDataFiles::limitWithoutNumberKeepsValue()
{
    QFETCH(QByteArray, limitBytes);
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, ""));
    QVERIFY(writeBytes(kLimit, limitBytes));
    QVERIFY(writeBytes(kButton, ""));

    for (const qint32 previous : {0, 4711}) {
        TStrings messages;
        qint32 limit = previous;
        ButtonText text;
        setButtonText(text, "previous");
        EnsureDataFiles(messages, limit, text);
        QCOMPARE(limit, previous);
        QCOMPARE(text[0], '\0'); // an empty button-text file gives the empty text
    }
    QCOMPARE(readBytes(kLimit), limitBytes);
    QCOMPARE(readBytes(kButton), QByteArray());
}

void TestDataFiles::missingLimitAndButtonFilesRecreated()
{
    // Each file on its own: a missing one comes back with its default while
    // the others are read.
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, "x\r\n"));
    QVERIFY(writeBytes(kButton, "hi"));
    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};
    EnsureDataFiles(messages, limit, text);
    QCOMPARE(limit, 32766);
    QCOMPARE(readBytes(kLimit), QByteArray("32766"));
    QCOMPARE(buttonTextOf(text), QByteArray("hi"));
    QCOMPARE(readBytes(kButton), QByteArray("hi"));

    QVERIFY(QFile::remove(kButton));
    QVERIFY(writeBytes(kLimit, "-3"));
    EnsureDataFiles(messages, limit, text);
    QCOMPARE(limit, -3);
    QCOMPARE(buttonTextOf(text), QByteArray("Bixel :) "));
    QCOMPARE(readBytes(kButton), QByteArray("Bixel :) "));
    QCOMPARE(messages.toList(), QStringList{"x"});
}

void TestDataFiles::dataIsAPlainFile()
{
    QVERIFY(writeBytes("Data", "not a folder"));
    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};

    QCOMPARE(errorOf([&] { EnsureDataFiles(messages, limit, text); }), QString());

    QCOMPARE(messages.count(), 0);
    QCOMPARE(limit, 32766);
    QCOMPARE(buttonTextOf(text), QByteArray("Bixel :) "));
    QVERIFY(QFileInfo("Data").isFile());
    QCOMPARE(readBytes("Data"), QByteArray("not a folder"));
}

void TestDataFiles::unreadableMessageFileIsNotTouched()
{
    // A folder where the message file should be cannot be read, by root
    // either. It holds something to see that it is left alone.
    QVERIFY(QDir().mkpath(kMessages));
    QVERIFY(writeBytes(kMessages + "/inside", "keep"));

    TStrings messages;
    messages.assign({"before"});
    qint32 limit = 0;
    ButtonText text = {};
    QCOMPARE(errorOf([&] { EnsureDataFiles(messages, limit, text); }),
             QStringLiteral("Cannot open file Data/sms.txt"));
    QVERIFY(QFileInfo(kMessages).isDir());
    QCOMPARE(readBytes(kMessages + "/inside"), QByteArray("keep"));
    QCOMPARE(messages.toList(), QStringList{"before"});

    // A regular file without read permission is kept whole as well; as root
    // it can be read, so it then simply loads.
    QVERIFY(QDir(kMessages).removeRecursively());
    QVERIFY(writeBytes(kMessages, "secret\r\n"));
    QVERIFY(QFile::setPermissions(kMessages, QFileDevice::WriteOwner));
    TStrings again;
    const QString error = errorOf([&] { EnsureDataFiles(again, limit, text); });
    if (::geteuid() == 0) {
        QCOMPARE(error, QString());
        QCOMPARE(again.toList(), QStringList{"secret"});
    } else {
        QCOMPARE(error, QStringLiteral("Cannot open file Data/sms.txt"));
    }
    QCOMPARE(modeOf(kMessages), mode_t(0200));
    ::chmod(QFile::encodeName(kMessages).constData(), 0600);
    QCOMPARE(readBytes(kMessages), QByteArray("secret\r\n"));
}

// --- LoadMessages ---------------------------------------------------------------

void TestDataFiles::loadMessages_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("0 bytes") << QByteArray() << QStringList();
    QTest::newRow("a CRLF b CRLF") << bytes("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("lone CRs") << bytes("a\rb\r\rc") << QStringList{"a", "b", "", "c"};
    QTest::newRow("NUL ends the list") << bytes("ab\0cd\r\nef") << QStringList{"ab"};
    QTest::newRow("0x1A is kept")
        << bytes("\x1a\r\nz\x1a") << QStringList{QString(QChar(0x1a)), QString("z") + QChar(0x1a)};
    QTest::newRow("undefined bytes")
        << bytes("\x81\r\n\x83\x88\x90\x98")
        << QStringList{QString(QChar(0x81)), QString(QChar(0x83)) + QChar(0x88) + QChar(0x90) + QChar(0x98)};
    QTest::newRow("letters of the code page")
        << bytes("\xe8\xed\x9a\r\n\xbe") << QStringList{QString::fromUtf8("číš"), QString::fromUtf8("ľ")};
}

void TestDataFiles::loadMessages()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, items);
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, data));

    TStrings list;
    list.assign({"old", "items"});
    LoadMessages(list);
    QCOMPARE(list.toList(), items);
    QCOMPARE(readBytes(kMessages), data);
}

// Splits the way a message file is read, one byte at a time: the yardstick
// for random files.
static QStringList referenceSplit(const QByteArray &data)
{
    // Each byte through the system's own Windows-1250 decoder, except the
    // five bytes the code page leaves out, which stand for themselves.
    auto decode = [](const QByteArray &item) {
        QString text;
        for (const char c : item) {
            const auto b = quint8(c);
            if (b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98) {
                text.append(QChar(b));
            } else {
                QStringDecoder decoder("windows-1250");
                text.append(decoder.decode(QByteArrayView(&c, 1)));
            }
        }
        return text;
    };
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = data.size();
    while (i < n && data[i] != '\0') {
        QByteArray item;
        while (i < n && data[i] != '\0' && data[i] != '\r' && data[i] != '\n')
            item.append(data[i++]);
        items.append(decode(item));
        if (i < n && data[i] == '\r')
            ++i;
        if (i < n && data[i] == '\n')
            ++i;
    }
    return items;
}

void TestDataFiles::loadMessagesMatchesReference()
{
    // Random files rich in CR, LF, NUL and 0x1A against the yardstick.
    QRandomGenerator random(20240611);
    QVERIFY(makeData());
    static const char special[] = {'\r', '\n', '\0', '\x1a', '\x81', '\x98', 'a'};
    for (int round = 0; round < 200; ++round) {
        QByteArray data(random.bounded(1, 300), Qt::Uninitialized);
        for (char &c : data)
            c = random.bounded(4) == 0 ? char(random.bounded(256))
                                        : special[random.bounded(int(sizeof special))];
        // Most rounds without NUL, so that the whole file matters.
        if (round % 4 != 0)
            data.replace('\0', 'n');
        QVERIFY(writeBytes(kMessages, data));
        TStrings list;
        LoadMessages(list);
        QCOMPARE(list.toList(), referenceSplit(data));
    }
}

void TestDataFiles::loadManyLinesIsOneReset()
{
    QVERIFY(makeData());
    QByteArray data;
    data.reserve(100000 * 102);
    for (int i = 0; i < 100000; ++i) {
        QByteArray line = QByteArray::number(i).rightJustified(8, '0');
        line += QByteArray(92, char('a' + i % 26));
        data += line + "\r\n";
    }
    QVERIFY(writeBytes(kMessages, data));

    TStrings list;
    list.assign({"stale"});
    QAbstractItemModel *model = list.model();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(model, &QAbstractItemModel::rowsRemoved);

    LoadMessages(list);

    QCOMPARE(resets.count(), 1);
    QCOMPARE(inserts.count(), 0);
    QCOMPARE(removes.count(), 0);
    QCOMPARE(list.count(), 100000);
    QCOMPARE(list.at(0), QString("00000000") + QString(92, 'a'));
    QCOMPARE(list.at(99999), QString("00099999") + QString(92, char('a' + 99999 % 26)));

    SaveMessages(list);
    QCOMPARE(readBytes(kMessages), data);
}

void TestDataFiles::loadFiftyMegabytes()
{
    QVERIFY(makeData());
    // 500,000 lines of 100 bytes, every byte value but the line ends and
    // NUL, and a last line without a line end.
    QByteArray line(100, Qt::Uninitialized);
    for (int i = 0; i < 100; ++i) {
        char c = char(1 + (i * 37) % 255);
        if (c == '\r' || c == '\n')
            c = 'x';
        line[i] = c;
    }
    QByteArray data;
    data.reserve(500000 * 102);
    for (int i = 0; i < 500000; ++i)
        data += line + "\r\n";
    data += "tail";
    QVERIFY(writeBytes(kMessages, data));

    TStrings list;
    LoadMessages(list);
    QCOMPARE(list.count(), 500001);
    QCOMPARE(list.at(123456), referenceSplit(line).first());
    QCOMPARE(list.at(500000), QString("tail"));

    SaveMessages(list);
    QCOMPARE(QFileInfo(kMessages).size(), data.size() + 2);
    QVERIFY(readBytes(kMessages) == data + "\r\n");

    // One line of 50 MB.
    QVERIFY(writeBytes(kMessages, QByteArray(50 * 1024 * 1024, 'q')));
    LoadMessages(list);
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.at(0).size(), 50 * 1024 * 1024);
}

void TestDataFiles::loadMegabytesOfLineFeeds()
{
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, QByteArray(4 * 1024 * 1024, '\n')));
    TStrings list;
    LoadMessages(list);
    QCOMPARE(list.count(), 4 * 1024 * 1024);
    QVERIFY(list.at(0).isEmpty());
    QVERIFY(list.at(list.count() - 1).isEmpty());

    // Megabytes behind a NUL are never items.
    QByteArray data = "first\r\n";
    data += '\0';
    data += QByteArray(8 * 1024 * 1024, '\r');
    QVERIFY(writeBytes(kMessages, data));
    LoadMessages(list);
    QCOMPARE(list.toList(), QStringList{"first"});
}

void TestDataFiles::loadFailureLeavesList()
{
    TStrings list;
    list.assign({"kept"});

    // No folder, no file.
    QCOMPARE(errorOf([&] { LoadMessages(list); }), QStringLiteral("Cannot open file Data/sms.txt"));
    QCOMPARE(list.toList(), QStringList{"kept"});

    // A folder in its place.
    QVERIFY(QDir().mkpath(kMessages));
    QCOMPARE(errorOf([&] { LoadMessages(list); }), QStringLiteral("Cannot open file Data/sms.txt"));
    QCOMPARE(list.toList(), QStringList{"kept"});
}

// --- SaveMessages ---------------------------------------------------------------

void TestDataFiles::saveMessages_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("empty list: 0 bytes") << QStringList() << QByteArray();
    QTest::newRow("x and an empty item: 5 bytes") << QStringList{"x", ""} << bytes("x\r\n\r\n");
    QTest::newRow("a, b") << QStringList{"a", "b"} << bytes("a\r\nb\r\n");
    QTest::newRow("LF in an item unchanged") << QStringList{"a\nb"} << bytes("a\nb\r\n");
    QTest::newRow("code page")
        << QStringList{QString::fromUtf8("Počítko"), QString::fromUtf8("€\u4e00")}
        << bytes("Po\xe8\xedtko\r\n\x80?\r\n");
}

void TestDataFiles::saveMessages()
{
    QFETCH(QStringList, items);
    QFETCH(QByteArray, data);
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, "something longer than what replaces it\r\n"));

    TStrings list;
    list.assign(items);
    SaveMessages(list);
    QCOMPARE(readBytes(kMessages), data);
    QCOMPARE(dataEntries(), QStringList{"sms.txt"});

    // An item with a line feed comes back as two.
    TStrings back;
    LoadMessages(back);
    QCOMPARE(back.toList(), formats::splitMessages(data));
}

void TestDataFiles::saveLeavesListAlone()
{
    QVERIFY(makeData());
    TStrings list;
    list.assign({"a", "b"});
    QSignalSpy changes(list.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(list.model(), &QAbstractItemModel::modelReset);
    SaveMessages(list);
    QCOMPARE(list.toList(), (QStringList{"a", "b"}));
    QCOMPARE(changes.count() + resets.count(), 0);
}

void TestDataFiles::crlfFileWrittenBackByteForByte()
{
    QVERIFY(makeData());
    QByteArray data;
    for (int b = 1; b < 256; ++b) {
        if (b == '\r' || b == '\n')
            continue;
        data.append(char(b));
        if (b % 11 == 0)
            data.append("\r\n\r\n");
    }
    data.append("\r\n");
    QVERIFY(writeBytes(kMessages, data));

    TStrings list;
    LoadMessages(list);
    SaveMessages(list);
    QCOMPARE(readBytes(kMessages), data);
}

void TestDataFiles::loadSaveLfFile()
{
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, "a\nb"));
    TStrings list;
    LoadMessages(list);
    QCOMPARE(list.toList(), (QStringList{"a", "b"}));
    SaveMessages(list);
    QCOMPARE(readBytes(kMessages), bytes("a\r\nb\r\n"));
}

// --- Limit file -----------------------------------------------------------------

void TestDataFiles::readLimit_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("found");
    QTest::addColumn<qint32>("value");

    QTest::newRow("160") << bytes("160") << true << 160;
    QTest::newRow("two blanks, -5") << bytes("  -5") << true << -5;
    QTest::newRow("+7") << bytes("+7") << true << 7;
    QTest::newRow("12abc") << bytes("12abc") << true << 12;
    QTest::newRow("160 CRLF") << bytes("160\r\n") << true << 160;
    QTest::newRow("CRs dropped: 1 CR 6 CR 0") << bytes("1\r6\r0") << true << 160;
    QTest::newRow("CRLF lines first") << bytes("\r\n\r\n 8") << true << 8;
    QTest::newRow("0x1A cuts the digits") << bytes("12\x1a" "34") << true << 12;
    QTest::newRow("0x1A before the digits") << bytes("  \x1a" "5") << false << 0;
    QTest::newRow("NUL after the digits") << bytes("42\0" "9") << true << 42;
    QTest::newRow("abc") << bytes("abc") << false << 0;
    QTest::newRow("blanks") << bytes(" \t \n ") << false << 0;
    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("beyond 32 bits") << bytes("99999999999") << true << INT_MAX;
    QTest::newRow("beyond 32 bits, negative") << bytes("-99999999999") << true << INT_MIN;
    QTest::newRow("2^32 + 160") << bytes("4294967456") << true << INT_MAX;
}

void TestDataFiles::readLimit()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, found);
    QFETCH(qint32, value);
    QVERIFY(makeData());
    QVERIFY(writeBytes(kLimit, data));

    qint32 limit = 4711;
    QVERIFY(ReadLimit(limit));
    QCOMPARE(limit, found ? value : 4711);
    QCOMPARE(readBytes(kLimit), data);
}

void TestDataFiles::readLimitUnopenable()
{
    qint32 limit = 4711;
    QVERIFY(!ReadLimit(limit)); // no folder
    QVERIFY(makeData());
    QVERIFY(!ReadLimit(limit)); // no file
    QVERIFY(QDir().mkdir(kLimit));
    QVERIFY(!ReadLimit(limit)); // a folder in its place
    QCOMPARE(limit, 4711);
}

void TestDataFiles::readLimitMillionDigits()
{
    QVERIFY(makeData());
    QVERIFY(writeBytes(kLimit, QByteArray(1000000, '7')));
    qint32 limit = 0;
    QVERIFY(ReadLimit(limit));
    QCOMPARE(limit, INT_MAX);

    QVERIFY(writeBytes(kLimit, "-" + QByteArray(1000000, '3')));
    QVERIFY(ReadLimit(limit));
    QCOMPARE(limit, INT_MIN);

    // A million zeros and then the number: every byte counts here.
    QVERIFY(writeBytes(kLimit, QByteArray(1000000, '0') + "160"));
    QVERIFY(ReadLimit(limit));
    QCOMPARE(limit, 160);

    QVERIFY(writeBytes(kLimit, QByteArray(1000000, ' ') + "-9"));
    QVERIFY(ReadLimit(limit));
    QCOMPARE(limit, -9);
}

void TestDataFiles::readLimitHugeFileReadsOnlyTheStart()
{
    // 64 GiB that take no room: whatever reads them whole runs out of memory
    // or time long before the end.
    QVERIFY(makeData());
    const qint64 size = qint64(64) << 30;
    struct Row {
        QByteArray prefix;
        qint32 value;
    };
    const Row rows[] = {{"99999999999", INT_MAX}, {"  -12", -12}, {"7", 7}};
    for (const Row &row : rows) {
        if (!makeSparseFile(kLimit, row.prefix, size))
            QSKIP("this file system has no sparse files");
        qint32 limit = 0;
        QVERIFY(ReadLimit(limit));
        QCOMPARE(limit, row.value);
    }
}

void TestDataFiles::writeLimit_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("0") << 0 << bytes("0");
    QTest::newRow("-12") << -12 << bytes("-12");
    QTest::newRow("160") << 160 << bytes("160");
    QTest::newRow("32766") << 32766 << bytes("32766");
    QTest::newRow("smallest") << INT_MIN << bytes("-2147483648");
}

void TestDataFiles::writeLimit()
{
    QFETCH(qint32, value);
    QFETCH(QByteArray, data);
    QVERIFY(makeData());
    QVERIFY(writeBytes(kLimit, "123456789 and more"));
    WriteLimit(value);
    QCOMPARE(readBytes(kLimit), data);
    qint32 back = 4711;
    QVERIFY(ReadLimit(back));
    QCOMPARE(back, value);

    // Deleted while the program runs: written again.
    QVERIFY(QFile::remove(kLimit));
    WriteLimit(value);
    QCOMPARE(readBytes(kLimit), data);
}

// --- Button-text file -----------------------------------------------------------

void TestDataFiles::readButtonText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("text");

    const QByteArray nineteen = "0123456789abcdefghi";
    QTest::newRow("5 letters") << bytes("Hallo") << bytes("Hallo");
    QTest::newRow("25 characters: the first 19") << nineteen + "jklmno" << nineteen;
    QTest::newRow("ab CRLF cd: ab LF") << bytes("ab\r\ncd") << bytes("ab\n");
    QTest::newRow("19 and LF: the 19") << nineteen + "\n" << nineteen;
    QTest::newRow("19 and CRLF: the 19") << nineteen + "\r\n" << nineteen;
    QTest::newRow("0 bytes: empty") << QByteArray() << QByteArray();
    QTest::newRow("only CRs: empty") << bytes("\r\r\r") << QByteArray();
    QTest::newRow("0x1A first: empty") << bytes("\x1a" "abc") << QByteArray();
    QTest::newRow("0x1A cuts") << bytes("ab\x1a" "cd") << bytes("ab");
    QTest::newRow("lone CR dropped") << bytes("a\rb") << bytes("ab");
    QTest::newRow("CRs do not count") << bytes("\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\rxyz") << bytes("xyz");
    QTest::newRow("high bytes") << bytes("\x8a\x81\xff") << bytes("\x8a\x81\xff");
}

void TestDataFiles::readButtonText()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, text);
    QVERIFY(makeData());
    QVERIFY(writeBytes(kButton, data));

    ButtonText buffer;
    std::memset(buffer, '#', sizeof buffer);
    QVERIFY(ReadButtonText(buffer));
    QCOMPARE(QByteArray(buffer, text.size()), text);
    QCOMPARE(buffer[text.size()], '\0');
    QCOMPARE(readBytes(kButton), data);
}

void TestDataFiles::readButtonTextUnopenable()
{
    ButtonText buffer;
    for (int i = 0; i < 20; ++i)
        buffer[i] = char(0xA0 + i); // no terminating zero at all
    const QByteArray before(buffer, sizeof buffer);

    QVERIFY(!ReadButtonText(buffer)); // no folder
    QVERIFY(makeData());
    QVERIFY(!ReadButtonText(buffer)); // no file
    QVERIFY(QDir().mkdir(kButton));
    QVERIFY(!ReadButtonText(buffer)); // a folder in its place
    QCOMPARE(QByteArray(buffer, sizeof buffer), before);
}

void TestDataFiles::readButtonTextHugeFiles()
{
    QVERIFY(makeData());
    ButtonText buffer = {};

    // 1 MB of text and a 64 GiB sparse file: only the start is read.
    QVERIFY(writeBytes(kButton, QByteArray(1024 * 1024, 'm')));
    QVERIFY(ReadButtonText(buffer));
    QCOMPARE(buttonTextOf(buffer), QByteArray(19, 'm'));

    if (!makeSparseFile(kButton, "Hi\r\nthere", qint64(64) << 30))
        QSKIP("this file system has no sparse files");
    QVERIFY(ReadButtonText(buffer));
    QCOMPARE(buttonTextOf(buffer), QByteArray("Hi\n"));
    // The hole reads as NULs, which are characters like any other.
    if (!makeSparseFile(kButton, "abc", qint64(64) << 30))
        QFAIL("could not make the file again");
    QVERIFY(ReadButtonText(buffer));
    QCOMPARE(QByteArray(buffer, 20), QByteArray("abc") + QByteArray(17, '\0'));
}

void TestDataFiles::writeButtonText_data()
{
    QTest::addColumn<QByteArray>("buffer"); // all 20 bytes
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("readBack");

    QTest::newRow("empty: 0 bytes") << QByteArray(20, '\0') << QByteArray() << QByteArray();
    QTest::newRow("the default")
        << QByteArray("Bixel :) ") + QByteArray(11, '\0') << bytes("Bixel :) ") << bytes("Bixel :) ");
    QTest::newRow("LF as CRLF")
        << QByteArray("a\nb\n") + QByteArray(16, '\0') << bytes("a\r\nb\r\n") << bytes("a\n");
    QTest::newRow("19 characters")
        << QByteArray("0123456789abcdefghi") + '\0' << bytes("0123456789abcdefghi")
        << bytes("0123456789abcdefghi");
    QTest::newRow("bytes after the zero are not written")
        << QByteArray("ab") + '\0' + QByteArray(17, 'z') << bytes("ab") << bytes("ab");
    QTest::newRow("no zero: 19 at most") << QByteArray(20, 'k') << QByteArray(19, 'k') << QByteArray(19, 'k');
    QTest::newRow("high bytes")
        << QByteArray("\x8a\xff") + QByteArray(18, '\0') << bytes("\x8a\xff") << bytes("\x8a\xff");
}

void TestDataFiles::writeButtonText()
{
    QFETCH(QByteArray, buffer);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, readBack);
    QCOMPARE(buffer.size(), 20);
    QVERIFY(makeData());
    QVERIFY(writeBytes(kButton, "a longer text than any of these\r\n"));

    ButtonText text;
    std::memcpy(text, buffer.constData(), sizeof text);
    WriteButtonText(text);
    QCOMPARE(readBytes(kButton), data);
    QCOMPARE(QByteArray(text, sizeof text), buffer); // the buffer is left alone

    ButtonText back;
    std::memset(back, '#', sizeof back);
    QVERIFY(ReadButtonText(back));
    QCOMPARE(buttonTextOf(back), readBack);
}

// --- Saving never destroys what was there -------------------------------------

void TestDataFiles::failedSaveKeepsOldState_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("error");

    // Each of these holds for root too.
    const char *setups[] = {"folder in place", "no Data folder", "Data is a file",
                            "mode 0444", "mode 0400", "mode 0000", "mode 0555", "mode 0040"};
    for (const auto &t : kTargets) {
        for (const char *setup : setups) {
            QTest::addRow("%s, %s", t.name, setup)
                << t.target << QString(setup)
                << QStringLiteral("Cannot create file %1").arg(pathOf(t.target));
        }
    }
}

void TestDataFiles::failedSaveKeepsOldState()
{
    QFETCH(Target, target);
    QFETCH(QString, setup);
    QFETCH(QString, error);
    const QString path = pathOf(target);
    const QByteArray old = "old bytes\r\n";

    if (setup == "folder in place") {
        QVERIFY(QDir().mkpath(path));
        QVERIFY(writeBytes(path + "/inside", old));
    } else if (setup == "no Data folder") {
        // nothing at all
    } else if (setup == "Data is a file") {
        QVERIFY(writeBytes("Data", old));
    } else {
        QVERIFY(makeData());
        QVERIFY(writeBytes(path, old));
        const mode_t mode = mode_t(setup.mid(5).toUInt(nullptr, 8));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }
    const QStringList entriesBefore = dataEntries();
    const mode_t modeBefore = modeOf(path);
    const ino_t inodeBefore = statOf(path).st_ino;

    QCOMPARE(errorOf([&] { writeSomething(target); }), error);

    QCOMPARE(dataEntries(), entriesBefore); // no temporary file left either
    if (setup == "folder in place") {
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(readBytes(path + "/inside"), old);
    } else if (setup == "no Data folder") {
        QVERIFY(!QFileInfo::exists("Data"));
    } else if (setup == "Data is a file") {
        QCOMPARE(readBytes("Data"), old);
    } else {
        QCOMPARE(modeOf(path), modeBefore);
        QCOMPARE(statOf(path).st_ino, inodeBefore);
        ::chmod(QFile::encodeName(path).constData(), 0600);
        QCOMPARE(readBytes(path), old);
    }
}

void TestDataFiles::writeErrorKeepsOldBytes_data()
{
    addTargetRows();
}

void TestDataFiles::writeErrorKeepsOldBytes()
{
    // A file size limit makes the write come up short, for root as well. It
    // is set in a child so that the test itself goes on unhindered.
    QFETCH(Target, target);
    const QString path = pathOf(target);
    QVERIFY(makeData());
    const QByteArray old = "old";
    QVERIFY(writeBytes(path, old));

    const QString report = runInChild([&]() -> QString {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {2, 2};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "setrlimit failed";
        const QString error = errorOf([&] { writeSomething(target); });
        if (error != "Stream write error")
            return "error was \"" + error + "\"";
        return QString();
    });
    QVERIFY2(report.isEmpty(), qPrintable(report));
    QCOMPARE(readBytes(path), old);
    QCOMPARE(dataEntries(), QStringList{QFileInfo(path).fileName()});

    // Without the limit the same save goes through.
    writeSomething(target);
    QCOMPARE(readBytes(path), somethingWritten(target));
}

void TestDataFiles::replacedFileKeepsMode_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<uint>("mode");

    for (const auto &t : kTargets) {
        for (const uint mode : {0640u, 0600u, 0604u, 0666u, 0200u, 0020u, 0755u}) {
            QTest::addRow("%s, mode %04o", t.name, mode) << t.target << mode;
        }
    }
}

void TestDataFiles::replacedFileKeepsMode()
{
    QFETCH(Target, target);
    QFETCH(uint, mode);
    const QString path = pathOf(target);
    QVERIFY(makeData());
    QVERIFY(writeBytes(path, "old"));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    const bool mayWrite = ::access(QFile::encodeName(path).constData(), W_OK) == 0;

    const QString error = errorOf([&] { writeSomething(target); });
    QCOMPARE(modeOf(path), mode_t(mode));
    ::chmod(QFile::encodeName(path).constData(), 0600);
    if (mayWrite) {
        QCOMPARE(error, QString());
        QCOMPARE(readBytes(path), somethingWritten(target));
    } else {
        // A file the user may not write is not replaced either.
        QCOMPARE(error, QStringLiteral("Cannot create file %1").arg(path));
        QCOMPARE(readBytes(path), QByteArray("old"));
    }
}

void TestDataFiles::replacedFileKeepsOwnerAsRoot()
{
    if (::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    const struct passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("no user \"nobody\"");
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, "old"));
    QCOMPARE(::chown(QFile::encodeName(kMessages).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    QCOMPARE(::chmod(QFile::encodeName(kMessages).constData(), 0640), 0);

    writeSomething(Target::Messages);
    const struct stat st = statOf(kMessages);
    QCOMPARE(st.st_uid, nobody->pw_uid);
    QCOMPARE(st.st_gid, nobody->pw_gid);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(readBytes(kMessages), somethingWritten(Target::Messages));
}

void TestDataFiles::readOnlyRuleForUnprivilegedUserAsRoot()
{
    if (::geteuid() != 0)
        QSKIP("needs root to become another user");
    const struct passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("no user \"nobody\"");
    const QString report = runAs(*nobody, [&]() -> QString {
        if (!QDir().mkdir("Data"))
            return "mkdir failed";
        QStringList problems;
        for (const auto &t : kTargets) {
            const Target target = t.target;
            const QString path = pathOf(target);
            // Read-only: refused and kept.
            for (const mode_t mode : {mode_t(0444), mode_t(0400), mode_t(0000)}) {
                QFile::remove(path);
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write("old") != 3)
                    return "could not make " + path;
                file.close();
                ::chmod(QFile::encodeName(path).constData(), mode);
                const QString error = errorOf([&] { writeSomething(target); });
                if (error != "Cannot create file " + path)
                    problems << QString("%1 mode %2: error \"%3\"").arg(path).arg(mode, 0, 8).arg(error);
                if (modeOf(path) != mode)
                    problems << QString("%1 mode %2 became %3").arg(path).arg(mode, 0, 8).arg(modeOf(path), 0, 8);
                ::chmod(QFile::encodeName(path).constData(), 0600);
                if (readBytes(path) != "old")
                    problems << QString("%1 mode %2 lost its bytes").arg(path).arg(mode, 0, 8);
            }
            // Writable: replaced and keeps its mode.
            ::chmod(QFile::encodeName(path).constData(), 0640);
            const QString error = errorOf([&] { writeSomething(target); });
            if (!error.isEmpty())
                problems << path + " mode 640: error \"" + error + "\"";
            if (modeOf(path) != 0640)
                problems << QString("%1 mode 640 became %2").arg(path).arg(modeOf(path), 0, 8);
            if (readBytes(path) != somethingWritten(target))
                problems << path + " mode 640 was not replaced";
        }
        return problems.join("; ");
    });
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

// --- Only regular files, reached through the user's own links -------------------

void TestDataFiles::specialFilesAreLeftAlone_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("kind");
    for (const auto &t : kTargets) {
        for (const char *kind : {"FIFO", "link to a FIFO", "socket", "link to a device", "link to a folder"})
            QTest::addRow("%s, %s", t.name, kind) << t.target << QString(kind);
    }
}

// Neither read nor replaced, and never waited for: a FIFO without a writer
// would hang a reader that opens it.
void TestDataFiles::specialFilesAreLeftAlone()
{
    QFETCH(Target, target);
    QFETCH(QString, kind);
    QVERIFY(makeData());
    const QString path = pathOf(target);
    const QString made = makeSpecial(kind, path);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    const QString before = identity(path);
    const QString link = linkTarget(path);
    const QStringList entriesBefore = dataEntries();

    switch (target) {
    case Target::Messages: {
        TStrings items;
        items.assign({"kept"});
        QCOMPARE(errorOf([&] { LoadMessages(items); }), QStringLiteral("Cannot open file Data/sms.txt"));
        QCOMPARE(items.toList(), QStringList{"kept"});
        break;
    }
    case Target::Limit: {
        qint32 value = 4711;
        QVERIFY(!ReadLimit(value));
        QCOMPARE(value, 4711);
        break;
    }
    case Target::Button: {
        ButtonText text;
        setButtonText(text, "kept");
        QVERIFY(!ReadButtonText(text));
        QCOMPARE(buttonTextOf(text), QByteArray("kept"));
        break;
    }
    }
    QCOMPARE(errorOf([&] { writeSomething(target); }), QStringLiteral("Cannot create file %1").arg(path));

    QCOMPARE(identity(path), before);
    QCOMPARE(linkTarget(path), link);
    QCOMPARE(dataEntries(), entriesBefore);
}

// The message file in such a state ends start-up as an unreadable one does;
// the limit and button-text files are passed over, their defaults in force.
void TestDataFiles::specialMessageFileAtStartUp()
{
    QVERIFY(makeData());
    QCOMPARE(makeSpecial("FIFO", kMessages), QString());
    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};
    QCOMPARE(errorOf([&] { EnsureDataFiles(messages, limit, text); }), QStringLiteral("Cannot open file Data/sms.txt"));
    QCOMPARE(dataEntries(), QStringList{"sms.txt"});

    QVERIFY(QFile::remove(kMessages));
    QVERIFY(writeBytes(kMessages, "a\r\n"));
    QCOMPARE(makeSpecial("FIFO", kLimit), QString());
    QCOMPARE(makeSpecial("link to a device", kButton), QString());
    const QString limitBefore = identity(kLimit);
    const QString buttonBefore = identity(kButton);
    QCOMPARE(errorOf([&] { EnsureDataFiles(messages, limit, text); }), QString());
    QCOMPARE(messages.toList(), QStringList{"a"});
    QCOMPARE(limit, 32766);
    QCOMPARE(buttonTextOf(text), QByteArray("Bixel :) "));
    QCOMPARE(identity(kLimit), limitBefore);
    QCOMPARE(identity(kButton), buttonBefore);
}

void TestDataFiles::ownLinkIsWrittenThrough_data()
{
    addTargetRows();
}

// A link of the user's own to a regular file: the file it points to is read
// and rewritten, and the link stays.
void TestDataFiles::ownLinkIsWrittenThrough()
{
    QFETCH(Target, target);
    QVERIFY(makeData());
    QVERIFY(QDir().mkpath("elsewhere"));
    const QString path = pathOf(target);
    const QString real = "elsewhere/" + QFileInfo(path).fileName();
    QVERIFY(writeBytes(real, "7\r\n"));
    QVERIFY(QFile::link("../" + real, path));

    switch (target) {
    case Target::Messages: {
        TStrings items;
        LoadMessages(items);
        QCOMPARE(items.toList(), QStringList{"7"});
        break;
    }
    case Target::Limit: {
        qint32 value = 0;
        QVERIFY(ReadLimit(value));
        QCOMPARE(value, 7);
        break;
    }
    case Target::Button: {
        ButtonText text = {};
        QVERIFY(ReadButtonText(text));
        QCOMPARE(buttonTextOf(text), QByteArray("7\n"));
        break;
    }
    }
    writeSomething(target);
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(readBytes(real), somethingWritten(target));
}

void TestDataFiles::foreignLinkIsNotFollowedAsRoot_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<bool>("folderLink"); // else the file is the link
    for (const auto &t : kTargets) {
        QTest::addRow("%s is another user's link", t.name) << t.target << false;
        QTest::addRow("%s, Data is another user's link", t.name) << t.target << true;
    }
}

// A data folder that somebody else prepared cannot point a save at the
// user's own files: a link of another user's is not followed.
void TestDataFiles::foreignLinkIsNotFollowedAsRoot()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to give a link to another user");
    const struct passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("no user \"nobody\"");
    QFETCH(Target, target);
    QFETCH(bool, folderLink);
    const QString path = pathOf(target);
    const QString name = QFileInfo(path).fileName();
    QVERIFY(QDir().mkpath("mine"));
    const QByteArray precious = "7\r\nprecious\r\n";
    QVERIFY(writeBytes("mine/" + name, precious));
    QString link;
    if (folderLink) {
        QVERIFY(QFile::link("mine", "Data"));
        link = "Data";
    } else {
        QVERIFY(makeData());
        QVERIFY(QFile::link("../mine/" + name, path));
        link = path;
    }
    QCOMPARE(::lchown(QFile::encodeName(link).constData(), nobody->pw_uid, nobody->pw_gid), 0);

    switch (target) {
    case Target::Messages: {
        TStrings items;
        QCOMPARE(errorOf([&] { LoadMessages(items); }), QStringLiteral("Cannot open file Data/sms.txt"));
        break;
    }
    case Target::Limit: {
        qint32 value = 0;
        QVERIFY(!ReadLimit(value));
        break;
    }
    case Target::Button: {
        ButtonText text = {};
        QVERIFY(!ReadButtonText(text));
        break;
    }
    }
    QCOMPARE(errorOf([&] { writeSomething(target); }), QStringLiteral("Cannot create file %1").arg(path));
    QCOMPARE(readBytes("mine/" + name), precious);
    QCOMPARE(entriesOf(QStringLiteral("mine")), QStringList{name});

    // The user's own link of the same kind is followed.
    QCOMPARE(::lchown(QFile::encodeName(link).constData(), 0, 0), 0);
    writeSomething(target);
    QCOMPARE(readBytes("mine/" + name), somethingWritten(target));
}

void TestDataFiles::defaultsWrittenWholeOrNotAtAll_data()
{
    QTest::addColumn<int>("sizeLimit"); // the bytes a file may hold
    QTest::addColumn<bool>("limitFile");  // whether sms1.txt fits
    QTest::addColumn<bool>("buttonFile"); // whether sms2.txt fits
    QTest::newRow("no byte fits") << 0 << false << false;
    QTest::newRow("2 bytes fit") << 2 << false << false;
    QTest::newRow("5 bytes fit") << 5 << true << false;
    QTest::newRow("9 bytes fit") << 9 << true << true;
}

// A full disk at the first run: each default file is there whole, or not at
// all, so the next start writes it again instead of reading a cut one.
void TestDataFiles::defaultsWrittenWholeOrNotAtAll()
{
    QFETCH(int, sizeLimit);
    QFETCH(bool, limitFile);
    QFETCH(bool, buttonFile);
    // A file size limit makes the writes come up short, for root as well;
    // set in a child, so that the test itself goes on unhindered.
    const QString report = runInChild([&]() -> QString {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {rlim_t(sizeLimit), rlim_t(sizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "setrlimit failed";
        TStrings messages;
        qint32 value = 0;
        ButtonText text = {};
        const QString error = errorOf([&] { EnsureDataFiles(messages, value, text); });
        if (!error.isEmpty())
            return "error \"" + error + "\"";
        if (value != 32766 || buttonTextOf(text) != "Bixel :) ")
            return "the defaults are not in force";
        return QString();
    });
    QVERIFY2(report.isEmpty(), qPrintable(report));
    QStringList expected{"sms.txt"};
    if (limitFile)
        expected << "sms1.txt";
    if (buttonFile)
        expected << "sms2.txt";
    QCOMPARE(dataEntries(), expected); // nothing cut, no temporary file
    if (limitFile)
        QCOMPARE(readBytes(kLimit), QByteArray("32766"));
    if (buttonFile)
        QCOMPARE(readBytes(kButton), QByteArray("Bixel :) "));

    // The next start, with room, writes what is missing.
    TStrings messages;
    qint32 value = 0;
    ButtonText text = {};
    EnsureDataFiles(messages, value, text);
    QCOMPARE(dataEntries(), (QStringList{"sms.txt", "sms1.txt", "sms2.txt"}));
    QCOMPARE(readBytes(kLimit), QByteArray("32766"));
    QCOMPARE(readBytes(kButton), QByteArray("Bixel :) "));
    QCOMPARE(modeOf(kLimit), modeOf(kMessages)); // made like any new file
}

// The same on a real file system that is full: a small tmpfs of its own,
// where root may mount one.
void TestDataFiles::firstRunOnAFullDiskAsRoot()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to mount a small file system");
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    const QByteArray where = QFile::encodeName(mountPoint.path());
    if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k,mode=0755") != 0)
        QSKIP(qPrintable(QString("cannot mount a tmpfs here: %1").arg(qt_error_string(errno))));
    // On every way out, a failed check included: back to the test's own
    // folder, then the file system goes.
    struct Unmount {
        QByteArray where;
        QString back;
        ~Unmount()
        {
            QDir::setCurrent(back);
            ::umount2(where.constData(), MNT_DETACH);
        }
    } unmount{where, m_folder->path()};

    QVERIFY(QDir::setCurrent(mountPoint.path()));
    // Fill it up, then make room for nothing.
    {
        QFile fill("fill");
        QVERIFY(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (fill.write(block) == block.size()) {
        }
    }
    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};
    QCOMPARE(errorOf([&] { EnsureDataFiles(messages, limit, text); }), QString());
    QCOMPARE(limit, 32766);
    QCOMPARE(buttonTextOf(text), QByteArray("Bixel :) "));
    // The folder and the empty message file take no data blocks; the
    // defaults could not be written, and nothing of them stays.
    QCOMPARE(dataEntries(), QStringList{"sms.txt"});

    QVERIFY(QFile::remove("fill"));
    EnsureDataFiles(messages, limit, text);
    QCOMPARE(readBytes(kLimit), QByteArray("32766"));
    QCOMPARE(readBytes(kButton), QByteArray("Bixel :) "));
}

// A data folder that may not be searched hides its files: start-up says
// so, instead of showing an empty list.
void TestDataFiles::unsearchableDataFolderIsReported()
{
    const auto check = []() -> QString {
        if (!QDir().mkdir("Data"))
            return "mkdir failed";
        QFile file(kMessages);
        if (!file.open(QIODevice::WriteOnly) || file.write("a\r\n") != 3)
            return "could not write the message file";
        file.close();
        if (::chmod("Data", 0600) != 0) // read and write, no search
            return "chmod failed";
        TStrings messages;
        messages.assign({"before"});
        qint32 limit = 0;
        ButtonText text = {};
        const QString error = errorOf([&] { EnsureDataFiles(messages, limit, text); });
        ::chmod("Data", 0700);
        if (error != "Cannot open file Data/sms.txt")
            return "error was \"" + error + "\"";
        if (messages.toList() != QStringList{"before"})
            return "the list changed";
        if (dataEntries() != QStringList{"sms.txt"})
            return "files were made";
        return QString();
    };
    if (::geteuid() != 0) {
        const QString report = check();
        QVERIFY2(report.isEmpty(), qPrintable(report));
        return;
    }
    // Root may search any folder: the check runs as nobody.
    const struct passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("no user \"nobody\"");
    const QString report = runAs(*nobody, check);
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

// --- Two copies in one folder -----------------------------------------------------

// What this copy last read or wrote is what it compares the file with; a
// new file in its place or a change in place shows, a new mode does not.
void TestDataFiles::changeOfTheMessageFileIsSeen()
{
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, "a\r\n"));
    TStrings items;
    LoadMessages(items);
    QVERIFY(!MessagesChangedOnDisk());

    // Another copy's save: a new file renamed into place.
    QVERIFY(writeBytes("Data/other", "a\r\nb\r\n"));
    QCOMPARE(::rename("Data/other", QFile::encodeName(kMessages).constData()), 0);
    QVERIFY(MessagesChangedOnDisk());
    LoadMessages(items);
    QVERIFY(!MessagesChangedOnDisk());

    SaveMessages(items);
    QVERIFY(!MessagesChangedOnDisk());
    QCOMPARE(::chmod(QFile::encodeName(kMessages).constData(), 0640), 0);
    QVERIFY(!MessagesChangedOnDisk());

    // A change in place, of the same length: the time tells.
    const struct timespec old[2] = {{978307200, 0}, {978307200, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(kMessages).constData(), old, 0), 0);
    QVERIFY(MessagesChangedOnDisk());
    LoadMessages(items);
    QVERIFY(!MessagesChangedOnDisk());
    QVERIFY(writeBytes(kMessages, "x\r\ny\r\n"));
    QVERIFY(MessagesChangedOnDisk());

    // Nothing there, or nothing readable: nothing to take in.
    QVERIFY(QFile::remove(kMessages));
    QVERIFY(!MessagesChangedOnDisk());
    QCOMPARE(makeSpecial("FIFO", kMessages), QString());
    QVERIFY(!MessagesChangedOnDisk());
}

void TestDataFiles::lockIsHeldOnTheDataFolder()
{
    {
        // No folder: nothing to lock, and nothing made.
        const MessageFileLock lock;
        QVERIFY(!lock.held());
        QVERIFY(!QFileInfo::exists("Data"));
    }
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, "a\r\n"));
    const QStringList before = dataEntries();
    QVERIFY(othersMayLock("Data"));
    {
        const MessageFileLock lock;
        QVERIFY(lock.held());
        QVERIFY(!othersMayLock("Data"));
        QCOMPARE(dataEntries(), before);
    }
    QVERIFY(othersMayLock("Data"));
}

// Where the new file cannot be left unnamed (no /proc to name it through),
// it gets a temporary name beside the target: the saves, the first run's
// defaults and the kept mode are the same, and nothing is left behind.
void TestDataFiles::namedTemporaryWithoutProcAsRoot()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to hide /proc in a mount namespace of its own");
    const QString report = runInChild([]() -> QString {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            return "skip: no mount namespace here";
        if (::access("/proc/self/fd", F_OK) == 0)
            return "/proc is still there";
        TStrings messages;
        qint32 limit = 0;
        ButtonText text = {};
        EnsureDataFiles(messages, limit, text);
        if (dataEntries() != QStringList{"sms.txt", "sms1.txt", "sms2.txt"})
            return "first run left " + dataEntries().join(' ');
        if (readBytes(kLimit) != "32766" || readBytes(kButton) != "Bixel :) ")
            return "the defaults are not there";
        if (::chmod(QFile::encodeName(kMessages).constData(), 0640) != 0)
            return "chmod failed";
        for (const auto &t : kTargets) {
            writeSomething(t.target);
            if (readBytes(pathOf(t.target)) != somethingWritten(t.target))
                return QString("%1 holds %2").arg(t.name, QString::fromLatin1(readBytes(pathOf(t.target))));
        }
        if (modeOf(kMessages) != 0640)
            return "the mode was not kept";
        if (dataEntries() != QStringList{"sms.txt", "sms1.txt", "sms2.txt"})
            return "saves left " + dataEntries().join(' ');
        return QString();
    });
    if (report.startsWith("skip: "))
        QSKIP(qPrintable(report.mid(6)));
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

// A holder that lets go within the wait: the lock is had then, and held.
void TestDataFiles::lockWaitsForAHolderThatLetsGo()
{
    QVERIFY(makeData());
    LockHolder holder;
    QVERIFY(!othersMayLock("Data"));
    // Lets go from a second process while this one waits.
    const pid_t releaser = ::fork();
    QVERIFY(releaser >= 0);
    if (releaser == 0) {
        const struct timespec pause = {0, 200 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
        ::kill(holder.pid(), SIGKILL);
        ::_exit(0);
    }
    {
        const MessageFileLock lock(60 * 1000);
        QVERIFY(lock.held());
        QVERIFY(!othersMayLock("Data"));
    }
    int status = -1;
    QCOMPARE(::waitpid(releaser, &status, 0), releaser);
    QVERIFY(!holder.letGo()); // it was ended, not told
    QVERIFY(othersMayLock("Data"));
}

void TestDataFiles::lockGivesUpAtItsDeadline_data()
{
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("stopped");
    QTest::newRow("no wait") << 0 << false;
    QTest::newRow("a short wait") << 50 << false;
    QTest::newRow("holder stopped") << 100 << true;
}

// A holder that keeps the lock past the wait: the command fails as a failed
// write of the message file does, and nothing is written.
void TestDataFiles::lockGivesUpAtItsDeadline()
{
    QFETCH(int, waitMs);
    QFETCH(bool, stopped);
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, "theirs\r\n"));
    LockHolder holder;
    if (stopped)
        QCOMPARE(::kill(holder.pid(), SIGSTOP), 0);
    const QStringList before = dataEntries();
    const QString error = errorOf([&] {
        const MessageFileLock lock(waitMs);
        // Never reached: what a command would write under the lock.
        TStrings items;
        items.assign({"mine"});
        SaveMessages(items);
    });
    if (stopped)
        QCOMPARE(::kill(holder.pid(), SIGCONT), 0);
    QCOMPARE(error, QStringLiteral("Cannot create file Data/sms.txt"));
    QCOMPARE(readBytes(kMessages), QByteArray("theirs\r\n"));
    QCOMPARE(dataEntries(), before);
    QVERIFY(holder.letGo());
    // Once the holder is gone, the lock is there to be had at once.
    const MessageFileLock lock(0);
    QVERIFY(lock.held());
}

// The deadline the program itself waits for another copy's lock: a holder
// that lets go after a few hundred milliseconds is waited for, one that
// keeps it fails the command within the deadline and a margin.
void TestDataFiles::theProgramsOwnDeadline()
{
    QVERIFY(makeData());
    {
        LockHolder holder;
        const pid_t releaser = ::fork();
        QVERIFY(releaser >= 0);
        if (releaser == 0) {
            const struct timespec pause = {0, 300 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
            ::kill(holder.pid(), SIGKILL);
            ::_exit(0);
        }
        {
            const MessageFileLock lock;
            QVERIFY(lock.held());
        }
        QCOMPARE(::waitpid(releaser, nullptr, 0), releaser);
    }
    LockHolder holder;
    QElapsedTimer waited;
    waited.start();
    const QString error = errorOf([] { const MessageFileLock lock; });
    const qint64 ms = waited.elapsed();
    QCOMPARE(error, QStringLiteral("Cannot create file Data/sms.txt"));
    QVERIFY2(ms >= kMessageFileLockWaitMs - 20, qPrintable(QString::number(ms)));
    QVERIFY2(ms <= kMessageFileLockWaitMs + 3000, qPrintable(QString::number(ms)));
    QVERIFY(kMessageFileLockWaitMs >= 1000); // longer than a stalled save's moment
    QVERIFY(holder.letGo());
}

namespace {

// Whether another process could lock the file at path now.
bool othersMayLockFile(const char *path)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(path, O_RDONLY);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In a Data of mode 0300 (searched and written, not read): the lock is
// held on the message file, and a save under it goes through. Empty when
// all is well.
QString lockInAnUnreadableFolder()
{
    if (!makeData() || !writeBytes(kMessages, "a\r\n") || ::chmod("Data", 0300) != 0)
        return "could not prepare Data";
    QString report;
    {
        const MessageFileLock lock(0);
        if (!lock.held())
            report = "no lock held";
        else if (othersMayLockFile("Data/sms.txt"))
            report = "the message file is not locked";
        TStrings items;
        items.assign({"a", "b"});
        SaveMessages(items);
    }
    if (report.isEmpty() && !othersMayLockFile("Data/sms.txt"))
        report = "the lock was kept";
    ::chmod("Data", 0700);
    if (report.isEmpty() && readBytes(kMessages) != "a\r\nb\r\n")
        report = "the save did not go through";
    // A holder of the file's lock is waited for, then the command fails.
    if (report.isEmpty()) {
        const int fd = ::open("Data/sms.txt", O_RDONLY);
        ::chmod("Data", 0300);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            report = "could not hold the lock";
        else if (errorOf([] { const MessageFileLock lock(50); }) != "Cannot create file Data/sms.txt")
            report = "a held file lock was not waited for";
        ::close(fd);
        ::chmod("Data", 0700);
    }
    return report;
}

} // namespace

void TestDataFiles::unreadableFolderIsLockedByItsFile()
{
    if (::geteuid() == 0)
        QSKIP("root reads every folder: the case as another user is unreadableFolderIsLockedByItsFileAsRoot");
    const QString report = lockInAnUnreadableFolder();
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

void TestDataFiles::unreadableFolderIsLockedByItsFileAsRoot()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to become another user");
    const struct passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("no user \"nobody\"");
    const QString report = runAs(*nobody, [] { return lockInAnUnreadableFolder(); });
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

void TestDataFiles::leftoversOfCutShortSavesGo_data()
{
    addTargetRows();
}

// A save that holds the lock removes the temporaries of its file that
// saves cut short left behind, and nothing else; one without the lock
// (another copy may be in the midst of its save) leaves them.
void TestDataFiles::leftoversOfCutShortSavesGo()
{
    QFETCH(Target, target);
    QVERIFY(makeData());
    const QString name = QFileInfo(pathOf(target)).fileName();
    const QString other = target == Target::Messages ? QStringLiteral("sms1.txt") : QStringLiteral("sms.txt");
    const QStringList kept{name + ".ABCDEF", name + ".1a2b3", name + ".1a2b3c4", name + ".zzzzzz",
                           name + "x.1a2b3c", other + ".1a2b3c"};
    for (const QString &entry : kept + QStringList{name + ".1a2b3c", name + ".00ff00"})
        QVERIFY(writeBytes("Data/" + entry, "cut"));
    QVERIFY(QDir().mkdir("Data/" + name + ".abcdef")); // no regular file
    QCOMPARE(makeSpecial("FIFO", "Data/" + name + ".fedcba"), QString());

    // The message file's save as such takes no lock: a command holds it.
    if (target == Target::Messages) {
        writeSomething(target);
        QCOMPARE(temporariesOf(name).size(), 4);
        const MessageFileLock lock;
        writeSomething(target);
    } else {
        writeSomething(target);
    }
    QCOMPARE(readBytes(pathOf(target)), somethingWritten(target));
    QStringList left = temporariesOf(name);
    left.sort();
    QCOMPARE(left, (QStringList{name + ".abcdef", name + ".fedcba"}));
    for (const QString &entry : kept)
        QCOMPARE(readBytes("Data/" + entry), QByteArray("cut"));
}

// A save killed after its new file got a name of its own and before the
// rename leaves that one file; the next save removes it, so there is never
// more than one, and the file is whole all along.
void TestDataFiles::killBetweenNamingAndRenameLeavesOne()
{
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, "old\r\n"));
    for (int kill = 1; kill <= 5; ++kill) {
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            const StoreFaults faults({}, {{StoreFaults::Call::Rename, [] { ::_exit(9); }}});
            const MessageFileLock lock;
            TStrings items;
            items.assign({"new"});
            SaveMessages(items);
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 9); // ended at the rename
        QCOMPARE(readBytes(kMessages), QByteArray("old\r\n"));
        QCOMPARE(temporariesOf("sms.txt").size(), 1);
    }
    {
        const MessageFileLock lock;
        TStrings items;
        items.assign({"new"});
        SaveMessages(items);
    }
    QCOMPARE(readBytes(kMessages), QByteArray("new\r\n"));
    QCOMPARE(dataEntries(), QStringList{"sms.txt"});
}

// A file system without hard links and without renames that replace
// nothing (FAT and exFAT through FUSE): the first run still makes its
// three files, whole, and saves still replace them; a file that is there
// is never replaced by a default.
void TestDataFiles::noHardLinksNorExclusiveRenames()
{
    using Call = datafiles::sys::Call;
    const StoreFaults fat({{Call::OpenUnnamed, EOPNOTSUPP}, {Call::Link, EPERM}, {Call::RenameExclusive, EINVAL}});
    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};
    EnsureDataFiles(messages, limit, text);
    QCOMPARE(dataEntries(), (QStringList{"sms.txt", "sms1.txt", "sms2.txt"}));
    QCOMPARE(readBytes(kMessages), QByteArray());
    QCOMPARE(readBytes(kLimit), QByteArray("32766"));
    QCOMPARE(readBytes(kButton), QByteArray("Bixel :) "));
    for (const auto &t : kTargets) {
        // The settings take the lock themselves; a message save is made under
        // the caller's.
        std::unique_ptr<MessageFileLock> lock;
        if (t.target == Target::Messages)
            lock = std::make_unique<MessageFileLock>();
        writeSomething(t.target);
        QCOMPARE(readBytes(pathOf(t.target)), somethingWritten(t.target));
    }
    QCOMPARE(dataEntries(), (QStringList{"sms.txt", "sms1.txt", "sms2.txt"}));

    // A default is never written over a file that came meanwhile.
    QVERIFY(QFile::remove(kButton));
    QVERIFY(writeBytes(kLimit, "160"));
    limit = 0;
    EnsureDataFiles(messages, limit, text);
    QCOMPARE(limit, 160);
    QCOMPARE(readBytes(kButton), QByteArray("Bixel :) "));
    QCOMPARE(errorOf([] {
                 const MessageFileLock lock;
                 datafiles::saveFile(datafiles::DataFile::Limit, "1", datafiles::SaveMode::CreateOnly);
             }),
             QStringLiteral("Cannot create file Data/sms1.txt"));
    QCOMPARE(readBytes(kLimit), QByteArray("160"));
    QCOMPARE(dataEntries(), (QStringList{"sms.txt", "sms1.txt", "sms2.txt"}));
}

// The same on a real FAT file system, as a desktop mounts a USB stick: the
// first run's three files, then saves of each, whole, and nothing beside them.
void TestDataFiles::firstRunAndSavesOnFat()
{
    const FatMount fat;
    if (!fat.mounted())
        QSKIP(qPrintable(fat.why()));
    struct Back {
        QString to;
        ~Back() { QDir::setCurrent(to); }
    } back{m_folder->path()};
    QVERIFY(QDir::setCurrent(fat.path()));

    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};
    QCOMPARE(errorOf([&] { EnsureDataFiles(messages, limit, text); }), QString());
    QCOMPARE(dataEntries(), (QStringList{"sms.txt", "sms1.txt", "sms2.txt"}));
    QCOMPARE(readBytes(kMessages), QByteArray());
    QCOMPARE(readBytes(kLimit), QByteArray("32766"));
    QCOMPARE(readBytes(kButton), QByteArray("Bixel :) "));

    for (const auto &t : kTargets) {
        std::unique_ptr<MessageFileLock> lock;
        if (t.target == Target::Messages)
            lock = std::make_unique<MessageFileLock>();
        QCOMPARE(errorOf([&] { writeSomething(t.target); }), QString());
        QCOMPARE(readBytes(pathOf(t.target)), somethingWritten(t.target));
    }
    QCOMPARE(dataEntries(), (QStringList{"sms.txt", "sms1.txt", "sms2.txt"}));

    // A second start finds what the first left.
    messages.clear();
    EnsureDataFiles(messages, limit, text);
    QCOMPARE(messages.toList(), (QStringList{"new", "items"}));
    QCOMPARE(limit, 160);
    QCOMPARE(buttonTextOf(text), QByteArray("new text"));
}

void TestDataFiles::foreignLinkFurtherOnIsNotFollowedAsRoot_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<bool>("folderLink"); // else the chain leads to the file
    for (const auto &t : kTargets) {
        QTest::addRow("%s: own link, then another user's", t.name) << t.target << false;
        QTest::addRow("%s: Data own link, then another user's", t.name) << t.target << true;
    }
}

// A chain of links is checked link by link: the user's own link that leads
// to another user's link, which leads to the user's file, is refused for
// reading and writing alike, and the file keeps its bytes.
void TestDataFiles::foreignLinkFurtherOnIsNotFollowedAsRoot()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to give a link to another user");
    const struct passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("no user \"nobody\"");
    QFETCH(Target, target);
    QFETCH(bool, folderLink);
    const QString path = pathOf(target);
    const QString name = QFileInfo(path).fileName();
    QVERIFY(QDir().mkpath("mine"));
    QVERIFY(QDir().mkpath("shared"));
    const QByteArray precious = "7\r\nprecious\r\n";
    QVERIFY(writeBytes("mine/" + name, precious));
    QString foreign;
    if (folderLink) {
        QVERIFY(QFile::link("shared/hop", "Data"));
        QVERIFY(QFile::link("../mine", "shared/hop"));
        foreign = "shared/hop";
    } else {
        QVERIFY(makeData());
        QVERIFY(QFile::link("../shared/" + name, path));
        QVERIFY(QFile::link("../mine/" + name, "shared/" + name));
        foreign = "shared/" + name;
    }
    QCOMPARE(::lchown(QFile::encodeName(foreign).constData(), nobody->pw_uid, nobody->pw_gid), 0);

    switch (target) {
    case Target::Messages: {
        TStrings items;
        QCOMPARE(errorOf([&] { LoadMessages(items); }), QStringLiteral("Cannot open file Data/sms.txt"));
        break;
    }
    case Target::Limit: {
        qint32 value = 0;
        QVERIFY(!ReadLimit(value));
        break;
    }
    case Target::Button: {
        ButtonText text = {};
        QVERIFY(!ReadButtonText(text));
        break;
    }
    }
    QCOMPARE(errorOf([&] { writeSomething(target); }), QStringLiteral("Cannot create file %1").arg(path));
    QCOMPARE(readBytes("mine/" + name), precious);
    QCOMPARE(entriesOf(QStringLiteral("mine")), QStringList{name});

    // The same chain with every link the user's own is followed.
    QCOMPARE(::lchown(QFile::encodeName(foreign).constData(), 0, 0), 0);
    writeSomething(target);
    QCOMPARE(readBytes("mine/" + name), somethingWritten(target));
}

POCITKO_GUILESS_MAIN_WITH_ROOT_CASES(TestDataFiles)
#include "tst_datafiles.moc"
