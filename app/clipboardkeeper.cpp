// pocitko-clipboard: keeps serving a text on the X clipboard after the
// program that put it there has ended, until another program takes the
// clipboard. The text comes on standard input, in UTF-8.
//
// Počítko starts it at exit when it still owns the clipboard and no
// clipboard manager is there to take the text over, so that a message saved
// just before quitting can still be pasted, as on desktops that keep the
// clipboard themselves. It is a helper, not a command: asked for --help, or
// started from a terminal, it says so in a line and ends.

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const char kUsage[] = "pocitko-clipboard: a helper of Počítko, which starts it at exit to keep "
                      "its clipboard text; not a command to run by hand.\n";

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Any argument, or a person at the keyboard in place of the text.
    if (argc > 1 || ::isatty(STDIN_FILENO)) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 1;
    const QString text = QString::fromUtf8(in.readAll());
    in.close();
    if (text.isEmpty())
        return 0;

    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    QClipboard *clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::changed, &app, [clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    clipboard->setText(text, QClipboard::Clipboard);
    if (!clipboard->ownsClipboard())
        return 0;
    return app.exec();
}
