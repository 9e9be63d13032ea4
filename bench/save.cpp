// save: the time of one "save and copy" in the main window with a long
// message list, beside the least a save that never leaves a cut file costs.
//
//   save [-r runs]
//
// Runs in a folder whose Data/ holds the messages to start with. The main
// window starts as in the program and is shown. Each run puts a new message
// of 100 characters in the field and times the command (Button5Click: the
// message is added to the list, Data/sms.txt is written again and the text
// goes to the clipboard). Then, as the floor, the least crash-safe replace
// of a file of that size: the bytes that Data/sms.txt now holds are written
// with write(2) to a new scratch file beside it, followed by fsync(2), a
// rename(2) over an old file of the same size and an fsync(2) of the folder.
// The two take turns going first, and each starts after a sync(2), with
// nothing left to write back.
//
// After both, three figures for reference and to show where the time of a
// save goes, each after a sync(2) as well:
//   write_ms    write(2), fsync(2) and close(2) of the same bytes to a new
//               file, not renamed: what any save that syncs costs at least
//   join_ms     the store joining the list's items into the file's bytes
//               (formats::joinMessages)
//   file_ms     the store's atomic write of those bytes over a file of the
//               same size beside Data/sms.txt
//               (datafiles::saveFile)
//   copy_ms     the message put on the clipboard alone, as the command's copy
//               does it (QClipboard::setText: Qt takes the selection and asks
//               the X server whether it has it, a round trip)
//
// Prints one line a run:
//   save_ms=... replace_ms=... write_ms=... join_ms=... file_ms=... copy_ms=... bytes=...
//   items=... saved=1 synced=1
// saved=1 when the file grew and the list has one item more; synced=1 when,
// during the save, fsync(2) or fdatasync(2) reached both the file that
// Data/sms.txt is afterwards and the folder Data. This program defines
// fsync and fdatasync itself, so that the store's calls (and Qt's) come
// here first: each notes the file it was given and makes the system call.

#include "eventwait.h"
#include "mainwindowstart.h"
#include "mainwindow/tform1.h"
#include "store/formats.h"
#include "store/regularfile.h"
#include "store/savefile.h"
#include "toolkit/tapplication.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

// The files (device, inode) that were synced while noting is on.
bool g_noting = false;
std::set<std::pair<dev_t, ino_t>> g_synced;

void note(int fd)
{
    struct stat st;
    if (g_noting && ::fstat(fd, &st) == 0)
        g_synced.emplace(st.st_dev, st.st_ino);
}

bool wasSynced(const char *path)
{
    struct stat st;
    return ::stat(path, &st) == 0 && g_synced.count({st.st_dev, st.st_ino}) > 0;
}

} // namespace

extern "C" int fsync(int fd)
{
    note(fd);
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    note(fd);
    return int(::syscall(SYS_fdatasync, fd));
}

namespace {

// open, write, fsync, close; milliseconds, or -1.
double writeAndSync(const char *path, const QByteArray &bytes)
{
    QElapsedTimer t;
    t.start();
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        p += n;
        left -= n;
    }
    if (::fsync(fd) != 0) {
        ::close(fd);
        return -1;
    }
    if (::close(fd) != 0)
        return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

// write(2) and fsync(2) of a new file, rename(2) over target, fsync(2) of
// the folder; milliseconds, or -1.
double atomicReplace(const char *folder, const char *temp, const char *target,
                     const QByteArray &bytes)
{
    QElapsedTimer t;
    t.start();
    if (writeAndSync(temp, bytes) < 0 || ::rename(temp, target) != 0)
        return -1;
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok ? double(t.nsecsElapsed()) / 1e6 : -1;
}

qint64 fileSize(const char *path)
{
    return QFile(QString::fromLocal8Bit(path)).size();
}

double elapsedMs(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

const char *const kMessageFile = "Data/sms.txt";
const char *const kScratch = "Data/floor.tmp";
const char *const kOld = "Data/floor.old";
const char *const kApart = "Data/apart.txt";

struct Run
{
    double saveMs = -1;
    double replaceMs = -1;
    double writeMs = -1;
    double joinMs = -1;
    double fileMs = -1;
    double copyMs = -1;
    bool saved = false;
    bool synced = false;
};

bool parseRuns(int argc, char *argv[], int &runs)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            return false;
    }
    return runs > 0;
}

// A new message of 100 characters in the field, different in every run.
void typeMessage(int run)
{
    const QString base = QStringLiteral("Ahoj, prídeš zajtra o štvrtej? Kúp cestou chlieb, mlieko a maslo. "
                                        "Žiadne ospravedlnenia :) Bixel Bixel Bixel ");
    Form1->Edit1->setText((QStringLiteral("beh %1 ").arg(run, 3, 10, QLatin1Char('0')) + base).left(100));
    processFor(20);
}

// The command itself, from a synced disk.
void timeSave(Run &run)
{
    const qint64 sizeBefore = fileSize(kMessageFile);
    const int itemsBefore = Form1->ListBox1->Items->count();
    ::sync();
    g_synced.clear();
    QElapsedTimer t;
    t.start();
    g_noting = true;
    try {
        Form1->Button5Click(nullptr);
    } catch (const Exception &e) {
        std::fprintf(stderr, "save: %s\n", qPrintable(e.message()));
    }
    g_noting = false;
    run.saveMs = elapsedMs(t);
    run.saved = fileSize(kMessageFile) > sizeBefore && Form1->ListBox1->Items->count() == itemsBefore + 1;
    run.synced = wasSynced(kMessageFile) && wasSynced("Data");
    // The window catches up outside the timing.
    processFor(50);
}

QByteArray messageFileBytes()
{
    QFile f(QString::fromLatin1(kMessageFile));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The floor: the least crash-safe replace of the message file's bytes, over
// an old file of the same size put in place beforehand.
void timeReplace(Run &run)
{
    const QByteArray bytes = messageFileBytes();
    ::unlink(kScratch);
    if (bytes.isEmpty() || writeAndSync(kOld, bytes) < 0)
        return;
    ::sync();
    run.replaceMs = atomicReplace("Data", kScratch, kOld, bytes);
    ::unlink(kOld);
    ::unlink(kScratch);
}

// For reference: the same bytes written and synced, nothing renamed.
void timeWrite(Run &run, const QByteArray &bytes)
{
    ::unlink(kScratch);
    ::sync();
    run.writeMs = writeAndSync(kScratch, bytes);
    ::unlink(kScratch);
}

// Where the time of a save goes: the join, and the store's write of its
// bytes. The write goes over a file of its own: one over Data/sms.txt
// behind the window's back would look like another copy's save to it, and
// the next save would load the list again first.
void timeApart(Run &run, QByteArray &bytes)
{
    ::sync();
    QElapsedTimer t;
    t.start();
    bytes = formats::joinMessages(*Form1->ListBox1->Items);
    run.joinMs = elapsedMs(t);

    if (writeAndSync(kApart, bytes) >= 0) {
        ::sync();
        t.start();
        try {
            const datafiles::FileDescriptor folder(datafiles::openFolder());
            datafiles::saveFile(folder.get(), QByteArrayLiteral("apart.txt"), QString::fromLatin1(kApart), bytes);
            run.fileMs = elapsedMs(t);
        } catch (const Exception &e) {
            std::fprintf(stderr, "save: %s\n", qPrintable(e.message()));
        }
    }
    ::unlink(kApart);
}

// For reference: the copy alone, of the message just saved.
void timeCopy(Run &run)
{
    const QString text = Form1->Edit1->text();
    ::sync();
    QElapsedTimer t;
    t.start();
    QGuiApplication::clipboard()->setText(text);
    run.copyMs = elapsedMs(t);
    processFor(20);
}

void report(const Run &run)
{
    std::printf("save_ms=%.3f replace_ms=%.3f write_ms=%.3f join_ms=%.3f file_ms=%.3f copy_ms=%.3f "
                "bytes=%lld items=%d saved=%d synced=%d\n",
                run.saveMs, run.replaceMs, run.writeMs, run.joinMs, run.fileMs, run.copyMs,
                (long long)fileSize(kMessageFile), Form1->ListBox1->Items->count(), run.saved ? 1 : 0,
                run.synced ? 1 : 0);
}

} // namespace

int main(int argc, char *argv[])
{
    int runs = 15;
    if (!parseRuns(argc, argv, runs)) {
        std::fprintf(stderr, "usage: save [-r runs]\n");
        return 64;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::fprintf(stderr, "save: timing Button5Click(nullptr)\n");

    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    TApplication application(qtArgc, qtArgv);
    if (!createMainWindow("save"))
        return 1;
    Form1->show();
    Form1->activateWindow();
    processFor(300);

    int failures = 0;
    for (int r = 0; r < runs; ++r) {
        Run run;
        typeMessage(r);
        // The save and its floor take turns going first.
        if (r % 2 == 0)
            timeSave(run), timeReplace(run);
        else
            timeReplace(run), timeSave(run);
        if (!run.saved)
            ++failures;
        QByteArray bytes;
        timeApart(run, bytes);
        timeWrite(run, bytes);
        timeCopy(run);
        report(run);
    }
    return failures == runs ? 2 : 0;
}
