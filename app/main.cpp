#include "app/startup.h"
#include "store/datafiles.h"
#include "toolkit/tapplication.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

const char kHelp[] =
    "Usage: pocitko [-h | --help] [-v | --version]\n"
    "Počítko, an offline SMS editor. It opens its window and keeps its messages\n"
    "in the folder Data under the current folder.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  show the version and exit\n"
    "\n"
    "Qt's own options (-platform, -display, ...) are taken as Qt takes them;\n"
    "any other argument is ignored. See pocitko(1) for the keys and the files.\n";

const char kVersion[] = "pocitko " POCITKO_VERSION "\n";

bool isOption(const char *arg, const char *shortName, const char *longName)
{
    return std::strcmp(arg, shortName) == 0 || std::strcmp(arg, longName) == 0;
}

// Writes the text to standard output; a full disk or a closed pipe is an
// error, as for any command line program.
int print(const char *text)
{
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "pocitko: cannot write to standard output\n");
        return 1;
    }
    return 0;
}

bool isSet(const char *variable)
{
    const char *value = std::getenv(variable);
    return value && *value;
}

// The value of a Qt option that takes one (-platform NAME, --platform NAME),
// the last one given; null when there is none.
const char *qtOption(int argc, char *argv[], const char *name)
{
    const std::string single = std::string("-") + name;
    const std::string twice = "-" + single;
    const char *value = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (single == argv[i] || twice == argv[i])
            value = argv[++i];
    }
    return value;
}

bool hasPrefix(const std::string &text, const char *prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Says on standard error why the windows could not open, and gives false,
// when the platform Qt is to use needs a display that the environment does
// not name. A platform of another kind (offscreen, vnc, ...) is Qt's to
// start or refuse.
bool displayNamed(int argc, char *argv[])
{
    const char *platform = qtOption(argc, argv, "platform");
    if (!platform)
        platform = std::getenv("QT_QPA_PLATFORM");
    const bool display = isSet("DISPLAY") || qtOption(argc, argv, "display");
    const bool wayland = isSet("WAYLAND_DISPLAY");
    // The plugins Qt tries, in order, separated by ";", each with its
    // options after ":"; none given is the default, X11 or Wayland.
    bool needsX = false;
    bool needsWayland = false;
    const std::string list = platform ? platform : "";
    std::string::size_type from = 0;
    do {
        const std::string::size_type end = list.find(';', from);
        const std::string name = list.substr(from, end == std::string::npos ? std::string::npos : end - from);
        from = end == std::string::npos ? end : end + 1;
        if (name.empty())
            continue;
        if (hasPrefix(name, "xcb"))
            needsX = true;
        else if (hasPrefix(name, "wayland"))
            needsWayland = true;
        else
            return true;
    } while (from != std::string::npos);

    const char *missing = nullptr;
    if (needsX == needsWayland) {
        if (!display && !wayland)
            missing = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    } else if (needsX) {
        if (!display)
            missing = "DISPLAY is not set";
    } else if (!wayland) {
        missing = "WAYLAND_DISPLAY is not set";
    }
    if (!missing)
        return true;
    std::fprintf(stderr, "pocitko: Počítko needs a graphical session (X11 or Wayland), and %s\n", missing);
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // The program's own two options, answered without a window. Any other
    // argument is Qt's to take (its platform, its display) or ignored.
    for (int i = 1; i < argc; ++i) {
        if (isOption(argv[i], "-h", "--help"))
            return print(kHelp);
        if (isOption(argv[i], "-v", "--version"))
            return print(kVersion);
    }
    if (!displayNamed(argc, argv))
        return 1;

    // The message file is read while Qt connects to the display. (Nothing
    // that reads the environment may run beside this: Qt and the platform
    // plugins change it as they start, see store/datafiles.h.)
    readMessagesAhead();
    TApplication application(argc, argv);

    try {
        startUp();
        Application->Run();
    } catch (const Exception &e) {
        Application->ShowException(e);
    }
    // Qt 6.4's Wayland platform may hang for good as it closes its
    // connection: its event thread waits in wl_display_read_events for a read
    // that the main thread, waiting for that thread to end, never makes (seen
    // when another client had read the clipboard just before). Every file is
    // written by now and the windows are gone, so under Wayland the program
    // ends here, without that teardown.
    if (TApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fflush(nullptr);
        ::_exit(0);
    }
    return 0;
}
