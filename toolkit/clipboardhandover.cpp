#include "toolkit/clipboardhandover.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#ifdef TOOLKIT_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts the keeper detached (its own session, adopted by init), with text
// on its standard input.
void startKeeper(const QByteArray &path, const QByteArray &text)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here to exec.
        ::setsid();
        if (::fork() != 0)
            ::_exit(0);
        ::dup2(fds[0], STDIN_FILENO);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        if (::chdir("/") != 0) {
            // Not fatal: the keeper touches no file.
        }
        char *const argv[] = {const_cast<char *>(path.constData()), nullptr};
        ::execv(path.constData(), argv);
        ::_exit(127);
    }
    ::close(fds[0]);
    const char *p = text.constData();
    qsizetype left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fds[1], p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        left -= n;
    }
    ::close(fds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

bool clipboardManagerRuns()
{
#ifdef TOOLKIT_HAVE_XCB
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t *c = x11->connection();
    static const char name[] = "CLIPBOARD_MANAGER";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool runs = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return runs;
#else
    return false;
#endif
}

QString findKeeper(const QString &folder, const QStringList &paths)
{
    for (const QString &path : paths) {
        const QFileInfo keeper(folder + u'/' + path);
        if (keeper.isFile() && keeper.isExecutable())
            return keeper.absoluteFilePath();
    }
    return {};
}

void handOverClipboard(const QStringList &keeperPaths)
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard())
        return;
    const QString text = clipboard->text(QClipboard::Clipboard);
    if (text.isEmpty() || clipboardManagerRuns())
        return;
    const QString keeper = findKeeper(QCoreApplication::applicationDirPath(), keeperPaths);
    if (keeper.isEmpty())
        return;
    startKeeper(QFile::encodeName(keeper), text.toUtf8());
}
