// startwatch: times a program from its start to its first top-level window
// being shown and painted, then reads how much memory the program holds.
//
//   startwatch [-C dir] [-t seconds] [-s settle_ms] [-i idle_seconds] [-a]
//              [-e end_seconds] [-v] [--] program [args...]
//
// It connects to the X server named by DISPLAY and listens on the root window
// for new top-level windows (SubstructureNotify). Every window created there,
// apart from override-redirect ones (tooltips, menus), gets a DAMAGE object at
// once, so the first drawing into it is reported. Then it forks, and the child
// changes to the working folder, takes the time and execs the program.
//
// The first damage of a mapped window that belongs to the child (its
// _NET_WM_PID, when set, must be the child's) is its first drawing; the
// window's picture is taken then (GetImage), and again at each later damage
// of it until the settle time is over, when the settled picture is taken.
// The window counts as painted at the first damage whose picture is the
// settled one: a blank or half-drawn frame shown first does not count. After
// the settle time the child's VmRSS and VmHWM are read from /proc, the child
// is ended (SIGTERM, then SIGKILL) and one line is printed:
//
//   map_ms=37.12 first_ms=41.80 paint_ms=41.80 whole=1 damages=1 rss_kb=27456
//   hwm_kb=27460
//
// first is the first damage, paint the first damage whose picture is the
// settled one; whole=1 when that is the first damage itself; damages counts
// the damage events of the window until the settled picture. With -a the
// child is started just after the change of a wall-clock second, so that a
// clock the window shows in whole seconds does not change before the
// settled picture (with a settle time and a start well under a second).
// -e gives the child that long to end after SIGTERM before SIGKILL (1 s
// unless given; a program run under valgrind writes its figures then).
//
// With -i seconds the child is then left alone for that long, and what it
// costs while idle is added to the line: its CPU time (the process's CPU
// clock, and utime+stime from /proc/PID/stat in clock ticks), its voluntary
// and involuntary context switches summed over its threads
// (/proc/PID/task/*/status), whether the X input focus was on the painted
// window at the start and at the end, and the voluntary switches of each
// thread by name:
//
//   ... idle_s=10.000 cpu_ms=3.21 stat_ms=0 vcsw=41 nvcsw=0 focus=1
//   by_thread=pocitko:21,QXcbEventQueue:20
//
// Times are milliseconds from just before exec. The child's own output goes
// to standard error. On failure the line is not printed, a message goes to
// standard error and the exit status is not 0.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool verbose = false;

double nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void fail(const char *fmt, const char *arg = "")
{
    std::fprintf(stderr, "startwatch: ");
    std::fprintf(stderr, fmt, arg);
    std::fprintf(stderr, "\n");
}

void usage()
{
    std::fprintf(stderr,
                 "usage: startwatch [-C dir] [-t seconds] [-s settle_ms] [-i idle_seconds] [-a] [-e end_seconds] [-v] [--] "
                 "program [args...]\n");
}

struct Window
{
    bool mapped = false;
    double mapMs = 0;
    xcb_damage_damage_t damage = 0;
};

struct Child
{
    volatile pid_t pid = -1;
    volatile sig_atomic_t reaped = false;
    int status = 0;

    // True once the child has ended (and was reaped).
    bool ended()
    {
        if (reaped)
            return true;
        if (waitpid(pid, &status, WNOHANG) == pid)
            reaped = true;
        return reaped;
    }

    // How long the child has to end after SIGTERM before SIGKILL.
    int endWaitMs = 1000;

    void end()
    {
        if (pid <= 0 || ended())
            return;
        kill(pid, SIGTERM);
        for (int i = 0; i < endWaitMs / 10 && !ended(); ++i)
            usleep(10 * 1000);
        if (!ended()) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            reaped = true;
        }
    }
};

Child child;

void onSignal(int sig)
{
    if (child.pid > 0 && !child.reaped) {
        kill(child.pid, SIGKILL);
        waitpid(child.pid, nullptr, 0);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

// One value in kB from /proc/PID/status, or -1.
long statusKb(pid_t pid, const char *key)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    FILE *f = std::fopen(path, "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t keyLen = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, keyLen) == 0 && line[keyLen] == ':') {
            value = std::strtol(line + keyLen + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return value;
}

// What a process has used so far, for the idle figures.
struct Usage
{
    double cpuMs = -1;  // the process's CPU clock: every thread, to the nanosecond
    double statMs = -1; // utime + stime from /proc/PID/stat (whole clock ticks)
    // Per thread id: name, voluntary and involuntary context switches.
    struct Thread
    {
        std::string name;
        long voluntary = 0;
        long involuntary = 0;
    };
    std::map<long, Thread> threads;
};

std::string readSmallFile(const char *path)
{
    std::string text;
    FILE *f = std::fopen(path, "r");
    if (!f)
        return text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

long statusValue(const std::string &status, const char *key)
{
    const std::string k = std::string("\n") + key + ":";
    const size_t at = status.find(k);
    if (at == std::string::npos)
        return -1;
    return std::strtol(status.c_str() + at + k.size(), nullptr, 10);
}

Usage usageOf(pid_t pid)
{
    Usage u;
    clockid_t clock;
    timespec ts;
    if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &ts) == 0)
        u.cpuMs = ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;

    char path[96];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const std::string stat = readSmallFile(path);
    // The fields after the command name, which may hold blanks and brackets.
    const size_t close = stat.rfind(')');
    if (close != std::string::npos) {
        const char *p = stat.c_str() + close + 1;
        unsigned long long utime = 0, stime = 0;
        // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
        if (std::sscanf(p, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                        &stime) == 2)
            u.statMs = double(utime + stime) * 1e3 / double(sysconf(_SC_CLK_TCK));
    }

    std::snprintf(path, sizeof path, "/proc/%d/task", int(pid));
    if (DIR *d = opendir(path)) {
        while (dirent *e = readdir(d)) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9')
                continue;
            char file[320];
            std::snprintf(file, sizeof file, "/proc/%d/task/%s/status", int(pid), e->d_name);
            const std::string status = readSmallFile(file);
            if (status.empty())
                continue; // the thread ended meanwhile
            Usage::Thread t;
            if (status.compare(0, 5, "Name:") == 0) {
                size_t b = 5;
                while (b < status.size() && (status[b] == ' ' || status[b] == '\t'))
                    ++b;
                t.name = status.substr(b, status.find('\n') - b);
            }
            t.voluntary = statusValue(status, "voluntary_ctxt_switches");
            t.involuntary = statusValue(status, "nonvoluntary_ctxt_switches");
            u.threads[std::strtol(e->d_name, nullptr, 10)] = t;
        }
        closedir(d);
    }
    return u;
}

// True when the X input focus is on the window or inside it.
bool hasFocus(xcb_connection_t *c, xcb_window_t w)
{
    xcb_get_input_focus_reply_t *r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!r)
        return false;
    xcb_window_t f = r->focus;
    std::free(r);
    // Walk up from the focused window to the root.
    for (int depth = 0; f != XCB_WINDOW_NONE && f != XCB_INPUT_FOCUS_POINTER_ROOT && depth < 64;
         ++depth) {
        if (f == w)
            return true;
        xcb_query_tree_reply_t *t = xcb_query_tree_reply(c, xcb_query_tree(c, f), nullptr);
        if (!t)
            return false;
        const xcb_window_t parent = t->parent;
        const bool atRoot = parent == t->root || parent == XCB_WINDOW_NONE;
        std::free(t);
        if (atRoot)
            return false;
        f = parent;
    }
    return false;
}

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

// The window's _NET_WM_PID, 0 when it has none.
uint32_t windowPid(xcb_connection_t *c, xcb_window_t w, xcb_atom_t netWmPid)
{
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, netWmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    uint32_t pid = 0;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
        std::memcpy(&pid, xcb_get_property_value(r), 4);
    std::free(r);
    return pid;
}

bool readAll(int fd, void *buf, size_t size)
{
    char *p = static_cast<char *>(buf);
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

struct Options
{
    const char *dir = nullptr;
    double timeoutS = 10;
    int settleMs = 300;
    double idleS = 0;
    bool alignToSecond = false;
    char **program = nullptr;
    // A program named by a relative path is found from here, not from the
    // working folder it is started in.
    std::string programPath;
};

bool parseOptions(int argc, char **argv, Options &o)
{
    int opt;
    while ((opt = getopt(argc, argv, "+C:t:s:i:ae:vh")) != -1) {
        switch (opt) {
        case 'C': o.dir = optarg; break;
        case 't': o.timeoutS = std::atof(optarg); break;
        case 's': o.settleMs = std::atoi(optarg); break;
        case 'i': o.idleS = std::atof(optarg); break;
        case 'a': o.alignToSecond = true; break;
        case 'e': child.endWaitMs = int(std::atof(optarg) * 1000); break;
        case 'v': verbose = true; break;
        default: return false;
        }
    }
    if (optind >= argc || o.timeoutS <= 0 || o.settleMs < 0 || o.idleS < 0)
        return false;
    o.program = argv + optind;
    o.programPath = o.program[0];
    if (o.programPath.find('/') != std::string::npos) {
        if (char *full = realpath(o.program[0], nullptr)) {
            o.programPath = full;
            std::free(full);
        }
    }
    return true;
}

// The X connection, listening for the root window's new top-level windows,
// with the DAMAGE extension ready.
struct Display
{
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    uint8_t damageNotify = 0;
    xcb_atom_t netWmPid = XCB_ATOM_NONE;
};

// 0, or the exit status when the display cannot be used.
int connectDisplay(Display &d)
{
    int screenNumber = 0;
    d.c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(d.c)) {
        const char *display = std::getenv("DISPLAY");
        fail("cannot connect to the X server %s", display ? display : "(DISPLAY unset)");
        return 69;
    }
    fcntl(xcb_get_file_descriptor(d.c), F_SETFD, FD_CLOEXEC);

    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(d.c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    d.root = it.data->root;

    const xcb_query_extension_reply_t *damageExt = xcb_get_extension_data(d.c, &xcb_damage_id);
    if (!damageExt || !damageExt->present) {
        fail("the X server has no DAMAGE extension");
        return 69;
    }
    d.damageNotify = damageExt->first_event + XCB_DAMAGE_NOTIFY;
    std::free(xcb_damage_query_version_reply(
        d.c, xcb_damage_query_version(d.c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));

    d.netWmPid = internAtom(d.c, "_NET_WM_PID");

    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t *e = xcb_request_check(
            d.c, xcb_change_window_attributes_checked(d.c, d.root, XCB_CW_EVENT_MASK, &rootMask))) {
        std::free(e);
        fail("cannot listen on the root window");
        return 69;
    }
    return 0;
}

// In the forked child: enters the folder, writes the time to the pipe and
// execs the program; on failure writes the step and its errno instead.
[[noreturn]] void execChild(const Options &o, int pipeFd, pid_t parentPid)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parentPid)
        _exit(127);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    int failure[2] = {0, 0}; // the step that failed (1 chdir, 2 exec), errno
    if (o.dir && chdir(o.dir) != 0)
        failure[0] = 1, failure[1] = errno;
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) {
        dup2(devNull, 0);
        close(devNull);
    }
    dup2(2, 1);
    const double start = nowMs();
    if (write(pipeFd, &start, sizeof start) != sizeof start)
        _exit(127);
    if (!failure[0]) {
        execvp(o.programPath.c_str(), o.program);
        failure[0] = 2, failure[1] = errno;
    }
    if (write(pipeFd, failure, sizeof failure) != sizeof failure)
        _exit(127);
    _exit(127);
}

// Starts the program in its folder; 0 with the time just before its exec,
// or the exit status when it could not be started.
int startChild(const Options &o, double &t0)
{
    // The child writes the time just before exec, then either nothing (the
    // pipe closes on exec) or the errno of a failed chdir or exec.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        fail("pipe: %s", std::strerror(errno));
        return 71;
    }

    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    signal(SIGHUP, onSignal);

    const pid_t parentPid = getpid();
    child.pid = fork();
    if (child.pid < 0) {
        fail("fork: %s", std::strerror(errno));
        return 71;
    }
    if (child.pid == 0) {
        close(pipeFds[0]);
        execChild(o, pipeFds[1], parentPid);
    }
    close(pipeFds[1]);

    int failure[2] = {0, 0};
    const bool gotT0 = readAll(pipeFds[0], &t0, sizeof t0);
    const bool failed = gotT0 && readAll(pipeFds[0], failure, sizeof failure);
    close(pipeFds[0]);
    if (gotT0 && !failed)
        return 0;
    child.end();
    if (!gotT0)
        fail("the child ended before exec");
    else if (failure[0] == 1)
        std::fprintf(stderr, "startwatch: cannot enter the folder %s: %s\n", o.dir,
                     std::strerror(failure[1]));
    else
        std::fprintf(stderr, "startwatch: cannot start %s: %s\n", o.program[0],
                     std::strerror(failure[1]));
    return 70;
}

// Follows the top-level windows on the root window until one of the
// child's is mapped and drawn into.
class WindowWatch
{
public:
    WindowWatch(const Display &d, double t0) : m_d(d), m_t0(t0) {}

    xcb_window_t painted = 0;
    double mapMs = -1;
    double paintMs = -1; // the first damage

    // The window's pictures after each of its damages, with the damage's
    // time, up to a bound.
    struct Picture
    {
        double atMs;
        std::vector<uint8_t> pixels;
    };
    std::vector<Picture> pictures;
    int damages = 0;

    // The painted window's picture now; empty when it cannot be had.
    std::vector<uint8_t> picture() const
    {
        if (!painted || m_width == 0 || m_height == 0)
            return {};
        xcb_get_image_cookie_t cookie =
            xcb_get_image(m_d.c, XCB_IMAGE_FORMAT_Z_PIXMAP, painted, 0, 0, m_width, m_height, ~0u);
        xcb_get_image_reply_t *reply = xcb_get_image_reply(m_d.c, cookie, nullptr);
        if (!reply)
            return {};
        const uint8_t *data = xcb_get_image_data(reply);
        std::vector<uint8_t> pixels(data, data + xcb_get_image_data_length(reply));
        std::free(reply);
        return pixels;
    }

    // Waits for events until the window is painted (when stopAtPaint) or
    // until the given time; false when the connection broke.
    bool waitUntil(double until, bool stopAtPaint)
    {
        const int xfd = xcb_get_file_descriptor(m_d.c);
        for (;;) {
            if (!drain())
                return false;
            if (stopAtPaint && painted)
                return true;
            const double left = until - nowMs();
            if (left <= 0)
                return true;
            if (child.ended())
                return true;
            pollfd p{xfd, POLLIN, 0};
            poll(&p, 1, left < 50 ? int(left) + 1 : 50);
        }
    }

    // The painted window's DAMAGE object is no longer needed; its later
    // drawing should not keep this client busy.
    void stopDamage()
    {
        if (auto w = m_windows.find(painted); w != m_windows.end() && w->second.damage) {
            xcb_damage_destroy(m_d.c, w->second.damage);
            w->second.damage = 0;
            xcb_flush(m_d.c);
        }
    }

private:
    // Handles every queued event; false when the connection broke.
    bool drain()
    {
        while (xcb_generic_event_t *ev = xcb_poll_for_event(m_d.c)) {
            handle(ev, nowMs());
            std::free(ev);
        }
        return !xcb_connection_has_error(m_d.c);
    }

    void handle(xcb_generic_event_t *ev, double at)
    {
        const uint8_t type = ev->response_type & 0x7f;
        switch (type) {
        case 0: // an error, such as BadWindow for a window that is already gone
            if (verbose) {
                auto *e = reinterpret_cast<xcb_generic_error_t *>(ev);
                std::fprintf(stderr, "%9.2f  X error %d (request %d)\n", at - m_t0, e->error_code,
                             e->major_code);
            }
            break;
        case XCB_CREATE_NOTIFY:
            created(reinterpret_cast<xcb_create_notify_event_t *>(ev), at);
            break;
        case XCB_MAP_NOTIFY: {
            auto *e = reinterpret_cast<xcb_map_notify_event_t *>(ev);
            if (verbose)
                std::fprintf(stderr, "%9.2f  map 0x%x%s\n", at - m_t0, e->window,
                             e->override_redirect ? " override-redirect" : "");
            auto w = m_windows.find(e->window);
            if (w == m_windows.end() || e->override_redirect)
                break;
            w->second.mapped = true;
            w->second.mapMs = at;
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            auto *e = reinterpret_cast<xcb_unmap_notify_event_t *>(ev);
            auto w = m_windows.find(e->window);
            if (w != m_windows.end())
                w->second.mapped = false;
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            // A window taken away from the root is no longer a top-level one.
            auto *e = reinterpret_cast<xcb_reparent_notify_event_t *>(ev);
            if (e->parent != m_d.root)
                m_windows.erase(e->window);
            break;
        }
        case XCB_DESTROY_NOTIFY:
            m_windows.erase(reinterpret_cast<xcb_destroy_notify_event_t *>(ev)->window);
            break;
        default:
            if (type == m_d.damageNotify)
                damaged(reinterpret_cast<xcb_damage_notify_event_t *>(ev), at);
            break;
        }
    }

    // Every window created on the root, but override-redirect ones
    // (tooltips, menus), gets a DAMAGE object at once.
    void created(const xcb_create_notify_event_t *e, double at)
    {
        if (e->parent != m_d.root)
            return;
        if (verbose)
            std::fprintf(stderr, "%9.2f  create 0x%x %ux%u%s\n", at - m_t0, e->window, e->width,
                         e->height, e->override_redirect ? " override-redirect" : "");
        if (e->override_redirect)
            return;
        Window &w = m_windows[e->window];
        w.damage = xcb_generate_id(m_d.c);
        xcb_damage_create(m_d.c, w.damage, e->window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(m_d.c);
    }

    // The first drawing into a mapped window of the child's is the paint.
    void damaged(const xcb_damage_notify_event_t *e, double at)
    {
        if (verbose)
            std::fprintf(stderr, "%9.2f  damage 0x%x %dx%d+%d+%d of %ux%u\n", at - m_t0, e->drawable,
                         e->area.width, e->area.height, e->area.x, e->area.y, e->geometry.width,
                         e->geometry.height);
        if (painted) {
            if (e->drawable == painted && m_picturing) {
                ++damages;
                if (m_capturing)
                    m_drawnSince = true;
                else if (pictures.size() < kMostPictures)
                    capture(at);
            }
            return;
        }
        auto w = m_windows.find(e->drawable);
        if (w == m_windows.end() || !w->second.mapped)
            return;
        const uint32_t pid = windowPid(m_d.c, e->drawable, m_d.netWmPid);
        if (pid != 0 && pid != uint32_t(child.pid)) {
            m_windows.erase(w); // another client's window
            return;
        }
        painted = e->drawable;
        m_width = e->geometry.width;
        m_height = e->geometry.height;
        mapMs = w->second.mapMs - m_t0;
        paintMs = at - m_t0;
        damages = 1;
        capture(at);
    }

    // The picture after the damage at `at`. The server sends the damages it
    // made before it took the picture ahead of the picture's reply: where
    // one came in meanwhile, the picture shows that drawing too, and it
    // counts from when the reply came.
    void capture(double at)
    {
        m_capturing = true;
        m_drawnSince = false;
        std::vector<uint8_t> pixels = picture();
        const double replied = nowMs();
        while (xcb_generic_event_t *ev = xcb_poll_for_queued_event(m_d.c)) {
            handle(ev, replied);
            std::free(ev);
        }
        m_capturing = false;
        pictures.push_back({(m_drawnSince ? replied : at) - m_t0, std::move(pixels)});
    }

public:
    // The settled picture, taken once the settle time is over; false when
    // it cannot be had. A drawing whose damage came in while it was taken
    // is in it: then it counts as the picture after that damage.
    bool takeSettled(std::vector<uint8_t> &settled)
    {
        capture(nowMs());
        m_picturing = false;
        Picture last = std::move(pictures.back());
        pictures.pop_back();
        settled = std::move(last.pixels);
        if (m_drawnSince)
            pictures.push_back({last.atMs, settled});
        return !settled.empty();
    }

private:
    static constexpr size_t kMostPictures = 64;
    bool m_picturing = true;
    bool m_capturing = false;
    bool m_drawnSince = false;
    uint16_t m_width = 0;
    uint16_t m_height = 0;

    const Display &m_d;
    const double m_t0;
    std::map<xcb_window_t, Window> m_windows;
};

// Why no window was painted in time; the exit status.
int notPainted(const Options &o)
{
    if (child.ended()) {
        if (WIFEXITED(child.status))
            std::fprintf(stderr, "startwatch: %s ended with status %d before a window was painted\n",
                         o.program[0], WEXITSTATUS(child.status));
        else
            std::fprintf(stderr, "startwatch: %s was killed by signal %d before a window was painted\n",
                         o.program[0], WTERMSIG(child.status));
    } else {
        child.end();
        std::fprintf(stderr, "startwatch: %s showed no painted window within %g s\n", o.program[0],
                     o.timeoutS);
    }
    return 75;
}

// What the child costs while left alone for idleS seconds, as the fields
// added to the printed line; false when it ended meanwhile.
bool measureIdle(const Display &d, WindowWatch &watch, double idleS, std::string &fields)
{
    watch.stopDamage();
    const bool focusBefore = hasFocus(d.c, watch.painted);
    const double from = nowMs();
    const Usage a = usageOf(child.pid);
    watch.waitUntil(from + idleS * 1e3, false);
    const Usage b = usageOf(child.pid);
    const double to = nowMs();
    const bool focusAfter = hasFocus(d.c, watch.painted);
    if (child.ended())
        return false;
    long voluntary = 0, involuntary = 0;
    std::string byThread;
    for (const auto &[tid, t] : b.threads) {
        long v = t.voluntary, iv = t.involuntary;
        if (auto before = a.threads.find(tid); before != a.threads.end()) {
            v -= before->second.voluntary;
            iv -= before->second.involuntary;
        }
        voluntary += v;
        involuntary += iv;
        if (!byThread.empty())
            byThread += ',';
        std::string name = t.name;
        for (char &ch : name) {
            if (ch == ' ' || ch == ',' || ch == ':' || ch == '=')
                ch = '_';
        }
        byThread += name + ':' + std::to_string(v);
    }
    char buf[256];
    std::snprintf(buf, sizeof buf, " idle_s=%.3f cpu_ms=%.3f stat_ms=%.0f vcsw=%ld nvcsw=%ld focus=%d",
                  (to - from) / 1e3, b.cpuMs - a.cpuMs, b.statMs - a.statMs, voluntary, involuntary,
                  focusBefore && focusAfter ? 1 : 0);
    fields = buf;
    fields += " by_thread=" + byThread;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!parseOptions(argc, argv, o)) {
        usage();
        return 64;
    }
    Display d;
    if (const int status = connectDisplay(d))
        return status;
    if (o.alignToSecond) {
        // Just after the next change of the wall-clock second.
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        const long waitNs = 1000000000L - now.tv_nsec + 5000000L;
        timespec wait{waitNs / 1000000000L, waitNs % 1000000000L};
        while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
    }
    double t0 = 0;
    if (const int status = startChild(o, t0))
        return status;

    WindowWatch watch(d, t0);
    if (!watch.waitUntil(t0 + o.timeoutS * 1e3, true)) {
        child.end();
        fail("lost the connection to the X server");
        return 69;
    }
    if (!watch.painted)
        return notPainted(o);

    // Let the start-up finish, keep reading events (and taking the
    // pictures), then take the settled picture and the memory.
    watch.waitUntil(nowMs() + o.settleMs, false);
    if (child.ended()) {
        fail("%s ended during the settle time", o.program[0]);
        return 75;
    }
    std::vector<uint8_t> settled;
    const bool gotSettled = watch.takeSettled(settled);
    double wholeMs = -1;
    bool whole = false;
    for (size_t i = 0; gotSettled && i < watch.pictures.size(); ++i) {
        if (watch.pictures[i].pixels == settled) {
            wholeMs = watch.pictures[i].atMs;
            whole = i == 0;
            break;
        }
    }
    if (wholeMs < 0) {
        child.end();
        fail("no picture of the window after a damage was its settled picture (%s damages)",
             std::to_string(watch.damages).c_str());
        return 75;
    }
    const long rssKb = statusKb(child.pid, "VmRSS");
    const long hwmKb = statusKb(child.pid, "VmHWM");

    std::string idle;
    if (o.idleS > 0 && !measureIdle(d, watch, o.idleS, idle)) {
        fail("%s ended during the idle time", o.program[0]);
        return 75;
    }

    child.end();
    xcb_disconnect(d.c);

    if (verbose)
        std::fprintf(stderr, "painted window 0x%x\n", watch.painted);
    std::printf("map_ms=%.2f first_ms=%.2f paint_ms=%.2f whole=%d damages=%d rss_kb=%ld hwm_kb=%ld%s\n",
                watch.mapMs, watch.paintMs, wholeMs, whole ? 1 : 0, watch.damages, rssKb, hwmKb, idle.c_str());
    return 0;
}
