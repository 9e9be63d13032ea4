#include "store/datafolder.h"

#include "store/regularfile.h"
#include "store/syscalls.h"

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

void makeFolder()
{
    ::mkdir(kFolder, 0777); // it may be there, or impossible
}

int openFolder(FolderLinks links, bool *readable)
{
    // Every link on the way to the folder passes the owner rule
    // (store/regularfile.h), where only the user's own are followed.
    FileDescriptor held;
    Reached at{AT_FDCWD, QByteArray(kFolder)};
    int follow = 0;
    if (links == FolderLinks::OwnOnly) {
        if (!reachOwn(AT_FDCWD, QByteArray(kFolder), held, at))
            return -1;
        follow = O_NOFOLLOW; // what was reached is no link
    }
    int fd = sys::openat(at.folder, at.name.constData(), O_RDONLY | O_DIRECTORY | follow | O_CLOEXEC);
    if (readable)
        *readable = fd >= 0;
    if (fd < 0 && errno == EACCES)
        fd = sys::openat(at.folder, at.name.constData(), O_PATH | O_DIRECTORY | follow | O_CLOEXEC);
    return fd;
}

int openRegularForReading(DataFile file)
{
    const FileDescriptor folder(openFolder());
    if (!folder.isOpen())
        return -1;
    return openRegularForReading(folder.get(), fileName(file));
}

} // namespace datafiles
