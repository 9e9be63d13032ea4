#include "toolkit/clipboardhandover.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#ifdef TOOLKIT_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <algorithm>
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

// How long Qt itself waits at exit for a clipboard manager to take the
// clipboard; the whole hand-over keeps within it.
constexpr int kHandOverMs = 5000;
// Of that, the part left for the keeper to take the clipboard after a
// manager that did not.
constexpr int kKeeperMs = 500;

// Runs the event loop until done() holds or the deadline passes; the
// program keeps answering requests for the clipboard meanwhile.
template <class Done>
bool runEventsUntil(const QDeadlineTimer &deadline, Done done)
{
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(std::min<qint64>(deadline.remainingTime(), 20), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

#ifdef TOOLKIT_HAVE_XCB
xcb_atom_t internAtom(xcb_connection_t *c, const char *name, bool onlyIfExists)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, onlyIfExists, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Asks the clipboard manager to take the clipboard over (SAVE_TARGETS), as
// Qt does at exit, and waits for its answer until the deadline. True when
// it took the text; false when it refused or did not answer in time. The
// answer comes to a window of a connection of this function's own, so
// that Qt's connection goes on serving the manager's requests.
bool managerTakesClipboard(const QDeadlineTimer &deadline)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_atom_t manager = internAtom(c, "CLIPBOARD_MANAGER", false);
    const xcb_atom_t saveTargets = internAtom(c, "SAVE_TARGETS", false);
    const xcb_atom_t property = internAtom(c, "_POCITKO_SAVE_TARGETS", false);
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_convert_selection(c, window, manager, saveTargets, property, XCB_CURRENT_TIME);
    xcb_flush(c);

    bool answered = false;
    bool taken = false;
    auto readEvents = [&] {
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(e);
                if (notify->requestor == window && notify->selection == manager) {
                    answered = true;
                    taken = notify->property != XCB_ATOM_NONE;
                }
            }
            std::free(e);
        }
    };
    QSocketNotifier notifier(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, readEvents);
    runEventsUntil(deadline, [&] {
        readEvents();
        return answered || xcb_connection_has_error(c);
    });
    xcb_disconnect(c);
    return taken;
}
#endif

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
    if (text.isEmpty())
        return;
    const QDeadlineTimer deadline(kHandOverMs);
    const bool managerRuns = clipboardManagerRuns();
#ifdef TOOLKIT_HAVE_XCB
    if (managerRuns && managerTakesClipboard(QDeadlineTimer(kHandOverMs - kKeeperMs)))
        return;
#endif
    const QString keeper = findKeeper(QCoreApplication::applicationDirPath(), keeperPaths);
    if (keeper.isEmpty())
        return;
    startKeeper(QFile::encodeName(keeper), text.toUtf8());
    if (managerRuns) {
        // Qt asks the manager once more at exit for whatever the program
        // still owns, and waits as long again for an answer that this
        // manager does not give: the keeper takes the clipboard first, and
        // the selection, which no keeper serves, ends here.
        runEventsUntil(deadline, [clipboard] { return !clipboard->ownsClipboard(); });
        if (clipboard->ownsSelection())
            clipboard->clear(QClipboard::Selection);
    }
}
