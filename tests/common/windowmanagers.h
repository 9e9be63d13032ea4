#pragma once

// The real window managers that the tests run under, as the table
// tests/common/windowmanagers.ini gives them: how each is started, the
// packages that bring it, and what it offers. The X-session driver starts
// one by its entry; a test asks the running one what it offers through
// XSession::windowManager().

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>

namespace xtest {

// What a test may ask of a window manager (the table's "offers" words).
enum class Offer {
    Minimise,       // minimise: iconifies a window on request
    Workspaces,     // workspaces: moves a window to another workspace on request
    FrameExtents,   // frame-extents: tells its frame (_NET_FRAME_EXTENTS)
    AllowedActions, // allowed-actions: tells what a frame offers (_NET_WM_ALLOWED_ACTIONS)
    Above,          // above: keeps a window above the others (_NET_WM_STATE_ABOVE)
    CaptionDrag,    // caption-drag: moves a dialog dragged by its caption bar
    AskedMonitor,   // asked-monitor: maps a new window on the monitor it asks for
    Requests,       // requests: acts on the requests of other clients in EWMH terms
                    // (wmctrl's, a task bar's activation)
};

// The table's word for it.
QString offerWord(Offer offer);

struct WindowManager
{
    QString name;         // empty where none runs
    QStringList command;  // the program, then its arguments
    QStringList packages; // the Debian packages that bring it
    bool sessionBus = false;
    QStringList stubs;    // programs it calls that a stand-in replaces
    QStringList env;      // NAME=VALUE settings for it
    QStringList ready;    // asked until it ends with 0, after the take-over
    QStringList answers;  // answered once every earlier request is handled
    QStringList checks;   // the window checks it runs, where not all of them
    bool icccmOnly = false; // keeps ICCCM's WM_STATE and nothing of EWMH
    bool focusFollowsPointer = false; // the focus follows the pointer, onto the root window too
    QList<std::pair<QString, QString>> homeFiles; // a name in its home, the file beside the table it copies
    QList<Offer> offered;
    QMap<Offer, QString> reasons; // why, for each offer it lacks

    bool is(QStringView other) const { return !name.isEmpty() && name == other; }
    bool offers(Offer offer) const { return offered.contains(offer); }
    // Why a check that needs the offer cannot run; empty where it is
    // offered. Without a window manager, that none runs.
    QString without(Offer offer) const;
};

// The file beside the table that a home file of it names.
QString besideTheTable(const QString &name);

// The table's entries in its order; false and the reason where it cannot be
// read or holds what it should not (an unknown word, an offer neither
// offered nor given a reason, a name twice).
bool readWindowManagers(QList<WindowManager> *entries, QString *why);
// The entry of that name; false and the reason where the table has none.
bool windowManagerNamed(const QString &name, WindowManager *entry, QString *why);

} // namespace xtest
