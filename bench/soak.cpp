// soak: long use of the main window in one process, and what it holds
// afterwards.
//
//   soak [-n messages] [-c characters] [-d every] [-p pastes] [-f clipboard_file]
//
// The main window starts as in the program, in the working folder. Each
// message is typed into the field one key at a time (the characters cycle
// through the letters and a few accented ones), then saved with "Ulož"
// (Button5). Every `every` messages all of them are deleted ("Všetky",
// its question answered "Áno"); before the first `pastes` of those deletions
// the clipboard is pasted into the field with Ctrl+V and the field emptied
// with "Vymaž". Each save copies the message to the clipboard, so before each
// paste xclip is started to serve the file's text, and the paste waits until
// it holds the clipboard; xclip ends at the next save, when the program takes
// the clipboard back. Events are processed after every key, so the field is
// painted as it is typed.
//
// Prints one line:
//   saves=1000 pastes=10 rss50_kb=... rss_kb=... grown_kb=... hwm_kb=...
//   messages=... ms=...
// rss50 is VmRSS after the first 50 saves, rss VmRSS at the end (after the
// events are settled for 500 ms), grown their difference, messages the
// list's count at the end. On failure the line is not printed and the
// status is not 0.

#include "eventwait.h"
#include "mainwindowstart.h"
#include "dialogs/tform2.h"
#include "mainwindow/tform1.h"
#include "toolkit/tapplication.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

struct Options
{
    int messages = 1000;
    int characters = 150;
    int every = 100;
    int pastes = 10;
    const char *clipboardFile = nullptr;
};

bool parseOptions(int argc, char *argv[], Options &o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        int *value = nullptr;
        if (std::strcmp(argv[i], "-f") == 0) {
            o.clipboardFile = argv[i + 1];
            continue;
        }
        if (std::strcmp(argv[i], "-n") == 0)
            value = &o.messages;
        else if (std::strcmp(argv[i], "-c") == 0)
            value = &o.characters;
        else if (std::strcmp(argv[i], "-d") == 0)
            value = &o.every;
        else if (std::strcmp(argv[i], "-p") == 0)
            value = &o.pastes;
        else
            return false;
        *value = std::atoi(argv[i + 1]);
    }
    return argc % 2 == 1 && o.messages > 0 && o.characters > 0 && o.every > 0 && o.pastes >= 0
           && (o.pastes == 0 || o.clipboardFile);
}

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

// The message typed as the n-th: its characters shift with n.
QString message(int n, int characters)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz áčďéíľňóôŕšťúýž0123456789.,?!");
    QString text;
    text.reserve(characters);
    for (int i = 0; i < characters; ++i)
        text += letters.at((n * 7 + i) % letters.size());
    return text;
}

void typeInto(QWidget *field, const QString &text)
{
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCoreApplication::processEvents();
    }
}

// Starts xclip serving the file's text and waits until it holds the
// clipboard; false when it did not within 10 s.
bool serveClipboard(QProcess &xclip, const char *file)
{
    if (xclip.state() != QProcess::NotRunning)
        xclip.waitForFinished(5000);
    // With -quiet, xclip stays in the foreground and tells of every request
    // it serves on standard error.
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.setStandardErrorFile(QProcess::nullDevice());
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard"), QStringLiteral("-i"), QString::fromLocal8Bit(file)});
    if (!xclip.waitForStarted(5000))
        return false;
    return waitFor([] { return !QGuiApplication::clipboard()->ownsClipboard(); }, 10000);
}

// Deletes every message: "Všetky", then "Áno" in the question.
bool deleteAll()
{
    bool asked = false;
    QTimer::singleShot(0, [&asked] {
        waitFor([] { return Form2 && Form2->isVisible(); }, 5000);
        asked = Form2 && Form2->isVisible();
        if (asked)
            Form2->Button1->click();
    });
    Form1->Button6->click();
    return asked && Form1->ListBox1->Items->count() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    Options o;
    if (!parseOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: soak [-n messages] [-c characters] [-d every] [-p pastes] [-f clipboard_file]\n");
        return 64;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    TApplication application(qtArgc, qtArgv);
    if (!createMainWindow("soak"))
        return 1;
    Form1->show();
    Form1->activateWindow();
    if (!waitFor([] { return QApplication::focusWidget() == Form1->Edit1; }, 5000)) {
        std::fprintf(stderr, "soak: the main window's field did not get the focus\n");
        return 1;
    }

    QElapsedTimer t;
    t.start();
    long rss50 = -1;
    int pasted = 0;
    QProcess xclip;
    for (int n = 1; n <= o.messages; ++n) {
        const QString text = message(n, o.characters);
        typeInto(Form1->Edit1, text);
        if (Form1->Edit1->text() != text) {
            std::fprintf(stderr, "soak: message %d was not typed as it was meant\n", n);
            return 1;
        }
        Form1->Button5->click();
        QCoreApplication::processEvents();
        if (n == 50) {
            processFor(500);
            rss50 = statusKb("VmRSS");
        }
        if (n % o.every == 0) {
            if (pasted < o.pastes) {
                if (!serveClipboard(xclip, o.clipboardFile)) {
                    std::fprintf(stderr, "soak: xclip did not take the clipboard\n");
                    return 1;
                }
                QTest::keyClick(Form1->Edit1, Qt::Key_V, Qt::ControlModifier);
                QCoreApplication::processEvents();
                if (Form1->Edit1->text().isEmpty() || Form1->Edit1->text() == text) {
                    std::fprintf(stderr, "soak: the paste did not bring the clipboard's text\n");
                    return 1;
                }
                Form1->Button2->click();
                ++pasted;
            }
            if (!deleteAll()) {
                std::fprintf(stderr, "soak: deleting every message did not come about after message %d\n", n);
                return 1;
            }
        }
    }
    if (xclip.state() != QProcess::NotRunning) {
        xclip.terminate();
        xclip.waitForFinished(5000);
    }
    processFor(500);
    const long rss = statusKb("VmRSS");
    std::printf("saves=%d pastes=%d rss50_kb=%ld rss_kb=%ld grown_kb=%ld hwm_kb=%ld messages=%d ms=%lld\n",
                o.messages, pasted, rss50, rss, rss50 < 0 ? 0 : rss - rss50, statusKb("VmHWM"),
                Form1->ListBox1->Items->count(), (long long)t.elapsed());
    return 0;
}
