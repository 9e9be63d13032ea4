// paste: what one paste of a large clipboard costs in the main window's
// message field, or in a bare line edit with a given length limit.
//
//   paste [-s settle_ms]               the main window, as the program starts
//   paste --bare -l limit [-s settle_ms]
//
// The clipboard must hold the text already (the caller serves it, with
// xclip say). The main window starts as in the program, in the working
// folder, so the limit is the one its Data/ gives; the bare window is a plain
// Qt window of the same size holding a QLineEdit of the same geometry with
// setMaxLength(limit). The window is shown and activated and the field has
// the focus; after the settle time the process's resident memory is read and
// its peak reset (/proc/self/clear_refs). Then Ctrl+V is pressed and released
// in the field (QTest::keyClick, which sends the shortcut override as the
// platform does) and the events are processed until the field has been
// painted again. After the settle time once more, the peak and the resident
// memory are read.
//
// Prints one line:
//   limit=160 length=160 before_kb=... peak_kb=... after_kb=... key_ms=...
//   paint_ms=... focus=1
// key is the press to the handlers done (the clipboard read, the text in the
// field), paint the press to the field painted; length the field's length
// afterwards. On failure the line is not printed and the status is not 0.

#include "eventwait.h"
#include "mainwindowstart.h"
#include "mainwindow/tform1.h"
#include "toolkit/tapplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

struct Options
{
    bool bare = false;
    int limit = 0;
    int settleMs = 500;
};

struct Figures
{
    long beforeKb = -1;
    long peakKb = -1;
    long afterKb = -1;
    double keyMs = -1;
    double paintMs = -1;
    qsizetype length = -1;
    bool focused = false;
};

bool parseOptions(int argc, char *argv[], Options &o)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bare") == 0) {
            o.bare = true;
        } else if (std::strcmp(argv[i], "-l") == 0 && i + 1 < argc) {
            o.limit = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc) {
            o.settleMs = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    return o.settleMs >= 0 && (!o.bare || o.limit > 0);
}

// One value in kB from /proc/self/status, or -1.
long statusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(key) + ':';
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

// Sets the process's peak resident memory (VmHWM) back to what it holds now.
bool resetPeak()
{
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return bool(refs);
}

// Shows the window and gives the field the focus; true when both took.
bool showAndFocus(QWidget *window, QLineEdit *field)
{
    window->show();
    window->raise();
    window->activateWindow();
    field->setFocus(Qt::ActiveWindowFocusReason);
    return waitFor([&] { return QApplication::activeWindow() == window && QApplication::focusWidget() == field; },
                   3000);
}

// The paste itself, from the key press to the field painted again.
Figures measurePaste(QLineEdit *field, int settleMs)
{
    Figures f;
    PaintCounter paints(field);
    processFor(settleMs);
    f.focused = QApplication::focusWidget() == field;
    f.beforeKb = statusKb("VmRSS");
    if (!resetPeak())
        std::fprintf(stderr, "paste: cannot reset the peak memory; the peak is that of the whole run\n");

    const long before = paints.count;
    QElapsedTimer t;
    t.start();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    f.keyMs = double(t.nsecsElapsed()) / 1e6;
    if (paints.paintedSince(before, 60000))
        f.paintMs = double(t.nsecsElapsed()) / 1e6;
    f.length = field->text().size();

    processFor(settleMs);
    f.peakKb = statusKb("VmHWM");
    f.afterKb = statusKb("VmRSS");
    f.focused = f.focused && QApplication::focusWidget() == field;
    return f;
}

bool report(const Figures &f, int limit)
{
    if (f.paintMs < 0) {
        std::fprintf(stderr, "paste: the field was not painted after the paste\n");
        return false;
    }
    std::printf("limit=%d length=%lld before_kb=%ld peak_kb=%ld after_kb=%ld key_ms=%.3f paint_ms=%.3f "
                "focus=%d\n",
                limit, (long long)f.length, f.beforeKb, f.peakKb, f.afterKb, f.keyMs, f.paintMs,
                f.focused ? 1 : 0);
    return true;
}

int runProgram(const char *self, const Options &o)
{
    int qtArgc = 1;
    char *qtArgv[] = {const_cast<char *>(self), nullptr};
    TApplication application(qtArgc, qtArgv);
    if (!createMainWindow("paste"))
        return 1;
    // The first activation puts the limit in force, as in the program.
    if (!showAndFocus(Form1, Form1->Edit1)) {
        std::fprintf(stderr, "paste: the main window's field did not get the focus\n");
        return 1;
    }
    const Figures f = measurePaste(Form1->Edit1, o.settleMs);
    return report(f, Form1->Edit1->entryLimit()) ? 0 : 1;
}

int runBare(const char *self, const Options &o)
{
    int qtArgc = 1;
    char *qtArgv[] = {const_cast<char *>(self), nullptr};
    QApplication application(qtArgc, qtArgv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(370, 164);
    QLineEdit field(&window);
    field.setGeometry(0, 0, 281, 21);
    field.setMaxLength(o.limit);
    if (!showAndFocus(&window, &field)) {
        std::fprintf(stderr, "paste: the bare field did not get the focus\n");
        return 1;
    }
    const Figures f = measurePaste(&field, o.settleMs);
    return report(f, field.maxLength()) ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: paste [--bare -l limit] [-s settle_ms]\n");
        return 64;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return options.bare ? runBare(argv[0], options) : runProgram(argv[0], options);
}
