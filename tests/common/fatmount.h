#pragma once

// A FAT32 file system in an image file, mounted through FUSE (fusefat) for
// the length of a case: a file system with neither hard links nor renames
// that replace nothing, as a USB stick's is when a desktop mounts it in user
// space. Mounting needs root (or a /dev/fuse the user may open) and the
// packages fusefat and dosfstools; where any is missing, why() says so and
// the case skips.
//
// fusefat runs in the foreground as a child of the test and dies with it
// (xtest::dieWithTest): a test that CTest kills at its timeout, or that
// crashes, leaves no daemon behind. Asked for auto_unmount, libfuse keeps a
// fusermount beside the daemon that takes the mount away once the daemon is
// gone. Where that one is killed too (CTest ends a timed-out test's whole
// tree of processes), the kernel keeps the mount without its daemon: a dead
// mount whose every access fails with "Transport endpoint is not
// connected", in the killed test's temporary folder, which nobody removes.
// It uses no CPU and holds nothing of another case: each FatMount makes its
// image and mount point in a new temporary folder of its own and never
// looks at an earlier one. `fusermount3 -u -z` (or `umount -l`) on the path
// in /proc/mounts clears such a mount by hand.

#include "diewithtest.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class FatMount
{
public:
    explicit FatMount(int megabytes = 64)
    {
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no folder for the image");
            return;
        }
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"),
                                                            {"/usr/sbin", "/sbin", "/usr/bin"});
        const QString fusefat = QStandardPaths::findExecutable(QStringLiteral("fusefat"));
        if (mkfs.isEmpty() || fusefat.isEmpty()) {
            m_why = QStringLiteral("needs mkfs.vfat (dosfstools) and fusefat");
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            m_why = QStringLiteral("/dev/fuse cannot be opened here");
            return;
        }
        const QString image = m_dir.filePath(QStringLiteral("fat.img"));
        m_path = m_dir.filePath(QStringLiteral("mnt"));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(megabytes) << 20) || !QDir().mkpath(m_path)) {
            m_why = QStringLiteral("cannot make the image");
            return;
        }
        file.close();
        QString said;
        if (!run(mkfs, {"-F", "32", "-n", "POCITKO", image}, &said)) {
            m_why = QStringLiteral("mkfs.vfat failed: %1").arg(said);
            return;
        }
        // In the foreground (-f), so that the daemon stays the test's child.
        m_daemon = start(fusefat, {"-f", "-o", "rw+,auto_unmount", image, m_path}, m_output.write);
        m_output.closeWrite();
        if (m_daemon < 0) {
            m_why = QStringLiteral("cannot start fusefat");
            return;
        }
        QElapsedTimer waited;
        waited.start();
        int status = 0;
        while (!isFuse() && waited.elapsed() < 10000) {
            if (reap(m_daemon, &status, 0)) {
                m_daemon = -1;
                m_why = QStringLiteral("fusefat could not mount the image: %1").arg(m_output.text());
                return;
            }
            QThread::msleep(20);
        }
        if (!isFuse()) {
            stop(m_daemon);
            m_daemon = -1;
            m_why = QStringLiteral("the FUSE file system did not come up");
            return;
        }
        m_mounted = true;
    }
    ~FatMount()
    {
        if (m_mounted) {
            const QString fusermount = QStandardPaths::findExecutable(QStringLiteral("fusermount3"));
            if (fusermount.isEmpty() || !run(fusermount, {"-u", "-z", m_path}))
                ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        }
        // Unmounted, the daemon ends by itself; it is given a little time for
        // that, then told, then killed.
        if (m_daemon > 0) {
            int status = 0;
            if (!reap(m_daemon, &status, 5000))
                stop(m_daemon);
        }
    }
    FatMount(const FatMount &) = delete;
    FatMount &operator=(const FatMount &) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const { return m_path; }
    // The FUSE daemon, a child of this process; -1 where none runs.
    pid_t daemonPid() const { return m_daemon; }

private:
    bool isFuse() const
    {
        struct statfs fs;
        constexpr long kFuseMagic = 0x65735546;
        return ::statfs(QFile::encodeName(m_path).constData(), &fs) == 0 && long(fs.f_type) == kFuseMagic;
    }

    // What a child says, on both its streams, in a pipe that the child
    // never waits on: once the pipe is full, the rest is dropped (fusefat
    // tells of every request on standard error, megabytes a minute). What
    // came first, the error of a program that failed, is read from it.
    struct Output {
        int read = -1;
        int write = -1;
        Output()
        {
            int fds[2];
            if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
                read = fds[0];
                write = fds[1];
            }
        }
        ~Output()
        {
            closeWrite();
            if (read >= 0)
                ::close(read);
        }
        Output(const Output &) = delete;
        Output &operator=(const Output &) = delete;
        void closeWrite()
        {
            if (write >= 0)
                ::close(write);
            write = -1;
        }
        QString text() const
        {
            QByteArray all;
            char buffer[4096];
            ssize_t n;
            while (read >= 0 && ((n = ::read(read, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
                if (n > 0)
                    all.append(buffer, n);
            return QString::fromLocal8Bit(all).trimmed();
        }
    };

    // Starts program as a child that dies with the test, both its streams
    // on output (thrown away where that is -1).
    static pid_t start(const QString &program, const QStringList &arguments, int output)
    {
        std::vector<std::string> words{QFile::encodeName(program).toStdString()};
        for (const QString &argument : arguments)
            words.push_back(QFile::encodeName(argument).toStdString());
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const pid_t test = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            xtest::dieWithTest(test);
            const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            const int out = output >= 0 ? output : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (in < 0 || out < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0
                || ::dup2(out, STDERR_FILENO) < 0)
                ::_exit(127);
            // Nothing else of the test's: a pipe end the test waits on stays
            // with the test.
            ::close_range(3, ~0U, 0);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }

    // Runs program to its end (stopped after 20 s); true where it exits 0.
    // What it said goes to said.
    static bool run(const QString &program, const QStringList &arguments, QString *said = nullptr)
    {
        Output output;
        const pid_t pid = start(program, arguments, output.write);
        output.closeWrite();
        if (pid < 0)
            return false;
        int status = 0;
        const bool ended = reap(pid, &status, 20000);
        if (!ended)
            stop(pid);
        if (said)
            *said = output.text();
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Waits up to ms milliseconds for the child to end and reaps it; false
    // while it still runs.
    static bool reap(pid_t pid, int *status, int ms)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const pid_t done = ::waitpid(pid, status, WNOHANG);
            if (done == pid)
                return true;
            if (done < 0 && errno != EINTR) {
                *status = -1; // not ours to reap: no exit status
                return true;
            }
            if (waited.elapsed() >= ms)
                return false;
            QThread::msleep(10);
        }
    }

    // Ends a child that did not end by itself: SIGTERM, a bounded wait,
    // then SIGKILL, and reaps it.
    static void stop(pid_t pid)
    {
        int status = 0;
        ::kill(pid, SIGTERM);
        if (reap(pid, &status, 3000))
            return;
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }

    QTemporaryDir m_dir;
    Output m_output; // the daemon's
    QString m_path;
    QString m_why;
    pid_t m_daemon = -1;
    bool m_mounted = false;
};
