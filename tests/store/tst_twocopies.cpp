// Two copies in one folder: the change another copy made is seen, the lock
// is held, waited for and given up at its deadline, and what a cut-short
// save left goes; the same on a file system without hard links, whose FAT
// mount ends with a test that is killed.

#include "storecases.h"
#include "../common/diewithtest.h"

class TestTwoCopies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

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
    void fatMountEndsWithAKilledTest();

private:
    std::unique_ptr<ScratchFolder> m_folder;
};

void TestTwoCopies::init()
{
    m_folder = enterScratchFolder();
    QVERIFY(m_folder->entered());
}

void TestTwoCopies::cleanup()
{
    leaveScratchFolder(m_folder);
}

// --- Two copies in one folder -----------------------------------------------------

// What this copy last read or wrote is what it compares the file with; a
// new file in its place or a change in place shows, a new mode does not.
void TestTwoCopies::changeOfTheMessageFileIsSeen()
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

void TestTwoCopies::lockIsHeldOnTheDataFolder()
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
void TestTwoCopies::namedTemporaryWithoutProcAsRoot()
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

namespace {

// A second process that kills the process pid after ms milliseconds, as a
// holder of the lock that lets go while this one waits; its pid, or -1.
pid_t killAfter(pid_t pid, long ms)
{
    const pid_t killer = ::fork();
    if (killer == 0) {
        const struct timespec pause = {ms / 1000, (ms % 1000) * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
        ::kill(pid, SIGKILL);
        ::_exit(0);
    }
    return killer;
}

} // namespace

// A holder that lets go within the wait: the lock is had then, and held.
void TestTwoCopies::lockWaitsForAHolderThatLetsGo()
{
    QVERIFY(makeData());
    LockHolder holder;
    QVERIFY(!othersMayLock("Data"));
    // Lets go from a second process while this one waits.
    const pid_t releaser = killAfter(holder.pid(), 200);
    QVERIFY(releaser >= 0);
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

void TestTwoCopies::lockGivesUpAtItsDeadline_data()
{
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("stopped");
    QTest::newRow("no wait") << 0 << false;
    QTest::newRow("a short wait") << 50 << false;
    QTest::newRow("holder stopped") << 100 << true;
}

// A holder that keeps the lock past the wait: the command fails as a failed
// write of the message file does, and nothing is written.
void TestTwoCopies::lockGivesUpAtItsDeadline()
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
void TestTwoCopies::theProgramsOwnDeadline()
{
    QVERIFY(makeData());
    {
        LockHolder holder;
        const pid_t releaser = killAfter(holder.pid(), 300);
        QVERIFY(releaser >= 0);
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

void TestTwoCopies::unreadableFolderIsLockedByItsFile()
{
    if (::geteuid() == 0)
        QSKIP("root reads every folder: the case as another user is unreadableFolderIsLockedByItsFileAsRoot");
    const QString report = lockInAnUnreadableFolder();
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

void TestTwoCopies::unreadableFolderIsLockedByItsFileAsRoot()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to become another user");
    const struct passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("no user \"nobody\"");
    const QString report = runAs(*nobody, [] { return lockInAnUnreadableFolder(); });
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

void TestTwoCopies::leftoversOfCutShortSavesGo_data()
{
    addTargetRows();
}

// A save that holds the lock removes the temporaries of its file that
// saves cut short left behind, and nothing else; one without the lock
// (another copy may be in the midst of its save) leaves them.
void TestTwoCopies::leftoversOfCutShortSavesGo()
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
void TestTwoCopies::killBetweenNamingAndRenameLeavesOne()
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

namespace {
// A first run's three files, each then written once; nothing else in Data.
void firstRunThenAWriteOfEach()
{
    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};
    QCOMPARE(errorOf([&] { EnsureDataFiles(messages, limit, text); }), QString());
    QCOMPARE(dataEntries(), (QStringList{"sms.txt", "sms1.txt", "sms2.txt"}));
    QCOMPARE(readBytes(kMessages), QByteArray());
    QCOMPARE(readBytes(kLimit), QByteArray("32766"));
    QCOMPARE(readBytes(kButton), QByteArray("Bixel :) "));
    for (const auto &t : kTargets) {
        // The settings take the lock themselves; a message save is made
        // under the caller's.
        std::unique_ptr<MessageFileLock> lock;
        if (t.target == Target::Messages)
            lock = std::make_unique<MessageFileLock>();
        QCOMPARE(errorOf([&] { writeSomething(t.target); }), QString());
        QCOMPARE(readBytes(pathOf(t.target)), somethingWritten(t.target));
    }
    QCOMPARE(dataEntries(), (QStringList{"sms.txt", "sms1.txt", "sms2.txt"}));
}
} // namespace

// A file system without hard links and without renames that replace
// nothing (FAT and exFAT through FUSE): the first run still makes its
// three files, whole, and saves still replace them; a file that is there
// is never replaced by a default.
void TestTwoCopies::noHardLinksNorExclusiveRenames()
{
    using Call = datafiles::sys::Call;
    const StoreFaults fat({{Call::OpenUnnamed, EOPNOTSUPP}, {Call::Link, EPERM}, {Call::RenameExclusive, EINVAL}});
    firstRunThenAWriteOfEach();
    if (QTest::currentTestFailed())
        return;
    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};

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
void TestTwoCopies::firstRunAndSavesOnFat()
{
    const FatMount fat;
    if (!fat.mounted())
        QSKIP(qPrintable(fat.why()));
    struct Back {
        QString to;
        ~Back() { QDir::setCurrent(to); }
    } back{m_folder->path()};
    QVERIFY(QDir::setCurrent(fat.path()));

    firstRunThenAWriteOfEach();
    if (QTest::currentTestFailed())
        return;
    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};

    // A second start finds what the first left.
    messages.clear();
    EnsureDataFiles(messages, limit, text);
    QCOMPARE(messages.toList(), (QStringList{"new", "items"}));
    QCOMPARE(limit, 160);
    QCOMPARE(buttonTextOf(text), QByteArray("new text"));
}

namespace {
// Whether the process runs: neither gone nor ended and waiting to be reaped.
bool runs(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')');
    return name >= 0 && line.size() > name + 2 && line.at(name + 2) != 'Z' && line.at(name + 2) != 'X';
}

QString commandOf(pid_t pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
}

bool isMountPoint(const QString &path)
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    const QByteArray where = QFile::encodeName(path);
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 1 && fields.at(1) == where)
            return true;
    }
    return false;
}
} // namespace

// The FAT mount of the case above ends with the test that made it: a test
// killed while its mount is up (at CTest's timeout, say) leaves neither the
// FUSE daemon running nor its file system mounted. A forked child stands for
// that test; it says which daemon serves which mount, then is killed.
void TestTwoCopies::fatMountEndsWithAKilledTest()
{
    int fds[2];
    QCOMPARE(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t parent = ::getpid();
    const pid_t test = ::fork();
    QVERIFY(test >= 0);
    if (test == 0) {
        xtest::dieWithTest(parent);
        ::close(fds[0]);
        // Never destroyed once up: the killed test runs no destructor.
        const FatMount *fat = new FatMount;
        QByteArray report;
        if (fat->mounted()) {
            report = QByteArray::number(fat->daemonPid()) + ' ' + QFile::encodeName(fat->path());
        } else {
            report = "skip " + fat->why().toUtf8();
            delete fat; // its folder goes
        }
        writeAll(fds[1], report);
        ::close(fds[1]);
        for (;;)
            ::pause();
    }
    ::close(fds[1]);
    const QByteArray report = readAllAndClose(fds[0]);
    const bool daemonRan = !report.startsWith("skip ") && runs(report.left(report.indexOf(' ')).toInt());
    ::kill(test, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(test, &status, 0), test);
    if (report.startsWith("skip "))
        QSKIP(report.mid(5).constData());
    const qsizetype space = report.indexOf(' ');
    bool ok = false;
    const pid_t daemon = pid_t(report.left(space).toInt(&ok));
    const QString path = QFile::decodeName(report.mid(space + 1));
    QVERIFY2(ok && daemon > 0 && space > 0, report.constData());
    // Whatever the outcome, nothing is left behind: the daemon, the mount
    // and the killed test's temporary folder go.
    struct Tidy {
        pid_t daemon;
        QString path;
        ~Tidy()
        {
            if (runs(daemon))
                ::kill(daemon, SIGKILL);
            if (isMountPoint(path))
                ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
            QDir(QFileInfo(path).path()).removeRecursively();
        }
    } tidy{daemon, path};
    QVERIFY(daemonRan);
    QCOMPARE(commandOf(daemon), QStringLiteral("fusefat"));

    QElapsedTimer waited;
    waited.start();
    while ((runs(daemon) || isMountPoint(path)) && waited.elapsed() < 10000)
        QThread::msleep(20);
    QVERIFY2(!runs(daemon), "the FUSE daemon outlived its test");
    QVERIFY2(!isMountPoint(path), "the mount outlived its test");
}

POCITKO_GUILESS_MAIN_WITH_ROOT_CASES(TestTwoCopies)
#include "tst_twocopies.moc"
