#pragma once

// A FAT32 file system in an image file, mounted through FUSE (fusefat) for
// the length of a case: a file system with neither hard links nor renames
// that replace nothing, as a USB stick's is when a desktop mounts it in user
// space. Mounting needs root (or a /dev/fuse the user may open) and the
// packages fusefat and dosfstools; where any is missing, why() says so and
// the case skips.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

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
        if (QProcess::execute(mkfs, {"-F", "32", "-n", "POCITKO", image}) != 0) {
            m_why = QStringLiteral("mkfs.vfat failed");
            return;
        }
        // fusefat goes to the background once the file system is up; it
        // speaks on standard output about the volume.
        QProcess mount;
        mount.setStandardOutputFile(QProcess::nullDevice());
        mount.start(fusefat, {"-o", "rw+", image, m_path});
        if (!mount.waitForFinished(20000) || mount.exitCode() != 0) {
            m_why = QStringLiteral("fusefat could not mount the image: %1").arg(QString::fromLocal8Bit(mount.readAllStandardError()));
            return;
        }
        QElapsedTimer waited;
        waited.start();
        while (!isFuse() && waited.elapsed() < 10000)
            QThread::msleep(20);
        if (!isFuse()) {
            m_why = QStringLiteral("the FUSE file system did not come up");
            return;
        }
        m_mounted = true;
    }
    ~FatMount()
    {
        if (!m_mounted)
            return;
        const QString fusermount = QStandardPaths::findExecutable(QStringLiteral("fusermount3"));
        if (fusermount.isEmpty() || QProcess::execute(fusermount, {"-u", "-z", m_path}) != 0)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    FatMount(const FatMount &) = delete;
    FatMount &operator=(const FatMount &) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const { return m_path; }

private:
    bool isFuse() const
    {
        struct statfs fs;
        constexpr long kFuseMagic = 0x65735546;
        return ::statfs(QFile::encodeName(m_path).constData(), &fs) == 0 && long(fs.f_type) == kFuseMagic;
    }

    QTemporaryDir m_dir;
    QString m_path;
    QString m_why;
    bool m_mounted = false;
};
