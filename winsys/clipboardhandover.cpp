#include "winsys/clipboardhandover.h"

#include "winsys/keeperinput.h"
#include "winsys/xatoms.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts the keeper detached (its own session, adopted by init), with its
// input (winsys/keeperinput.h) on its standard input.
void startKeeper(const QByteArray &path, const QByteArray &input)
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
    const char *p = input.constData();
    qsizetype left = input.size();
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
// Of that, the part left at the very end for Qt to hear that the clipboard
// has another owner, which this process's own event loop answers.
constexpr int kQtHearsMs = 250;
// Before it, the part left for the keeper to take the clipboard.
constexpr int kKeeperMs = 500;
// How long a manager that said yes may take to claim the clipboard once the
// program has let it go.
constexpr int kManagerClaimMs = 500;
// How long the program itself may take to say with what time it took the
// clipboard, which this process's own event loop answers too.
constexpr int kOwnAnswerMs = 500;

// Runs the event loop until done() holds or the deadline passes; the
// program keeps answering requests for the clipboard meanwhile.
template <class Done>
bool runEventsUntil(const QDeadlineTimer &deadline, Done done)
{
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(std::min<qint64>(deadline.remainingTime(), 5), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The hand-over's own X connection, beside Qt's: the answers to its
// requests come to a window of its own, while Qt's connection goes on
// serving the clipboard to whoever asks for it (the manager, and this
// connection itself).
class HandOverConnection
{
public:
    HandOverConnection(xcb_connection_t *program, const QByteArray &answerProperty)
        : m_program(program), m_c(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_c))
            return;
        const char *const answerName = answerProperty.isEmpty() ? "SAVE_TARGETS" : answerProperty.constData();
        xatoms::intern(m_c, {"CLIPBOARD", "CLIPBOARD_MANAGER", "SAVE_TARGETS", "TIMESTAMP", answerName},
                    {&clipboard, &manager, &saveTargets, &timestamp, &answer});
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(m_c);
    }
    ~HandOverConnection() { xcb_disconnect(m_c); }
    HandOverConnection(const HandOverConnection &) = delete;
    HandOverConnection &operator=(const HandOverConnection &) = delete;

    bool ok() const { return xcb_connection_has_error(m_c) == 0 && clipboard != XCB_ATOM_NONE; }

    // The owner of the selection as the X server names it now.
    xcb_window_t owner(xcb_atom_t selection) const
    {
        xcb_get_selection_owner_reply_t *reply =
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, selection), nullptr);
        const xcb_window_t window = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        return window;
    }

    // True for a window of the program's own connection: the X server gives
    // the resources of each connection identifiers from a base of its own.
    bool isProgramsOwn(xcb_window_t window) const
    {
        const xcb_setup_t *setup = xcb_get_setup(m_program);
        return window != XCB_WINDOW_NONE && (window & ~setup->resource_id_mask) == setup->resource_id_base;
    }
    // Someone other than the program owns the clipboard.
    bool takenByAnother(xcb_window_t window) const { return window != XCB_WINDOW_NONE && !isProgramsOwn(window); }

    // Asks the owner of the selection to convert it to the target into the
    // property, and waits for the answer until the deadline: the property
    // the owner named, XCB_ATOM_NONE for a refusal, nothing for no answer.
    std::optional<xcb_atom_t> convert(xcb_atom_t selection, xcb_atom_t target, xcb_atom_t property,
                                      const QDeadlineTimer &deadline)
    {
        xcb_delete_property(m_c, m_window, property);
        xcb_convert_selection(m_c, m_window, selection, target, property, XCB_CURRENT_TIME);
        xcb_flush(m_c);
        std::optional<xcb_atom_t> answer;
        runEventsUntil(deadline, [&] {
            while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
                if ((e->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                    const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(e);
                    if (notify->requestor == m_window && notify->selection == selection && notify->target == target)
                        answer = notify->property;
                }
                std::free(e);
            }
            return answer.has_value() || xcb_connection_has_error(m_c);
        });
        return answer;
    }

    // The time with which the clipboard's owner took it (ICCCM's TIMESTAMP);
    // nothing where the owner does not tell.
    std::optional<xcb_timestamp_t> ownersTime(const QDeadlineTimer &deadline)
    {
        const std::optional<xcb_atom_t> property = convert(clipboard, timestamp, timestamp, deadline);
        if (!property || *property == XCB_ATOM_NONE)
            return std::nullopt;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 1, m_window, *property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
        std::optional<xcb_timestamp_t> time;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
            xcb_timestamp_t value;
            std::memcpy(&value, xcb_get_property_value(reply), sizeof value);
            if (value != XCB_CURRENT_TIME)
                time = value;
        }
        std::free(reply);
        return time;
    }

    // Lets the clipboard go with the time the program took it with: the X
    // server refuses where anyone took it since.
    void letGo(xcb_timestamp_t time)
    {
        xcb_set_selection_owner(m_c, XCB_WINDOW_NONE, clipboard, time);
        xcb_flush(m_c);
    }

    // Waits until the X server names an owner of the clipboard other than
    // the program, or the deadline passes; that owner, or none.
    xcb_window_t waitForAnotherOwner(const QDeadlineTimer &deadline) const
    {
        xcb_window_t window = XCB_WINDOW_NONE;
        runEventsUntil(deadline, [&] { return takenByAnother(window = owner(clipboard)); });
        return takenByAnother(window) ? window : xcb_window_t(XCB_WINDOW_NONE);
    }

    // Tells the program's own window, which owned the clipboard, that it
    // lost it later than it took it. Qt ignores a loss at the very time it
    // took the clipboard with, which is the keeper's time; told of a later
    // one, it asks the X server for the new owner and, where there is one,
    // forgets its own text without a request of its own (so it asks no
    // manager at exit, and clears nobody's clipboard).
    void tellLost(xcb_window_t window, xcb_timestamp_t since)
    {
        char event[32] = {};
        xcb_selection_clear_event_t clear = {};
        clear.response_type = XCB_SELECTION_CLEAR;
        clear.time = since + 1;
        clear.owner = window;
        clear.selection = clipboard;
        std::memcpy(event, &clear, sizeof clear);
        xcb_send_event(m_c, 0, window, XCB_EVENT_MASK_NO_EVENT, event);
        xcb_flush(m_c);
    }

    xcb_atom_t clipboard = XCB_ATOM_NONE;
    xcb_atom_t manager = XCB_ATOM_NONE;
    xcb_atom_t saveTargets = XCB_ATOM_NONE;
    xcb_atom_t timestamp = XCB_ATOM_NONE;
    xcb_atom_t answer = XCB_ATOM_NONE;

private:
    xcb_connection_t *m_program;
    xcb_connection_t *m_c;
    xcb_window_t m_window = XCB_WINDOW_NONE;
};

// The hand-over itself, once the program holds a text on the clipboard.
void handOver(xcb_connection_t *program, const ClipboardHandOver &names, const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QDeadlineTimer deadline(kHandOverMs);
    HandOverConnection x(program, names.answerProperty);
    if (!x.ok())
        return;
    // The time the program took the clipboard with, which the keeper takes
    // it with in turn. The answer is the program's own where the clipboard
    // is still the program's after it: once another owner takes it, the
    // program does not get it back.
    const std::optional<xcb_timestamp_t> time = x.ownersTime(QDeadlineTimer(kOwnAnswerMs));
    const xcb_window_t programsWindow = x.owner(x.clipboard);
    if (!time || !x.isProgramsOwn(programsWindow))
        return;

    const bool managerRuns = x.owner(x.manager) != XCB_WINDOW_NONE;
    bool letGo = false;
    xcb_window_t next = XCB_WINDOW_NONE;
    if (managerRuns) {
        const std::optional<xcb_atom_t> answer =
            x.convert(x.manager, x.saveTargets, x.answer, deadline - (kQtHearsMs + kKeeperMs + kManagerClaimMs));
        if (answer && *answer != XCB_ATOM_NONE) {
            // The manager took the text: it claims the clipboard once the
            // program lets it go. A yes without an owner after it counts as
            // a no.
            if (x.isProgramsOwn(x.owner(x.clipboard))) {
                x.letGo(*time);
                letGo = true;
            }
            next = x.waitForAnotherOwner(
                std::min(deadline - (kQtHearsMs + kKeeperMs), QDeadlineTimer(kManagerClaimMs)));
        }
    }
    if (next == XCB_WINDOW_NONE) {
        const QString keeper = findKeeper(QCoreApplication::applicationDirPath(), names.keeperPaths);
        // Right before the keeper starts: the clipboard is still the
        // program's, or let go by it and taken by no one since.
        const xcb_window_t now = x.owner(x.clipboard);
        if (!keeper.isEmpty() && (letGo ? now == XCB_WINDOW_NONE : x.isProgramsOwn(now))) {
            startKeeper(QFile::encodeName(keeper),
                        QByteArray::fromStdString(keeperinput::header(*time)) + text.toUtf8());
            next = x.waitForAnotherOwner(deadline - kQtHearsMs);
        } else {
            next = x.takenByAnother(now) ? now : xcb_window_t(XCB_WINDOW_NONE);
        }
    }
    if (next != XCB_WINDOW_NONE && clipboard->ownsClipboard()) {
        x.tellLost(programsWindow, *time);
        runEventsUntil(std::max(deadline, QDeadlineTimer(kQtHearsMs)),
                       [clipboard] { return !clipboard->ownsClipboard(); });
    }
    // Qt asks the manager at exit for whatever the program still owns, the
    // X selection included, which no keeper serves: it ends here.
    if (managerRuns && clipboard->ownsSelection())
        clipboard->clear(QClipboard::Selection);
}

} // namespace

QString findKeeper(const QString &folder, const QStringList &paths)
{
    for (const QString &path : paths) {
        const QFileInfo keeper(folder + u'/' + path);
        if (keeper.isFile() && keeper.isExecutable())
            return keeper.absoluteFilePath();
    }
    return {};
}

void handOverClipboard(const ClipboardHandOver &names)
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard())
        return;
    const QString text = clipboard->text(QClipboard::Clipboard);
    if (text.isEmpty())
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection())
        handOver(x11->connection(), names, text);
}
