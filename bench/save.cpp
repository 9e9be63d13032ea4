// save: the time of one "save and copy" in the main window with a long
// message list, beside writing the same bytes to a file and syncing it.
//
//   save [-r runs]
//
// Runs in a folder whose Data/ holds the messages to start with. The main
// window starts as in the program and is shown. Each run puts a new message
// of 100 characters in the field and times the command (Button5Click: the
// message is added to the list, Data/sms.txt is written again and the text
// goes to the clipboard). Then, as the floor, the bytes that Data/sms.txt
// now holds are written with write(2) to a new scratch file beside it,
// followed by fsync(2) and close(2). The two take turns going first, and
// each starts after a sync(2), with nothing left to write back.
//
// After both, three figures that show where the time of a save goes, each
// after a sync(2) as well:
//   join_ms     the store joining the list's items into the file's bytes
//               (formats::joinMessages)
//   file_ms     the store's atomic write of those bytes over a file of the
//               same size beside Data/sms.txt
//               (datafiles::saveFile)
//   replace_ms  the least an atomic replace costs: write(2) and fsync(2) of a
//               new file, rename(2) over an old file of the same size and an
//               fsync(2) of the folder
//
// Prints one line a run:
//   save_ms=... floor_ms=... join_ms=... file_ms=... replace_ms=... bytes=...
//   items=... saved=1
// saved=1 when the file grew and the list has one item more.

#include "mainwindowstart.h"
#include "mainwindow/tform1.h"
#include "store/formats.h"
#include "store/regularfile.h"
#include "store/savefile.h"
#include "toolkit/tapplication.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

void processFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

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

} // namespace

int main(int argc, char *argv[])
{
    int runs = 15;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: save [-r runs]\n");
            return 64;
        }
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

    const char *file = "Data/sms.txt";
    const char *scratch = "Data/floor.tmp";
    const char *old = "Data/floor.old";
    const char *apart = "Data/apart.txt";
    const QString base = QStringLiteral("Ahoj, prídeš zajtra o štvrtej? Kúp cestou chlieb, mlieko a maslo. "
                                        "Žiadne ospravedlnenia :) Bixel Bixel Bixel ");
    int failures = 0;
    for (int r = 0; r < runs; ++r) {
        const QString message = (QStringLiteral("beh %1 ").arg(r, 3, 10, QLatin1Char('0')) + base).left(100);
        Form1->Edit1->setText(message);
        processFor(20);

        double saveMs = -1, floorMs = -1;
        bool saved = false;
        auto timeSave = [&] {
            const qint64 sizeBefore = fileSize(file);
            const int itemsBefore = Form1->ListBox1->Items->count();
            ::sync();
            QElapsedTimer t;
            t.start();
            try {
                Form1->Button5Click(nullptr);
            } catch (const Exception &e) {
                std::fprintf(stderr, "save: %s\n", qPrintable(e.message()));
            }
            saveMs = double(t.nsecsElapsed()) / 1e6;
            saved = fileSize(file) > sizeBefore && Form1->ListBox1->Items->count() == itemsBefore + 1;
            // The window catches up outside the timing.
            processFor(50);
        };
        auto timeFloor = [&] {
            QFile f(QString::fromLatin1(file));
            if (!f.open(QIODevice::ReadOnly))
                return;
            const QByteArray bytes = f.readAll();
            ::unlink(scratch);
            ::sync();
            floorMs = writeAndSync(scratch, bytes);
            ::unlink(scratch);
        };
        if (r % 2 == 0)
            timeSave(), timeFloor();
        else
            timeFloor(), timeSave();
        if (!saved)
            ++failures;

        // Where the time goes.
        double joinMs = -1, fileMs = -1, replaceMs = -1;
        {
            ::sync();
            QElapsedTimer t;
            t.start();
            const QByteArray bytes = formats::joinMessages(*Form1->ListBox1->Items);
            joinMs = double(t.nsecsElapsed()) / 1e6;

            // Over a file of its own: a write over Data/sms.txt behind the
            // window's back would look like another copy's save to it, and
            // the next save would load the list again first.
            if (writeAndSync(apart, bytes) >= 0) {
                ::sync();
                t.start();
                try {
                    const datafiles::FileDescriptor folder(datafiles::openFolder());
                    datafiles::saveFile(folder.get(), QByteArrayLiteral("apart.txt"), QString::fromLatin1(apart), bytes);
                    fileMs = double(t.nsecsElapsed()) / 1e6;
                } catch (const Exception &e) {
                    std::fprintf(stderr, "save: %s\n", qPrintable(e.message()));
                }
            }
            ::unlink(apart);

            // An old file of the same size to replace, in place beforehand.
            if (writeAndSync(old, bytes) >= 0) {
                ::sync();
                replaceMs = atomicReplace("Data", scratch, old, bytes);
            }
            ::unlink(old);
            ::unlink(scratch);
        }

        std::printf("save_ms=%.3f floor_ms=%.3f join_ms=%.3f file_ms=%.3f replace_ms=%.3f "
                    "bytes=%lld items=%d saved=%d\n",
                    saveMs, floorMs, joinMs, fileMs, replaceMs, (long long)fileSize(file),
                    Form1->ListBox1->Items->count(), saved ? 1 : 0);
    }
    return failures == runs ? 2 : 0;
}
