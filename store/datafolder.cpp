#include "store/datafolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace datafiles {
namespace {

const char kFolder[] = "Data";

} // namespace

QByteArray fileName(DataFile file)
{
    switch (file) {
    case DataFile::Messages:
        return QByteArrayLiteral("sms.txt");
    case DataFile::Limit:
        return QByteArrayLiteral("sms1.txt");
    case DataFile::ButtonText:
        return QByteArrayLiteral("sms2.txt");
    }
    return QByteArray();
}

QString filePath(DataFile file)
{
    return QLatin1String(kFolder) + u'/' + QLatin1String(fileName(file));
}

QString messageFilePath()
{
    return filePath(DataFile::Messages);
}

QString limitFilePath()
{
    return filePath(DataFile::Limit);
}

QString buttonTextFilePath()
{
    return filePath(DataFile::ButtonText);
}

void makeFolder()
{
    ::mkdir(kFolder, 0777); // it may be there, or impossible
}

int openFolder(FolderLinks links, bool *readable)
{
    if (links == FolderLinks::OwnOnly) {
        struct stat st;
        if (::fstatat(AT_FDCWD, kFolder, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)
            && st.st_uid != ::geteuid()) {
            errno = EACCES;
            return -1;
        }
    }
    int fd = ::openat(AT_FDCWD, kFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable)
        *readable = fd >= 0;
    if (fd < 0 && errno == EACCES)
        fd = ::openat(AT_FDCWD, kFolder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

} // namespace datafiles
