// Drives the built program as a user would: under an X server of its own
// (Xvfb), in an empty folder, through real X clients. With POCITKO_E2E_WM
// set (a name from tests/common/windowmanagers.ini) a real window manager
// runs on that X server too, and the window checks hold under it: the
// windows in their frames. What that manager offers the driver tells
// (m_x.windowManager()); a check that needs what it lacks skips with the
// table's reason.
// xdotool finds windows, types and clicks, xprop reads the caption and the
// icon name, xwininfo reads geometry and map states, xclip reads and sets
// the clipboard, and the test reads the bytes that the program left in Data/.
// The X server, the window manager and the X clients are the shared driver's
// (tests/common/xsession.*); this file holds the scenarios and what they
// know of the program's windows.

#include "messages.h"

#include "../common/diewithtest.h"
#include "../common/files.h"
#include "../common/rootcases.h"
#include "../common/xsession.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace e2e;
using namespace xtest;

namespace {

const QString kAppTitle = QStringLiteral("Počítko");
// Extended regular expressions, as xdotool matches window names.
const QString kMainWindowName = QStringLiteral("^Počítko 7\\.1w \\(SMS\\)");
const QString kErrorBoxName = QStringLiteral("^Počítko$");
const QString kConfirmName = QStringLiteral("^Vymazať\\?$");
const QString kLimitDialogName = QStringLiteral("^Obmedzenie$");
const QString kButtonTextDialogName = QStringLiteral("^Tlačítko$");
// An error box while the program runs bears the title of that moment: the
// length of the message, "1" after one letter.
const QString kErrorBoxAfterOneLetter = QStringLiteral("^1$");

// Places in the main window's client area, and in the dialogs' (which have
// no menu bar, so their X window is their client area).
constexpr QPoint kPicture(16, 44);
constexpr QPoint kField(140, 10);
constexpr QPoint kDeleteButton(308, 122);
constexpr int kListLeft = 0;
constexpr int kListTop = 64;
constexpr int kListBorder = 2;
constexpr int kListRowHeight = 13;
constexpr QPoint kPasteButton(348, 39);
constexpr QPoint kLimit160(36, 32);
constexpr QPoint kLimitOk(180, 24);
// The menu titles "Nastavenie" and "O ...", from the left of the menu bar.
constexpr int kSettingsMenuX = 30;
constexpr int kAboutMenuX = 102;

// _MOTIF_WM_HINTS as xprop prints them: flags (functions and decorations),
// functions (move, minimise, close), decorations (border, title, menu,
// minimise). The dialogs: move; border and title.
const QString kMainWindowMotifHints = QStringLiteral("0x3, 0x2c, 0x3a, 0x0, 0x0");
const QString kDialogMotifHints = QStringLiteral("0x3, 0x4, 0xa, 0x0, 0x0");

// The names in Data once the program has run in a folder.
const QStringList kDataFiles = {QStringLiteral("sms.txt"), QStringLiteral("sms1.txt"), QStringLiteral("sms2.txt")};

// A day long before any test run, in whole seconds.
const QDateTime kOldTime = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A link gets the time itself: what it points to may not be the test's to
// touch (the null device, for one).
bool setOldTime(const QString &path)
{
    const struct timespec times[2] = {{kOldTime.toSecsSinceEpoch(), 0}, {kOldTime.toSecsSinceEpoch(), 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Gives every entry under the folder, and the folder itself, an old
// modification time, so that any later write shows, even a file created and
// removed again.
bool ageTree(const QString &root)
{
    QStringList files;
    QStringList dirs;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        (QFileInfo(path).isDir() ? dirs : files).append(path);
    }
    // Folders last, the deepest first: touching an entry never changes the
    // time of its folder, but creating one does.
    std::sort(dirs.begin(), dirs.end(), [](const QString &a, const QString &b) {
        return a.count(u'/') > b.count(u'/');
    });
    bool ok = true;
    for (const QString &path : std::as_const(files))
        ok = setOldTime(path) && ok;
    for (const QString &path : std::as_const(dirs))
        ok = setOldTime(path) && ok;
    return setOldTime(root) && ok;
}

// One line per entry under the folder (the folder itself included): kind,
// modification time and, for a file, its bytes. Two snapshots compare
// equal when nothing was written, created or removed.
QStringList snapshot(const QString &root)
{
    QStringList lines;
    auto describe = [&](const QString &path) {
        const QFileInfo info(path);
        if (info.isSymLink()) {
            // The link itself, not what it points to.
            struct stat st;
            const bool known = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
            lines.append(QDir(root).relativeFilePath(path) + QStringLiteral(" l ")
                         + (known ? QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec, Qt::UTC)
                                        .addMSecs(st.st_mtim.tv_nsec / 1000000)
                                        .toString(Qt::ISODateWithMs)
                                  : QStringLiteral("<no lstat>"))
                         + QStringLiteral(" -> ") + info.symLinkTarget());
            return;
        }
        QString line = QDir(root).relativeFilePath(path) + u' ' + (info.isDir() ? u'd' : u'f') + u' '
            + info.lastModified().toUTC().toString(Qt::ISODateWithMs);
        if (info.isFile()) {
            // Small files as their bytes, so that a difference reads well;
            // large ones as their size and digest.
            const QByteArray bytes = readBytes(path);
            line += u' '
                + QString::fromLatin1(bytes.size() <= 4096
                                          ? bytes.toPercentEncoding(" :()+-?")
                                          : QByteArray::number(bytes.size()) + " bytes, sha256 "
                                                + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)
                                                      .toHex());
        }
        lines.append(line);
    };
    describe(root);
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        describe(it.next());
    lines.sort();
    return lines;
}

// The files of Data as a test seeds them before the program starts; one
// left unset is not written.
struct DataFiles
{
    std::optional<QByteArray> messages;   // sms.txt
    std::optional<QByteArray> limit;      // sms1.txt
    std::optional<QByteArray> buttonText; // sms2.txt

    // The file of that name.
    std::optional<QByteArray> &named(const QString &name)
    {
        if (name == u"sms1.txt")
            return limit;
        if (name == u"sms2.txt")
            return buttonText;
        Q_ASSERT(name == u"sms.txt");
        return messages;
    }
};

// The modification times that seeded files keep: as written, or aged (see
// ageTree()) with the whole folder, so that any later write shows.
enum class Times { AsWritten, Aged };

// Makes Data in the folder, where it is not there yet, and writes the files
// given into it.
bool seedData(const QString &folder, const DataFiles &files, Times times = Times::AsWritten)
{
    if (!QDir(folder).mkpath(QStringLiteral("Data")))
        return false;
    const QString data = folder + QStringLiteral("/Data/");
    const std::pair<const char *, const std::optional<QByteArray> *> named[] = {
        {"sms.txt", &files.messages}, {"sms1.txt", &files.limit}, {"sms2.txt", &files.buttonText}};
    for (const auto &[name, bytes] : named) {
        if (*bytes && !writeFile(data + QLatin1String(name), **bytes))
            return false;
    }
    return times == Times::AsWritten || ageTree(folder);
}

// What lengthShown() gives for a length.
QString lengthText(int length)
{
    const QString number = QString::number(length);
    return kCaption + number + QStringLiteral(" | ") + kCaption + number + QStringLiteral(" | ") + number;
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void firstRun();
    void exitWritesNothing_data();
    void exitWritesNothing();
    void startUpError_data();
    void startUpError();
    void menuShortcutsDoNothing_data();
    void menuShortcutsDoNothing();
    void f10PutsTheKeyboardOnTheMenuBar_data();
    void f10PutsTheKeyboardOnTheMenuBar();
    void menuBarShowsWhereTheKeyboardIs();
    void keyboardMenuStaysUnderThePointer_data();
    void keyboardMenuStaysUnderThePointer();
    void secondCopy();
    void typingShowsLength_data();
    void typingShowsLength();
    void saveAndCopy();
    void deleteSelected_data();
    void deleteSelected();
    void limitFromMenu();
    void clipboardOutlivesProgram();
    void keeperAfterAManagerThatDoesNotTakeTheText_data();
    void keeperAfterAManagerThatDoesNotTakeTheText();
    void clipboardReadAtOnceAfterTheEnd();
    void copyDuringTheHandOverStays();
    void keeperRefusedAfterALaterCopy();
    void keeperEndsOnAClaimAtItsOwnTime();
    void keeperServesALargeTextInParts();
    void managerThatTakesTheTextIsAskedOnce();
    void noKeeperWithoutClipboard_data();
    void noKeeperWithoutClipboard();
    void twoCopiesSaveInTurn();
    void stalledCopyLosesNothing();
    void folderNameNotUtf8();
    void dataIsPlainFile();
    void messageFileBecomesFolder();
    void folderNotWritableAsRoot();
    void hostileFiles_data();
    void hostileFiles();
    void specialSettingFiles();
    void zeroPastedIsSavedAsQuestionMark();
    void pasteAfterASave();
    void pasteFromAOneShotOwner_data();
    void pasteFromAOneShotOwner();
    void pasteFromAnOwnerThatNeverAnswers();
    void largePasteUnderAMemoryLimit();
    void buttonTextTypedOverTheShownText();
    void pictureDoubleClicked();
    void listSelectsWithTheLeftButtonOnly();
    void dialogPlacesAndHints_data();
    void dialogPlacesAndHints();
    void modalWindowNeverLost_data();
    void modalWindowNeverLost();
    void modalWindowFollowsWorkspace_data();
    void modalWindowFollowsWorkspace();
    void maximiseChangesNothing_data();
    void maximiseChangesNothing();
    void resizeUndone_data();
    void resizeUndone();
    void centredUnderLoad_data();
    void centredUnderLoad();
    void dialogOnTheMainWindowsMonitor();
    void closeRequestOnDialogIsStorno();
    void keyboardBackAfterDialog_data();
    void keyboardBackAfterDialog();
    void dialogNeverBelowItsMainWindow_data();
    void dialogNeverBelowItsMainWindow();
    void mainWindowDrawnWhole();
    void focusOnTheMainWindowGoesToItsDialog();

private:
    // Starts the program in the folder; through the wrapper when one is
    // given (a command that ends by running the program in its own place, as
    // setpriv does), and in the given environment instead of the clients'
    // one.
    QProcess *startProgram(const QString &folder, const QStringList &wrapper = {},
                           const QProcessEnvironment &environment = {});
    Wid openMenuPopup(Wid mainWindow, int menuX) const;
    bool openMenu(Wid mainWindow, int menuX, int item) const;
    Wid waitForDialog(const QString &name, QString *why) const;
    bool waitForDialogGone(const QString &name, Wid mainWindow, QString *why) const;
    // Why the checks under a window manager (one that offers what is
    // needed: by default, that it takes the requests of wmctrl and of a task
    // bar) cannot run here; empty when they can.
    QString windowManagerMissing(std::initializer_list<Offer> needed = {Offer::Requests}) const;
    // "Nastavenie" > "Obmedzenie" from the keyboard: the limit dialog once
    // it has the focus, or 0 and the reason.
    Wid openLimitDialog(Wid mainWindow, QString *why) const;
    // The main window opened (into *window) and then its limit dialog: the
    // dialog once it has the focus, or 0 and the reason.
    Wid openMainWindowAndLimitDialog(Wid *window, QString *why);
    // Starts the test's X server (a screen of that size, set up further by
    // the xrandr commands given) and its window manager, after ending those
    // that ran.
    bool startSession(const QSize &screen, QString *why, const QList<QStringList> &xrandr = {});
    // Sends the window to another workspace (counted from 0) as the user of
    // this window manager would; false and the reason when it cannot.
    bool sendToWorkspace(Wid window, int workspace, QString *why) const;
    QPoint clientOrigin(Wid mainWindow) const;
    QSize designedSize(Wid window) const;
    Wid openMainWindow(QString *why, const QRect &area = QRect());
    // The main window opened, kAhoj typed and saved: in the message file and
    // on the clipboard. The window, or 0 and the reason.
    Wid saveAhoj(QString *why);
    QString lengthShown(Wid window) const;
    QString waitForLength(Wid window, int length) const;
    QByteArray waitForFile(const QString &path, const QByteArray &expected) const;
    QByteArray waitForChange(const QString &path, const QByteArray &from) const;
    int waitForKeepers(int count) const;
    void endKeepers();
    void saveFailsAndGoesOn(Wid window);
    void endTellsOfTheUnsavedMessage(QProcess *program);
    void checkFirstRunFiles();
    Wid openSettingsDialog(Wid mainWindow, int item, const QString &name, QString *why) const;
    // Starts the selection owner that hangs, refuses, accepts or takes
    // (tests/common/selectionowner.cpp) on the selection, with more of its
    // arguments; it once it owns it, or null.
    QProcess *startSelectionOwner(const QString &selection, const QString &how, const QStringList &more = {});
    // The X server's time now, as the selection owner reads it; 0 where it
    // could not.
    quint32 serverTime() const;

    QString folder() const { return m_folder->path(); }
    QString dataFile(const QString &name) const { return m_folder->filePath(QStringLiteral("Data/") + name); }

    XSession m_x;
    std::unique_ptr<QTemporaryDir> m_folder;
};

// --- the X server, and what the tests do on it ------------------------------

void TestEndToEnd::initTestCase()
{
    const QStringList needed = {QStringLiteral("Xvfb"), QStringLiteral("xkbcomp"), QStringLiteral("xdotool"),
                                QStringLiteral("xprop"), QStringLiteral("xwininfo")};
    QStringList missing;
    for (const QString &program : needed) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            missing.append(program);
    }
    if (!missing.isEmpty()) {
        QSKIP(qPrintable(QStringLiteral("missing %1: install the packages xvfb, x11-xkb-utils, xdotool and x11-utils")
                             .arg(missing.join(QStringLiteral(", ")))));
    }
    QVERIFY2(QFileInfo(QStringLiteral(POCITKO_BINARY)).isExecutable(), POCITKO_BINARY " is not built");

    QString why;
    QVERIFY2(startSession(QSize(kScreenWidth, kScreenHeight), &why), qPrintable(why));
}

bool TestEndToEnd::startSession(const QSize &screen, QString *why, const QList<QStringList> &xrandr)
{
    m_x.stop();
    if (!m_x.start(why, screen) || !m_x.addLetterKeys(why))
        return false;
    for (const QStringList &args : xrandr) {
        if (!m_x.tool(QStringLiteral("xrandr"), args).ok()) {
            *why = QStringLiteral("xrandr ") + args.join(u' ') + QStringLiteral(" failed");
            return false;
        }
    }
    const QString wm = qEnvironmentVariable("POCITKO_E2E_WM");
    return wm.isEmpty() || m_x.startWindowManager(wm, why);
}

void TestEndToEnd::cleanupTestCase()
{
    m_x.stop();
}

void TestEndToEnd::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY2(m_folder->isValid(), "no temporary folder");
}

void TestEndToEnd::cleanup()
{
    m_x.endPrograms();
    // A program that ended while it held the clipboard left a keeper
    // behind, outside this process's children.
    endKeepers();
    m_folder.reset();
}

QProcess *TestEndToEnd::startProgram(const QString &workingFolder, const QStringList &wrapper,
                                     const QProcessEnvironment &environment)
{
    if (wrapper.isEmpty())
        return m_x.startProgram(QStringLiteral(POCITKO_BINARY), {}, workingFolder, environment);
    return m_x.startProgram(wrapper.first(), wrapper.mid(1) + QStringList{QStringLiteral(POCITKO_BINARY)},
                            workingFolder, environment);
}

// Clicks the title of the menu that lies menuX pixels into the main
// window's menu bar; the menu's popup once it is there, or 0. The popup is
// a window that bypasses the window manager and was not there before (the
// window manager's own may come and go).
Wid TestEndToEnd::openMenuPopup(Wid mainWindow, int menuX) const
{
    const QRect g = m_x.geometry(mainWindow);
    const int menuBarHeight = designedSize(mainWindow).height() - clientSize().height();
    const WidList before = m_x.viewableWindows(true);
    if (!m_x.click(QPoint(g.x() + menuX, g.y() + menuBarHeight / 2)))
        return 0;
    return pollFor(
        [&] {
            Wid popup = 0;
            for (Wid id : m_x.viewableWindows(true)) {
                if (!before.contains(id))
                    popup = id;
            }
            return popup;
        },
        [](Wid popup) { return popup != 0; });
}

// Opens that menu and picks its item number `item` (from 1) with the
// keyboard.
bool TestEndToEnd::openMenu(Wid mainWindow, int menuX, int item) const
{
    if (!openMenuPopup(mainWindow, menuX))
        return false;
    QStringList k;
    for (int i = 0; i < item; ++i)
        k.append(QStringLiteral("Down"));
    k.append(QStringLiteral("Return"));
    return m_x.keys(k);
}

// The one dialog of that name once it has the focus; 0 and the reason when
// it does not come.
Wid TestEndToEnd::waitForDialog(const QString &name, QString *why) const
{
    const WidList dialogs = m_x.waitForWindows(name, 1);
    if (dialogs.size() != 1) {
        *why = QStringLiteral("dialogs seen: ") + toString(dialogs) + QStringLiteral("; windows now: ")
            + toString(m_x.viewableWindows());
        return 0;
    }
    if (!m_x.waitForFocus(dialogs.first())) {
        *why = QStringLiteral("the dialog never got the input focus");
        return 0;
    }
    return dialogs.first();
}

// Waits until no dialog of that name is left and the main window has the
// input focus back; false and the reason when that does not come.
bool TestEndToEnd::waitForDialogGone(const QString &name, Wid mainWindow, QString *why) const
{
    const WidList dialogs = m_x.waitForWindows(name, 0);
    if (!dialogs.isEmpty()) {
        *why = QStringLiteral("dialogs still seen: ") + toString(dialogs);
        return false;
    }
    if (!m_x.waitForFocus(mainWindow)) {
        *why = QStringLiteral("the main window never got the input focus back");
        return false;
    }
    return true;
}

// The screen position of the main window's client area, which begins below
// the menu bar.
QPoint TestEndToEnd::clientOrigin(Wid mainWindow) const
{
    const QRect g = m_x.geometry(mainWindow);
    return QPoint(g.x(), g.y() + designedSize(mainWindow).height() - clientSize().height());
}

// The size that the window asks for and keeps (its fixed size, the smallest
// and the largest in its size hints): its client area and the menu bar.
// A window manager may give it another one (matchbox, which sizes every
// main window itself); the program lays it out from the top left all the
// same.
QSize TestEndToEnd::designedSize(Wid window) const
{
    const ToolRun hints = m_x.tool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                                         QStringLiteral("WM_NORMAL_HINTS")});
    static const QRegularExpression minimum(QStringLiteral("minimum size: (\\d+) by (\\d+)"));
    const QRegularExpressionMatch m = minimum.match(QString::fromLatin1(hints.out));
    return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : m_x.geometry(window).size();
}

// Starts the program in the test's folder and waits until its main window
// shows the empty field, has the focus and, under a window manager, stands
// centred in its frame on the area (the screen when none is given); 0 and
// the reason when it does not.
Wid TestEndToEnd::openMainWindow(QString *why, const QRect &area)
{
    if (!startProgram(folder())) {
        *why = QStringLiteral("the program did not start");
        return 0;
    }
    const WidList found = m_x.waitForWindows(kMainWindowName, 1);
    if (found.size() != 1) {
        *why = QStringLiteral("main windows seen: ") + toString(found);
        return 0;
    }
    const Wid window = found.first();
    const QString shown = waitForLength(window, 0);
    if (shown != lengthText(0)) {
        *why = QStringLiteral("the empty field shows: ") + shown;
        return 0;
    }
    if (!m_x.waitForFocus(window)) {
        *why = QStringLiteral("the main window never got the input focus");
        return 0;
    }
    // A window manager that tells the frame only after the map has the
    // window centred once more then; a click aimed before that may miss.
    if (m_x.underWindowManager()) {
        const QString centring = pollFor(
            [&] {
                return m_x.frameExtents(window).top() > 0 ? m_x.centringError(window, area)
                                                          : QStringLiteral("no frame told yet");
            },
            [](const QString &error) { return error.isEmpty(); });
        if (!centring.isEmpty()) {
            *why = QStringLiteral("the main window never stood centred in its frame: ") + centring;
            return 0;
        }
    }
    return window;
}

Wid TestEndToEnd::saveAhoj(QString *why)
{
    const Wid window = openMainWindow(why);
    if (!window)
        return 0;
    if (!m_x.type(kAhoj) || waitForLength(window, 6) != lengthText(6)) {
        *why = QStringLiteral("the field does not show the typed text: ") + lengthShown(window);
        return 0;
    }
    if (!m_x.keys({QStringLiteral("Return")})) {
        *why = QStringLiteral("xdotool cannot press Return");
        return 0;
    }
    const QByteArray saved = waitForFile(dataFile(QStringLiteral("sms.txt")), kAhojLine);
    if (saved != kAhojLine) {
        *why = QStringLiteral("the message file holds: ") + QString::fromLatin1(saved.toHex(' '));
        return 0;
    }
    const QString copied = m_x.waitForClipboard(kAhoj);
    if (copied != kAhoj) {
        *why = QStringLiteral("the clipboard holds: ") + copied;
        return 0;
    }
    return window;
}

// The three places that show the message length: WM_NAME, _NET_WM_NAME and
// the icon name, which stands for the task-bar text (in both its
// properties, _NET_WM_ICON_NAME and the older WM_ICON_NAME).
QString TestEndToEnd::lengthShown(Wid window) const
{
    const QString iconName = m_x.property(window, QStringLiteral("_NET_WM_ICON_NAME"));
    const QString olderIconName = m_x.property(window, QStringLiteral("WM_ICON_NAME"));
    return m_x.property(window, QStringLiteral("WM_NAME")) + QStringLiteral(" | ")
        + m_x.property(window, QStringLiteral("_NET_WM_NAME")) + QStringLiteral(" | ")
        + (iconName == olderIconName ? iconName : iconName + QStringLiteral(" but WM_ICON_NAME ") + olderIconName);
}

// Waits until all three show the length; gives what they showed last.
QString TestEndToEnd::waitForLength(Wid window, int length) const
{
    const QString expected = lengthText(length);
    return pollFor([&] { return lengthShown(window); }, [&](const QString &shown) { return shown == expected; });
}

QByteArray TestEndToEnd::waitForFile(const QString &path, const QByteArray &expected) const
{
    return pollFor([&] { return readBytes(path); }, [&](const auto &bytes) { return bytes == expected; });
}

// Waits while a file still holds the given bytes; gives the first other
// bytes seen. A file replaced whole goes from its old bytes straight to the
// new ones: never a mix, a cut line, an empty file or none at all.
QByteArray TestEndToEnd::waitForChange(const QString &path, const QByteArray &from) const
{
    return pollFor([&] { return readBytes(path); }, [&](const auto &bytes) { return bytes != from; });
}

// Waits until exactly `count` clipboard keepers run on this test's display;
// gives how many ran last.
int TestEndToEnd::waitForKeepers(int count) const
{
    return int(pollFor([&] { return m_x.processesOf(QStringLiteral(POCITKO_KEEPER)).size(); }, [&](qsizetype running) { return running == count; }));
}

void TestEndToEnd::endKeepers()
{
    const QList<pid_t> keepers = m_x.processesOf(QStringLiteral(POCITKO_KEEPER));
    for (pid_t pid : keepers)
        ::kill(pid, SIGKILL);
    if (!keepers.isEmpty() && waitForKeepers(0) != 0)
        qWarning("a clipboard keeper outlived SIGKILL");
}

// With the main window showing an empty field and holding the focus, "x"
// and Return: the save fails, an error box captioned with the title of that
// moment says so, Return closes it, and the program goes on. The command
// stopped at the failed write, so the field was neither selected nor
// copied: the next letter adds to the text.
// The end of the program after saveFailsAndGoesOn: the message the file
// lacks is saved once more, which fails the same way, and the error box says
// so before the program ends (titled, as every box, with the length of the
// field's "xy"); it ends once the box is answered.
void TestEndToEnd::endTellsOfTheUnsavedMessage(QProcess *program)
{
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    const WidList boxes = m_x.waitForWindows(QStringLiteral("^2$"), 1);
    QVERIFY2(boxes.size() == 1, qPrintable(QStringLiteral("error boxes seen at the end: ") + toString(boxes)
                                           + QStringLiteral("; windows now: ") + toString(m_x.viewableWindows())));
    QCOMPARE(program->state(), QProcess::Running);
    QVERIFY2(m_x.waitForFocus(boxes.first()), "the error box at the end never got the input focus");
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QString why;
    QVERIFY2(endedWithZero(program, &why), qPrintable(why));
}

void TestEndToEnd::saveFailsAndGoesOn(Wid window)
{
    QVERIFY(m_x.type(QStringLiteral("x")));
    QCOMPARE(waitForLength(window, 1), lengthText(1));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    const WidList boxes = m_x.waitForWindows(kErrorBoxAfterOneLetter, 1);
    QVERIFY2(boxes.size() == 1, qPrintable(QStringLiteral("error boxes seen: ") + toString(boxes)
                                           + QStringLiteral("; windows now: ") + toString(m_x.viewableWindows())));
    const Wid box = boxes.first();
    QCOMPARE(m_x.property(box, QStringLiteral("_NET_WM_NAME")), QStringLiteral("1"));
    QCOMPARE(m_x.property(box, QStringLiteral("WM_NAME")), QStringLiteral("1"));
    QCOMPARE(m_x.property(box, QStringLiteral("_NET_WM_PID")), m_x.property(window, QStringLiteral("_NET_WM_PID")));
    QCOMPARE(lengthShown(window), lengthText(1));

    QVERIFY2(m_x.waitForFocus(box), "the error box never got the input focus");
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QString why;
    QVERIFY2(waitForDialogGone(kErrorBoxAfterOneLetter, window, &why), qPrintable(why));
    if (!QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        QCOMPARE(m_x.clipboardText(), QStringLiteral("<no text on the clipboard>"));
    QVERIFY(m_x.type(QStringLiteral("y")));
    QCOMPARE(waitForLength(window, 2), lengthText(2));
    QCOMPARE(toString(m_x.windowsNamed(kMainWindowName)), toString({window}));
}

// Data holds the three files as a first run writes them, and nothing else.
void TestEndToEnd::checkFirstRunFiles()
{
    QCOMPARE(entriesOf(folder() + QStringLiteral("/Data")), kDataFiles);
    QCOMPARE(readBytes(dataFile(QStringLiteral("sms.txt"))), QByteArray());
    QCOMPARE(readBytes(dataFile(QStringLiteral("sms1.txt"))), QByteArray("32766"));
    QCOMPARE(readBytes(dataFile(QStringLiteral("sms2.txt"))), QByteArray("Bixel :) "));
}

// --- the tests ----------------------------------------------------------------

void TestEndToEnd::firstRun()
{
    // The caption and the icon name show the length 0, and the window has
    // the focus.
    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));

    // The X window is the client area and the menu bar above it; a window
    // manager's frame lies around it. Centred with the frame.
    const QRect g = m_x.geometry(window);
    QCOMPARE(g.width(), clientSize().width());
    QVERIFY2(g.height() > clientSize().height(), qPrintable(QStringLiteral("height %1").arg(g.height())));
    QVERIFY2(g.height() < clientSize().height() + 60,
             qPrintable(QStringLiteral("height %1: more than a menu bar above the client area").arg(g.height())));
    if (m_x.underWindowManager())
        QVERIFY2(m_x.frameExtents(window).top() > 0, "the window manager put no caption bar on the window");
    else
        QCOMPARE(m_x.frameExtents(window), QMargins());
    const QString centring = m_x.waitForCentring(window);
    QVERIFY2(centring.isEmpty(), qPrintable(centring));

    // The border icons: a window menu, a minimise box and a close box, no
    // maximise box and no resizing; a normal window of its own.
    QCOMPARE(m_x.property(window, QStringLiteral("_MOTIF_WM_HINTS")), kMainWindowMotifHints);
    QCOMPARE(m_x.property(window, QStringLiteral("_NET_WM_WINDOW_TYPE")), QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL"));
    QCOMPARE(m_x.windowProperty(window, QStringLiteral("WM_TRANSIENT_FOR")), Wid(0));
    // Where the window manager tells no actions (i3, awesome, herbstluftwm)
    // there is nothing to check against.
    const QString actions = m_x.property(window, QStringLiteral("_NET_WM_ALLOWED_ACTIONS"));
    const bool actionsTold = m_x.windowManager().offers(Offer::AllowedActions);
    if (actionsTold) {
        QVERIFY2(actions.contains(QLatin1String("_NET_WM_ACTION_MINIMIZE"))
                     && actions.contains(QLatin1String("_NET_WM_ACTION_CLOSE"))
                     && !actions.contains(QLatin1String("MAXIMIZE")) && !actions.contains(QLatin1String("RESIZE")),
                 qPrintable(actions));
    }

    // The task bar's icon: the question mark of the window icon, whole.
    const ToolRun icon = m_x.tool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                                        QStringLiteral("-notype"), QStringLiteral("-f"),
                                                        QStringLiteral("_NET_WM_ICON"), QStringLiteral("32c"),
                                                        QStringLiteral("=$0+\\n"), QStringLiteral("_NET_WM_ICON")});
    const QStringList values = QString::fromLatin1(icon.out).section(u'=', 1).trimmed().split(QStringLiteral(", "));
    QImage expected(QStringLiteral(POCITKO_ICON));
    QVERIFY2(!expected.isNull(), POCITKO_ICON " does not load");
    expected = expected.convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(values.size() >= 2 + 32 * 32, qPrintable(QStringLiteral("_NET_WM_ICON of %1 values").arg(values.size())));
    QCOMPARE(values.mid(0, 2), (QStringList{QStringLiteral("32"), QStringLiteral("32")}));
    int differing = 0;
    for (int i = 0; i < 32 * 32; ++i) {
        const QRgb pixel = expected.pixel(i % 32, i / 32);
        const QRgb shown = values.at(2 + i).toUInt();
        // Fully transparent pixels may differ in their colour alone.
        if (shown != pixel && (qAlpha(shown) != 0 || qAlpha(pixel) != 0))
            ++differing;
    }
    QCOMPARE(differing, 0);

    // A fixed size: the smallest and the largest size are the size itself.
    const ToolRun hints = m_x.tool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                                         QStringLiteral("WM_NORMAL_HINTS")});
    const QByteArray size = QStringLiteral("%1 by %2").arg(g.width()).arg(g.height()).toLatin1();
    QVERIFY2(hints.out.contains("minimum size: " + size) && hints.out.contains("maximum size: " + size),
             hints.out.constData());

    QCOMPARE(entriesOf(folder()), QStringList{QStringLiteral("Data")});
    checkFirstRunFiles();
    if (m_x.underWindowManager() && !actionsTold)
        QSKIP(qPrintable(m_x.windowManager().without(Offer::AllowedActions)));
}

void TestEndToEnd::exitWritesNothing_data()
{
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<QByteArray>("limit");
    QTest::addColumn<QByteArray>("buttonText");
    QTest::addColumn<QStringList>("exitKeys");

    const QByteArray messages = "Ahoj\r\n\xc8" "au, kde si?\r\n\r\nZajtra o 5\r\nDobr\xfd de\x9a\r\n";
    const QStringList escape = {QStringLiteral("Escape")};
    QTest::newRow("default files, Escape") << QByteArray() << QByteArray("32766") << QByteArray("Bixel :) ")
                                           << escape;
    QTest::newRow("messages, Escape") << messages << QByteArray("160") << QByteArray("Ahoj ") << escape;
    QTest::newRow("messages, Alt+K") << messages << QByteArray("160") << QByteArray("Ahoj ")
                                     << QStringList{QStringLiteral("alt+k")};
    QTest::newRow("messages, text typed, Escape")
        << messages << QByteArray("160") << QByteArray("Ahoj ")
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Escape")};
}

void TestEndToEnd::exitWritesNothing()
{
    QFETCH(QByteArray, messages);
    QFETCH(QByteArray, limit);
    QFETCH(QByteArray, buttonText);
    QFETCH(QStringList, exitKeys);

    QVERIFY(seedData(folder(), {messages, limit, buttonText}, Times::Aged));
    const QStringList before = snapshot(folder());

    QString why;
    QVERIFY2(openMainWindow(&why), qPrintable(why));
    QProcess *program = m_x.programs().constLast();

    QVERIFY(m_x.keys(exitKeys));
    QVERIFY2(endedWithZero(program, &why), qPrintable(why));
    QCOMPARE(snapshot(folder()), before);
}

void TestEndToEnd::startUpError_data()
{
    QTest::addColumn<QString>("kind"); // what stands where the message file belongs
    QTest::addColumn<bool>("otherFiles");
    QTest::addColumn<bool>("folderHoldsFile");

    QTest::newRow("only the folder sms.txt") << "folder" << false << false;
    QTest::newRow("folder sms.txt beside the other two files") << "folder" << true << false;
    QTest::newRow("folder sms.txt holding a file") << "folder" << false << true;
    // Opening a FIFO without a writer would wait for ever.
    QTest::newRow("a FIFO sms.txt") << "FIFO" << true << false;
    QTest::newRow("sms.txt a link to a device") << "device" << true << false;
}

void TestEndToEnd::startUpError()
{
    QFETCH(QString, kind);
    QFETCH(bool, otherFiles);
    QFETCH(bool, folderHoldsFile);

    const QString messages = dataFile(QStringLiteral("sms.txt"));
    const QByteArray encoded = QFile::encodeName(messages);
    if (kind == u"folder") {
        QVERIFY(QDir(folder()).mkpath(QStringLiteral("Data/sms.txt")));
    } else if (kind == u"FIFO") {
        QVERIFY(QDir(folder()).mkpath(QStringLiteral("Data")));
        QCOMPARE(::mkfifo(encoded.constData(), 0644), 0);
    } else {
        // As root a device node of the test's own, which is all a fault
        // could replace; else the null device, which only root may replace.
        QVERIFY(QDir(folder()).mkpath(QStringLiteral("Data")));
        QByteArray device = "/dev/null";
        if (::geteuid() == 0) {
            device = QFile::encodeName(folder() + QStringLiteral("/null"));
            QCOMPARE(::mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        }
        QCOMPARE(::symlink(device.constData(), encoded.constData()), 0);
    }
    if (otherFiles)
        QVERIFY(seedData(folder(), {std::nullopt, QByteArray("160"), QByteArray("Ahoj ")}));
    if (folderHoldsFile)
        QVERIFY(writeFile(dataFile(QStringLiteral("sms.txt/sms.txt")), "Ahoj\r\n"));
    QVERIFY(ageTree(folder()));
    const QStringList before = snapshot(folder());

    QProcess *program = startProgram(folder());
    QVERIFY2(program, "the program did not start");

    const WidList boxes = m_x.waitForWindows(kErrorBoxName, 1);
    QVERIFY2(boxes.size() == 1, qPrintable(QStringLiteral("error boxes seen: ") + toString(boxes)));
    const Wid box = boxes.first();
    QCOMPARE(m_x.property(box, QStringLiteral("_NET_WM_NAME")), kAppTitle);
    QCOMPARE(m_x.property(box, QStringLiteral("WM_NAME")), kAppTitle);

    // The box is all there is: no main window, shown or hidden.
    QCOMPARE(toString(m_x.windowsNamed(kMainWindowName, false)), toString({}));
    QCOMPARE(toString(m_x.viewableWindows()), toString({box}));
    QCOMPARE(program->state(), QProcess::Running);

    QVERIFY2(m_x.waitForFocus(box), "the error box never got the input focus");
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QString why;
    QVERIFY2(endedWithZero(program, &why), qPrintable(why));
    QCOMPARE(snapshot(folder()), before);
}

void TestEndToEnd::menuShortcutsDoNothing_data()
{
    QTest::addColumn<QStringList>("shortcuts");

    QTest::newRow("Ctrl+N") << QStringList{QStringLiteral("ctrl+n")};
    QTest::newRow("Ctrl+O") << QStringList{QStringLiteral("ctrl+o")};
    QTest::newRow("Ctrl+N, Ctrl+O") << QStringList{QStringLiteral("ctrl+n"), QStringLiteral("ctrl+o")};
    QTest::newRow("Alt+N") << QStringList{QStringLiteral("alt+n")};
    QTest::newRow("Alt+O") << QStringList{QStringLiteral("alt+o")};
}

void TestEndToEnd::f10PutsTheKeyboardOnTheMenuBar_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("dialog"); // none: the letter typed next reaches the field

    QTest::newRow("F10, Return, Return") << QStringList{QStringLiteral("F10"), QStringLiteral("Return"),
                                                        QStringLiteral("Return")}
                                         << kLimitDialogName;
    QTest::newRow("F10, Down, Down, Return")
        << QStringList{QStringLiteral("F10"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}
        << kButtonTextDialogName;
    QTest::newRow("F10, Right, Left, Down, Return")
        << QStringList{QStringLiteral("F10"), QStringLiteral("Right"), QStringLiteral("Left"), QStringLiteral("Down"),
                       QStringLiteral("Return")}
        << kLimitDialogName;
    QTest::newRow("F10, Escape") << QStringList{QStringLiteral("F10"), QStringLiteral("Escape")} << QString();
    QTest::newRow("F10, F10") << QStringList{QStringLiteral("F10"), QStringLiteral("F10")} << QString();
    QTest::newRow("Alt alone") << QStringList{QStringLiteral("alt"), QStringLiteral("Return"), QStringLiteral("Return")}
                               << kLimitDialogName;
    QTest::newRow("Alt alone, Escape") << QStringList{QStringLiteral("alt"), QStringLiteral("Escape")} << QString();
}

// F10, as a lone Alt, puts the keyboard on the menu bar with its first menu
// highlighted: the arrows move along it and into a menu, Return opens and
// runs, Escape or F10 again gives the keyboard back to the field, which is
// as it was: the letter typed next adds to its text.
void TestEndToEnd::f10PutsTheKeyboardOnTheMenuBar()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, dialog);
    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    QVERIFY(m_x.keys({QStringLiteral("a")}));
    QCOMPARE(waitForLength(window, 1), lengthText(1));
    const WidList shown = m_x.viewableWindows();
    QVERIFY(m_x.keys(keys));
    if (dialog.isEmpty()) {
        QVERIFY(m_x.keys({QStringLiteral("b")}));
        QCOMPARE(waitForLength(window, 2), lengthText(2));
        QCOMPARE(toString(m_x.viewableWindows()), toString(shown));
        return;
    }
    QVERIFY2(waitForDialog(dialog, &why), qPrintable(why));
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(waitForDialogGone(dialog, window, &why), qPrintable(why));
    QCOMPARE(lengthShown(window), lengthText(1));
}

void TestEndToEnd::keyboardMenuStaysUnderThePointer_data()
{
    QTest::addColumn<bool>("otherProgram"); // another program's window then takes the focus

    QTest::newRow("left alone") << false;
    QTest::newRow("another program takes the focus") << true;
}

// A menu opened from the keyboard stays open with the pointer standing where
// it drops down, on its first item: a window manager whose focus follows
// the pointer (twm) moves the input focus off the main window when the menu
// comes under the pointer, and that is no other program taking the
// keyboard. It stays past the time the toolkit waits for the focus to come
// back, and Return then runs the item the keyboard stands on. Another
// program's window taking the focus closes it.
void TestEndToEnd::keyboardMenuStaysUnderThePointer()
{
    QFETCH(bool, otherProgram);
    if (otherProgram && QStandardPaths::findExecutable(QStringLiteral("xmessage")).isEmpty())
        QSKIP("missing xmessage: install the package x11-utils");
    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    Wid other = 0;
    if (otherProgram) {
        // In the screen's corner, away from the main window and the pointer.
        QVERIFY(m_x.startProgram(QStringLiteral("xmessage"),
                                 {QStringLiteral("-geometry"), QStringLiteral("+0+0"), QStringLiteral("-name"),
                                  QStringLiteral("pocitkoother"), QStringLiteral("other")},
                                 folder()));
        other = m_x.waitForWindow(QStringLiteral("^pocitkoother$"), QStringLiteral("--classname"));
        QVERIFY(other);
    }
    const QRect g = m_x.geometry(window);
    const QPoint firstItem(g.x() + kSettingsMenuX + 40, clientOrigin(window).y() + kField.y());
    QVERIFY(m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(firstItem.x()),
                                                 QString::number(firstItem.y())})
                .ok());
    // The main window given the keyboard back: by the window manager's
    // activation, or directly where it takes no such request (twm).
    if (otherProgram
        && !m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window)}).ok())
        QVERIFY(m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QString::number(window)}).ok());
    QCOMPARE(pollFor([&] { return m_x.focusedWindow(); }, [&](Wid focused) { return focused == window; }), window);
    const WidList before = m_x.viewableWindows(true);
    QVERIFY(m_x.keys({QStringLiteral("F10"), QStringLiteral("Down")}));
    const Wid popup = pollFor(
        [&] {
            for (Wid id : m_x.viewableWindows(true)) {
                if (!before.contains(id))
                    return id;
            }
            return Wid(0);
        },
        [](Wid id) { return id != 0; });
    QVERIFY2(popup, qPrintable(QStringLiteral("no menu; windows now: ") + toString(m_x.viewableWindows(true))));
    QVERIFY2(m_x.geometry(popup).contains(firstItem), qPrintable(QStringLiteral("the menu is not under the pointer")));
    QTest::qWait(1000);
    QVERIFY2(m_x.viewableWindows(true).contains(popup),
             qPrintable(QStringLiteral("the menu closed; windows now: ") + toString(m_x.viewableWindows(true))));
    if (otherProgram) {
        QVERIFY(m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QString::number(other)}).ok());
        const bool closed =
            !pollFor([&] { return m_x.viewableWindows(true).contains(popup); }, [](bool open) { return !open; });
        // A window manager that gives the focus back at once (KWin) leaves
        // the program the keyboard.
        if (!closed && m_x.focusedWindow() != other)
            QSKIP("the window manager does not leave the focus on another program's window that takes it");
        QVERIFY2(closed, "the menu stayed open");
        return;
    }
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QVERIFY2(waitForDialog(kLimitDialogName, &why), qPrintable(why));
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(waitForDialogGone(kLimitDialogName, window, &why), qPrintable(why));
}

void TestEndToEnd::menuShortcutsDoNothing()
{
    QFETCH(QStringList, shortcuts);

    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    const WidList shown = m_x.viewableWindows();
    QVERIFY2(shown.contains(window), qPrintable(toString(shown)));

    QVERIFY(m_x.keys({QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(m_x.waitForProperty(window, QStringLiteral("_NET_WM_NAME"), kCaption + u'2'), kCaption + u'2');

    // The program handles keys in order, so once the letter typed after the
    // shortcuts has arrived, the shortcuts have been handled too. A menu
    // opened by one of them would have taken the letter.
    QVERIFY(m_x.keys(shortcuts + QStringList{QStringLiteral("c")}));
    const QString caption = pollFor([&] { return m_x.property(window, QStringLiteral("_NET_WM_NAME")); },
                                    [&](const QString &now) { return now != kCaption + u'2'; });
    QVERIFY2(caption != kCaption + u'2', qPrintable(QStringLiteral("the letter after the shortcuts never reached the field; windows now: ")
                                 + toString(m_x.viewableWindows())));
    QCOMPARE(caption, kCaption + u'3');
    QCOMPARE(m_x.property(window, QStringLiteral("_NET_WM_ICON_NAME")), QStringLiteral("3"));
    QCOMPARE(toString(m_x.viewableWindows()), toString(shown));
    QCOMPARE(m_x.focusedWindow(), window);
}

// The pixels of the selection's blue in a picture.
static int highlighted(const QImage &picture)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.blue() - c.red() > 80)
                ++count;
        }
    }
    return count;
}

// With the keyboard on the menu bar the title it stands on is highlighted,
// as an open menu's title is, and no other.
void TestEndToEnd::menuBarShowsWhereTheKeyboardIs()
{
    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    const QRect g = m_x.geometry(window);
    const int menuBarHeight = designedSize(window).height() - clientSize().height();
    // A band of each title around its middle.
    const QRect settings(g.x() + kSettingsMenuX - 10, g.y(), 20, menuBarHeight);
    const QRect about(g.x() + kAboutMenuX - 10, g.y(), 20, menuBarHeight);
    // Which titles are highlighted, once the picture shows what is expected.
    auto shown = [&](bool first, bool second) {
        return pollFor([&] { return std::make_pair(highlighted(m_x.grab(settings)) > 20, highlighted(m_x.grab(about)) > 20); },
                       [&](const std::pair<bool, bool> &now) { return now == std::make_pair(first, second); });
    };
    QCOMPARE(shown(false, false), std::make_pair(false, false));
    QVERIFY(m_x.keys({QStringLiteral("F10")}));
    QCOMPARE(shown(true, false), std::make_pair(true, false));
    QVERIFY(m_x.keys({QStringLiteral("Right")}));
    QCOMPARE(shown(false, true), std::make_pair(false, true));
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QCOMPARE(shown(false, false), std::make_pair(false, false));
}

void TestEndToEnd::secondCopy()
{
    QProcess *first = startProgram(folder());
    QVERIFY2(first, "the first copy did not start");
    WidList found = m_x.waitForWindows(kMainWindowName, 1);
    QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("main windows seen: ") + toString(found)));
    const Wid firstWindow = found.first();
    QCOMPARE(m_x.property(firstWindow, QStringLiteral("_NET_WM_PID")), QString::number(first->processId()));
    QCOMPARE(m_x.waitForProperty(firstWindow, QStringLiteral("_NET_WM_NAME"), kCaption + u'0'), kCaption + u'0');

    QProcess *second = startProgram(folder());
    QVERIFY2(second, "the second copy did not start");
    found = m_x.waitForWindows(kMainWindowName, 2);
    QVERIFY2(found.size() == 2, qPrintable(QStringLiteral("main windows seen: ") + toString(found)));
    QVERIFY(found.contains(firstWindow));
    const Wid secondWindow = found.first() == firstWindow ? found.last() : found.first();
    QCOMPARE(m_x.property(secondWindow, QStringLiteral("_NET_WM_PID")), QString::number(second->processId()));
    QCOMPARE(m_x.waitForProperty(secondWindow, QStringLiteral("_NET_WM_NAME"), kCaption + u'0'), kCaption + u'0');
    QCOMPARE(m_x.property(secondWindow, QStringLiteral("_NET_WM_ICON_NAME")), QStringLiteral("0"));
    // A window manager that tells the frame only after the map has each
    // window centred once more then: both end where the first one stands.
    const QString firstCentring = m_x.waitForCentring(firstWindow);
    QVERIFY2(firstCentring.isEmpty(), qPrintable(QStringLiteral("first copy: ") + firstCentring));
    const QString secondCentring = m_x.waitForCentring(secondWindow);
    QVERIFY2(secondCentring.isEmpty(), qPrintable(QStringLiteral("second copy: ") + secondCentring));
    QCOMPARE(m_x.geometry(secondWindow), m_x.geometry(firstWindow));

    // The copy started last has the focus; each one ends on its own.
    QString why;
    QVERIFY2(m_x.waitForFocus(secondWindow), "the second copy never got the input focus");
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(endedWithZero(second, &why), qPrintable(QStringLiteral("second copy: ") + why));
    QCOMPARE(first->state(), QProcess::Running);
    // xdotool's search for visible windows may miss every window while the
    // window manager takes down the frame of the one that went: asked again.
    QCOMPARE(toString(m_x.waitForWindows(kMainWindowName, 1)), toString({firstWindow}));

    const ToolRun focus = m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QString::number(firstWindow)});
    QVERIFY(focus.ok());
    QVERIFY2(m_x.waitForFocus(firstWindow), "the first copy never got the input focus back");
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(endedWithZero(first, &why), qPrintable(QStringLiteral("first copy: ") + why));

    checkFirstRunFiles();
}

void TestEndToEnd::typingShowsLength_data()
{
    QTest::addColumn<QStringList>("erase");

    QStringList backSpaces = {QStringLiteral("End")};
    for (int i = 0; i < 15; ++i)
        backSpaces.append(QStringLiteral("BackSpace"));
    QTest::newRow("BackSpace") << backSpaces;
    QTest::newRow("Ctrl+A, Delete") << QStringList{QStringLiteral("ctrl+a"), QStringLiteral("Delete")};
    QTest::newRow("Alt+Y (V&ymaž)") << QStringList{QStringLiteral("alt+y")};
}

void TestEndToEnd::typingShowsLength()
{
    QFETCH(QStringList, erase);

    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));

    // č is one character, as every letter.
    QVERIFY(m_x.type(kAhoj));
    QCOMPARE(waitForLength(window, 6), lengthText(6));

    // The picture puts the button text in front of the message.
    QVERIFY(m_x.click(clientOrigin(window) + kPicture));
    QCOMPARE(waitForLength(window, 15), lengthText(15));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QCOMPARE(waitForFile(dataFile(QStringLiteral("sms.txt")), "Bixel :) " + kAhojLine), "Bixel :) " + kAhojLine);
    QCOMPARE(lengthShown(window), lengthText(15));

    QVERIFY(m_x.keys(erase));
    QCOMPARE(waitForLength(window, 0), lengthText(0));
    // The field still has the focus.
    QVERIFY(m_x.keys({QStringLiteral("x")}));
    QCOMPARE(waitForLength(window, 1), lengthText(1));
    QCOMPARE(m_x.focusedWindow(), window);
}

void TestEndToEnd::saveAndCopy()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        QSKIP("missing xclip: install the package xclip");

    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    QVERIFY(m_x.type(kAhoj));
    QCOMPARE(waitForLength(window, 6), lengthText(6));

    const QString messages = dataFile(QStringLiteral("sms.txt"));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QCOMPARE(waitForFile(messages, kAhojLine), kAhojLine);
    QCOMPARE(m_x.waitForClipboard(kAhoj), kAhoj);
    QCOMPARE(lengthShown(window), lengthText(6));

    // The same text once more is a second, equal line.
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QCOMPARE(waitForFile(messages, kAhojLine + kAhojLine), kAhojLine + kAhojLine);
    QCOMPARE(m_x.waitForClipboard(kAhoj), kAhoj);
    QCOMPARE(lengthShown(window), lengthText(6));

    // The field kept the text wholly selected: the next letter begins a new
    // message.
    QVERIFY(m_x.keys({QStringLiteral("x")}));
    QCOMPARE(waitForLength(window, 1), lengthText(1));
    QCOMPARE(readBytes(messages), kAhojLine + kAhojLine);
}

void TestEndToEnd::deleteSelected_data()
{
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("remaining");

    const QByteArray three = "Prv\xe1\r\nDruh\xe1\r\nTretia\r\n";
    QTest::newRow("the second of three") << three << 1 << QByteArray("Prv\xe1\r\nTretia\r\n");
    QTest::newRow("the first of three") << three << 0 << QByteArray("Druh\xe1\r\nTretia\r\n");
    // By the selection, not by the text: the equal first line stays.
    QTest::newRow("the last, equal to the first") << QByteArray("Ahoj\r\n\xc8" "au\r\nAhoj\r\n") << 2
                                                  << QByteArray("Ahoj\r\n\xc8" "au\r\n");
}

void TestEndToEnd::deleteSelected()
{
    QFETCH(QByteArray, messages);
    QFETCH(int, row);
    QFETCH(QByteArray, remaining);

    QVERIFY(seedData(folder(), {messages, QByteArray("160"), QByteArray("Ahoj ")}, Times::Aged));
    const QStringList before = snapshot(folder());

    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    const QPoint origin = clientOrigin(window);
    const QPoint item = origin
        + QPoint(kListLeft + 40, kListTop + kListBorder + row * kListRowHeight + kListRowHeight / 2);

    // Escape answers no: nothing is written.
    QVERIFY(m_x.click(item));
    QVERIFY(m_x.click(origin + kDeleteButton));
    QVERIFY2(waitForDialog(kConfirmName, &why), qPrintable(why));
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(waitForDialogGone(kConfirmName, window, &why), qPrintable(why));
    QCOMPARE(snapshot(folder()), before);

    // The item is still selected and the command still armed. Once the
    // question is up again, the first command has surely ended; the focus
    // stayed on "Áno", so Return answers yes.
    QVERIFY(m_x.click(origin + kDeleteButton));
    QVERIFY2(waitForDialog(kConfirmName, &why), qPrintable(why));
    QCOMPARE(snapshot(folder()), before);
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QCOMPARE(waitForFile(dataFile(QStringLiteral("sms.txt")), remaining), remaining);
    QVERIFY2(waitForDialogGone(kConfirmName, window, &why), qPrintable(why));

    // The main window takes input again. No item is selected any more, so a
    // click on the delete button asks nothing: the letter after it reaches
    // the field, not a question.
    QVERIFY(m_x.click(origin + kField));
    QVERIFY(m_x.click(origin + kDeleteButton));
    QVERIFY(m_x.keys({QStringLiteral("x")}));
    QCOMPARE(waitForLength(window, 1), lengthText(1));
    QCOMPARE(toString(m_x.windowsNamed(kConfirmName)), toString({}));
    QCOMPARE(m_x.focusedWindow(), window);
    QCOMPARE(readBytes(dataFile(QStringLiteral("sms.txt"))), remaining);
    QCOMPARE(readBytes(dataFile(QStringLiteral("sms1.txt"))), QByteArray("160"));
    QCOMPARE(readBytes(dataFile(QStringLiteral("sms2.txt"))), QByteArray("Ahoj "));
}

void TestEndToEnd::limitFromMenu()
{
    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    const QRect g = m_x.geometry(window);
    const int menuBarHeight = designedSize(window).height() - clientSize().height();

    // "Nastavenie" is the first item of the menu bar; its menu opens below it.
    const WidList popupsBefore = m_x.viewableWindows(true);
    const Wid popup = openMenuPopup(window, kSettingsMenuX);
    QVERIFY2(popup, "the menu did not open");
    QCOMPARE(m_x.viewableWindows(true).size(), popupsBefore.size() + 1);
    const QRect p = m_x.geometry(popup);
    QVERIFY2(qAbs(p.y() - (g.y() + menuBarHeight)) <= 3 && p.x() >= g.x() && p.x() < g.x() + 40,
             qPrintable(QStringLiteral("menu at %1, %2 for a window at %3, %4")
                            .arg(p.x()).arg(p.y()).arg(g.x()).arg(g.y())));

    // Its first item of two is "Obmedzenie".
    QVERIFY(m_x.click(QPoint(p.x() + p.width() / 2, p.y() + p.height() / 4)));
    const Wid dialog = waitForDialog(kLimitDialogName, &why);
    QVERIFY2(dialog, qPrintable(why));
    QCOMPARE(toString(m_x.viewableWindows(true)), toString(popupsBefore));
    const QRect d = m_x.geometry(dialog);
    QCOMPARE(d.size(), QSize(214, 104));

    QVERIFY(m_x.click(d.topLeft() + kLimit160));
    QVERIFY(m_x.click(d.topLeft() + kLimitOk));
    QCOMPARE(waitForFile(dataFile(QStringLiteral("sms1.txt")), "160"), QByteArray("160"));
    QVERIFY2(waitForDialogGone(kLimitDialogName, window, &why), qPrintable(why));

    // The limit holds at once. The BackSpace after the letters shows that
    // all of them were handled, the ten refused too.
    QVERIFY(m_x.type(QStringLiteral("abcdefghij").repeated(17)));
    QCOMPARE(waitForLength(window, 160), lengthText(160));
    QVERIFY(m_x.keys({QStringLiteral("BackSpace")}));
    QCOMPARE(waitForLength(window, 159), lengthText(159));
}

void TestEndToEnd::clipboardOutlivesProgram()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        QSKIP("missing xclip: install the package xclip");
    QVERIFY2(QFileInfo(QStringLiteral(POCITKO_KEEPER)).isExecutable(), POCITKO_KEEPER " is not built");

    QString why;
    const Wid window = saveAhoj(&why);
    QVERIFY2(window, qPrintable(why));
    QProcess *program = m_x.programs().constLast();
    QCOMPARE(m_x.processesOf(QStringLiteral(POCITKO_KEEPER)), QList<pid_t>());

    // The program has ended, so whoever serves the text now is the keeper
    // that it left behind.
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(endedWithZero(program, &why), qPrintable(why));
    QCOMPARE(waitForKeepers(1), 1);
    QCOMPARE(m_x.waitForClipboard(kAhoj), kAhoj);
    // Read once, it goes on serving.
    QCOMPARE(m_x.clipboardText(), kAhoj);
    QCOMPARE(waitForKeepers(1), 1);

    // Another program takes the clipboard: the keeper has nothing left to
    // do and ends.
    QProcess *other = m_x.startClient(QStringLiteral("xclip"),
                                  {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i"),
                                   QStringLiteral("-quiet")},
                                  "other");
    QVERIFY2(other, "xclip did not start");
    QVERIFY2(waitForKeepers(0) == 0, "the keeper still runs after another program took the clipboard");
    QCOMPARE(m_x.waitForClipboard(QStringLiteral("other")), QStringLiteral("other"));
    QCOMPARE(other->state(), QProcess::Running);
}

void TestEndToEnd::keeperAfterAManagerThatDoesNotTakeTheText_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QStringList>("exitKeys");

    QTest::newRow("never answers") << "silent" << QStringList{QStringLiteral("Escape")};
    QTest::newRow("refuses") << "refuse" << QStringList{QStringLiteral("Escape")};
    // A yes with no owner of the clipboard after it.
    QTest::newRow("says yes, keeps nothing") << "accept" << QStringList{QStringLiteral("Escape")};
    // The selected text is the X selection, which Qt too offers a manager.
    QTest::newRow("never answers, text selected")
        << "silent" << QStringList{QStringLiteral("shift+Left"), QStringLiteral("Escape")};
}

// A clipboard manager that does not take the text at exit: the program is
// asked once, and then leaves its keeper to serve the text after all.
void TestEndToEnd::keeperAfterAManagerThatDoesNotTakeTheText()
{
    QFETCH(QString, manager);
    QFETCH(QStringList, exitKeys);
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        QSKIP("missing xclip: install the package xclip");
    QVERIFY2(QFileInfo(QStringLiteral(POCITKO_KEEPER)).isExecutable(), POCITKO_KEEPER " is not built");
    QVERIFY2(QFileInfo(QStringLiteral(POCITKO_SELECTION_OWNER)).isExecutable(), POCITKO_SELECTION_OWNER " is not built");
    QProcess *fake = startSelectionOwner(QStringLiteral("CLIPBOARD_MANAGER"), manager);
    QVERIFY2(fake, "the clipboard manager did not start");

    QString why;
    const Wid window = saveAhoj(&why);
    QVERIFY2(window, qPrintable(why));
    QProcess *program = m_x.programs().constLast();
    QVERIFY(m_x.keys(exitKeys));
    QVERIFY2(endedWithZero(program, &why), qPrintable(why));
    // The keeper owned the clipboard before the program ended.
    QCOMPARE(m_x.clipboardText(), kAhoj);
    QByteArray asked;
    (void)QTest::qWaitFor([&] { return (asked += fake->readAll()).contains('\n'); }, kWaitMs);
    QCOMPARE(waitForKeepers(1), 1);
    QCOMPARE(m_x.waitForClipboard(kAhoj), kAhoj);
    // One request to the manager, so one wait at most.
    QCOMPARE(asked + fake->readAll(), QByteArray("SAVE_TARGETS\n"));
}

// The program ends only once the keeper owns the clipboard: a paste at once
// after the end finds the text, every time.
void TestEndToEnd::clipboardReadAtOnceAfterTheEnd()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        QSKIP("missing xclip: install the package xclip");
    QVERIFY2(QFileInfo(QStringLiteral(POCITKO_KEEPER)).isExecutable(), POCITKO_KEEPER " is not built");

    for (int run = 1; run <= 5; ++run) {
        m_x.endPrograms();
        endKeepers();
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY2(m_folder->isValid(), "no temporary folder");
        QString why;
        const Wid window = saveAhoj(&why);
        QVERIFY2(window, qPrintable(QStringLiteral("run %1: ").arg(run) + why));
        QProcess *program = m_x.programs().constLast();
        QVERIFY(m_x.keys({QStringLiteral("Escape")}));
        QVERIFY2(endedWithZero(program, &why), qPrintable(QStringLiteral("run %1: ").arg(run) + why));
        const QString pasted = m_x.clipboardText();
        QVERIFY2(pasted == kAhoj, qPrintable(QStringLiteral("run %1: the clipboard holds %2").arg(run).arg(pasted)));
        QCOMPARE(m_x.processesOf(QStringLiteral(POCITKO_KEEPER)).size(), 1);
    }
}

// A text that another program copies while the program hands its own over
// (here while it waits for a manager that never answers) stays: no keeper
// takes the clipboard back with the program's older text.
void TestEndToEnd::copyDuringTheHandOverStays()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        QSKIP("missing xclip: install the package xclip");
    QVERIFY2(QFileInfo(QStringLiteral(POCITKO_SELECTION_OWNER)).isExecutable(), POCITKO_SELECTION_OWNER " is not built");
    QProcess *fake = startSelectionOwner(QStringLiteral("CLIPBOARD_MANAGER"), QStringLiteral("silent"));
    QVERIFY2(fake, "the clipboard manager did not start");

    QString why;
    const Wid window = saveAhoj(&why);
    QVERIFY2(window, qPrintable(why));
    QProcess *program = m_x.programs().constLast();
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QByteArray asked;
    QVERIFY2(QTest::qWaitFor([&] { return (asked += fake->readAll()).contains('\n'); }, kWaitMs),
             "the program never asked the clipboard manager");
    QCOMPARE(program->state(), QProcess::Running);
    QProcess *other = m_x.startClient(QStringLiteral("xclip"),
                                      {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i"),
                                       QStringLiteral("-quiet")},
                                      "other");
    QVERIFY2(other, "xclip did not start");
    QCOMPARE(m_x.waitForClipboard(QStringLiteral("other")), QStringLiteral("other"));
    QVERIFY2(endedWithZero(program, &why), qPrintable(why));
    QTest::qWait(1000);
    QCOMPARE(m_x.clipboardText(), QStringLiteral("other"));
    QCOMPARE(m_x.processesOf(QStringLiteral(POCITKO_KEEPER)), QList<pid_t>());
    QCOMPARE(other->state(), QProcess::Running);
}

// The keeper claims the clipboard with the time it is given, the time the
// program took it with: where anyone copied since, the X server refuses the
// claim, and the keeper ends with the copy left in place.
void TestEndToEnd::keeperRefusedAfterALaterCopy()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        QSKIP("missing xclip: install the package xclip");
    QVERIFY2(QFileInfo(QStringLiteral(POCITKO_KEEPER)).isExecutable(), POCITKO_KEEPER " is not built");
    QVERIFY2(QFileInfo(QStringLiteral(POCITKO_SELECTION_OWNER)).isExecutable(), POCITKO_SELECTION_OWNER " is not built");
    // A time the copy comes after: the X server's clock has moved on from it.
    const quint32 before = serverTime();
    QVERIFY2(before != 0, "the X server told no time");
    QVERIFY2(pollFor([&] { return serverTime(); }, [&](quint32 now) { return now > before; }) > before,
             "the X server's time stands still");
    QProcess *other = m_x.startClient(QStringLiteral("xclip"),
                                      {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i"),
                                       QStringLiteral("-quiet")},
                                      "other");
    QVERIFY2(other, "xclip did not start");
    QCOMPARE(m_x.waitForClipboard(QStringLiteral("other")), QStringLiteral("other"));

    QProcess *keeper = m_x.startClient(QStringLiteral(POCITKO_KEEPER), {}, QByteArray::number(before) + '\n' + kAhoj.toUtf8());
    QVERIFY2(keeper, "the keeper did not start");
    QString why;
    QVERIFY2(endedWithZero(keeper, &why), qPrintable(why));
    QTest::qWait(1000);
    QCOMPARE(m_x.clipboardText(), QStringLiteral("other"));
    QCOMPARE(other->state(), QProcess::Running);
}

// Another program that claims the clipboard with exactly the keeper's time
// (which Qt would take for a loss from before its own claim) ends the keeper
// all the same: the X server names another owner.
void TestEndToEnd::keeperEndsOnAClaimAtItsOwnTime()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        QSKIP("missing xclip: install the package xclip");
    QVERIFY2(QFileInfo(QStringLiteral(POCITKO_KEEPER)).isExecutable(), POCITKO_KEEPER " is not built");
    QVERIFY2(QFileInfo(QStringLiteral(POCITKO_SELECTION_OWNER)).isExecutable(), POCITKO_SELECTION_OWNER " is not built");

    QString why;
    const Wid window = saveAhoj(&why);
    QVERIFY2(window, qPrintable(why));
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(endedWithZero(m_x.programs().constLast(), &why), qPrintable(why));
    QCOMPARE(waitForKeepers(1), 1);
    QCOMPARE(m_x.waitForClipboard(kAhoj), kAhoj);

    QProcess *claim = startSelectionOwner(QStringLiteral("CLIPBOARD"), QStringLiteral("silent"),
                                          {QStringLiteral("owners-time")});
    QVERIFY2(claim, "the claim at the keeper's time did not start or was refused");
    QVERIFY2(waitForKeepers(0) == 0, "the keeper still runs after a claim at its own time");
    QCOMPARE(claim->state(), QProcess::Running);
}

// A text larger than one X request can carry (16 MiB with BIG-REQUESTS) is
// served in parts (INCR), whole.
void TestEndToEnd::keeperServesALargeTextInParts()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        QSKIP("missing xclip: install the package xclip");
    QVERIFY2(QFileInfo(QStringLiteral(POCITKO_KEEPER)).isExecutable(), POCITKO_KEEPER " is not built");
    QVERIFY2(QFileInfo(QStringLiteral(POCITKO_SELECTION_OWNER)).isExecutable(), POCITKO_SELECTION_OWNER " is not built");
    // A fresh X server, whose clipboard no one took yet: its time now is a
    // time to claim it with.
    QString why;
    QVERIFY2(startSession(QSize(kScreenWidth, kScreenHeight), &why), qPrintable(why));
    const quint32 now = serverTime();
    QVERIFY2(now != 0, "the X server told no time");
    const QByteArray text = QByteArray("Ahoj \xc4\x8d\n").repeated(2'500'000);
    QProcess *keeper = m_x.startClient(QStringLiteral(POCITKO_KEEPER), {}, QByteArray::number(now) + '\n' + text);
    QVERIFY2(keeper, "the keeper did not start");
    // Once the keeper serves the clipboard (its targets are a short read),
    // the text is read once, with time for a loaded machine to move 20 MB.
    const ToolRun targets = pollFor(
        [&] {
            return m_x.tool(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                      QStringLiteral("clipboard"), QStringLiteral("-t"),
                                                      QStringLiteral("TARGETS")});
        },
        [](const ToolRun &r) { return r.ok() && r.out.contains("UTF8_STRING"); });
    QVERIFY2(targets.ok() && targets.out.contains("UTF8_STRING"),
             qPrintable(QStringLiteral("the keeper offers no text: ") + QString::fromUtf8(targets.out)));
    const ToolRun run = m_x.tool(QStringLiteral("xclip"),
                                 {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                  QStringLiteral("-t"), QStringLiteral("UTF8_STRING")},
                                 120000);
    QVERIFY2(run.ok(), "xclip read no text");
    QCOMPARE(run.out.size(), text.size());
    QVERIFY(run.out == text);
    QCOMPARE(keeper->state(), QProcess::Running);
}

// A clipboard manager that takes the text is asked once, owns the clipboard
// when the program has ended, and the whole end keeps within the 5 s that
// Qt waits for a manager.
void TestEndToEnd::managerThatTakesTheTextIsAskedOnce()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        QSKIP("missing xclip: install the package xclip");
    QVERIFY2(QFileInfo(QStringLiteral(POCITKO_SELECTION_OWNER)).isExecutable(), POCITKO_SELECTION_OWNER " is not built");
    QProcess *manager = startSelectionOwner(QStringLiteral("CLIPBOARD_MANAGER"), QStringLiteral("take"));
    QVERIFY2(manager, "the clipboard manager did not start");

    QString why;
    const Wid window = saveAhoj(&why);
    QVERIFY2(window, qPrintable(why));
    QProcess *program = m_x.programs().constLast();
    QElapsedTimer sinceEscape;
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    sinceEscape.start();
    QVERIFY2(program->waitForFinished(5000), "the program still runs 5 s after Escape");
    const qint64 tookMs = sinceEscape.elapsed();
    QVERIFY2(tookMs < 5000, qPrintable(QStringLiteral("the end took %1 ms").arg(tookMs)));
    QVERIFY2(endedWithZero(program, &why), qPrintable(why));
    // The manager serves the text, at once, and no keeper runs.
    QCOMPARE(m_x.clipboardText(), kAhoj);
    QCOMPARE(m_x.processesOf(QStringLiteral(POCITKO_KEEPER)), QList<pid_t>());
    // Asked once: a second request would have come before the program ended.
    QByteArray asked;
    (void)QTest::qWaitFor([&] { return (asked += manager->readAll()).contains('\n'); }, kWaitMs);
    QCOMPARE(asked + manager->readAll(), QByteArray("SAVE_TARGETS\n"));
}

void TestEndToEnd::noKeeperWithoutClipboard_data()
{
    QTest::addColumn<QStringList>("exitKeys");

    QTest::newRow("Escape at once") << QStringList{QStringLiteral("Escape")};
    QTest::newRow("text typed, not saved")
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Escape")};
    // Selected text is the X primary selection, not the clipboard.
    QTest::newRow("text typed and selected, not saved")
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("ctrl+a"), QStringLiteral("Escape")};
}

void TestEndToEnd::noKeeperWithoutClipboard()
{
    QFETCH(QStringList, exitKeys);
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        QSKIP("missing xclip: install the package xclip");

    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    QVERIFY(m_x.keys(exitKeys));
    QVERIFY2(endedWithZero(m_x.programs().constLast(), &why), qPrintable(why));

    // A keeper is forked before the program ends: it would be there now,
    // as the keeper or, before its exec, as a copy of the program.
    QCOMPARE(m_x.processesOf(QStringLiteral(POCITKO_KEEPER)), QList<pid_t>());
    QCOMPARE(m_x.processesOf(QStringLiteral(POCITKO_BINARY)), QList<pid_t>());
    QCOMPARE(m_x.clipboardText(), QStringLiteral("<no text on the clipboard>"));
}

// Two copies in one folder, each saving its own list whole: the last writer
// wins, and the file always holds one whole list or the other.
void TestEndToEnd::twoCopiesSaveInTurn()
{
    QString why;
    const Wid first = openMainWindow(&why);
    QVERIFY2(first, qPrintable(why));
    QProcess *firstCopy = m_x.programs().constLast();
    const QString messages = dataFile(QStringLiteral("sms.txt"));
    QCOMPARE(readBytes(messages), QByteArray());

    QVERIFY(m_x.type(QStringLiteral("a1")));
    QCOMPARE(waitForLength(first, 2), lengthText(2));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QCOMPARE(waitForChange(messages, ""), QByteArray("a1\r\n"));

    // The second copy loads the file as the first one left it.
    QProcess *secondCopy = startProgram(folder());
    QVERIFY2(secondCopy, "the second copy did not start");
    const WidList found = m_x.waitForWindows(kMainWindowName, 2);
    QVERIFY2(found.size() == 2, qPrintable(QStringLiteral("main windows seen: ") + toString(found)));
    const Wid second = found.first() == first ? found.last() : found.first();
    QCOMPARE(waitForLength(second, 0), lengthText(0));
    QVERIFY2(m_x.waitForFocus(second), "the second copy never got the input focus");
    QVERIFY(m_x.type(QStringLiteral("b1")));
    QCOMPARE(waitForLength(second, 2), lengthText(2));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QCOMPARE(waitForChange(messages, "a1\r\n"), QByteArray("a1\r\nb1\r\n"));

    // Each copy takes in what the other saved before it writes: the first
    // one never showed b1, and keeps it all the same. The text that a save
    // left wholly selected gives way to the next one.
    auto saveIn = [&](Wid window, const QByteArray &old, const QByteArray &expected) {
        const ToolRun focus = m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QString::number(window)});
        QVERIFY(focus.ok());
        QVERIFY2(m_x.waitForFocus(window), "a copy never got the input focus back");
        QVERIFY(m_x.type(window == first ? QStringLiteral("a2") : QStringLiteral("b2")));
        QCOMPARE(waitForLength(window, 2), lengthText(2));
        QVERIFY(m_x.keys({QStringLiteral("Return")}));
        QCOMPARE(waitForChange(messages, old), expected);
    };
    saveIn(first, "a1\r\nb1\r\n", "a1\r\nb1\r\na2\r\n");
    if (QTest::currentTestFailed())
        return;
    saveIn(second, "a1\r\nb1\r\na2\r\n", "a1\r\nb1\r\na2\r\nb2\r\n");
    if (QTest::currentTestFailed())
        return;

    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(endedWithZero(secondCopy, &why), qPrintable(QStringLiteral("second copy: ") + why));
    const ToolRun focus = m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QString::number(first)});
    QVERIFY(focus.ok());
    QVERIFY2(m_x.waitForFocus(first), "the first copy never got the input focus back");
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(endedWithZero(firstCopy, &why), qPrintable(QStringLiteral("first copy: ") + why));

    QCOMPARE(readBytes(messages), QByteArray("a1\r\nb1\r\na2\r\nb2\r\n"));
    QCOMPARE(entriesOf(folder() + QStringLiteral("/Data")), kDataFiles);
}

// Whether a process other than the test could take the lock on the folder
// now (the test's own descriptor would share a lock it holds).
static bool folderLockFree(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = -1;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first copy stalls in its save while it holds the lock on Data (its
// fsync held back for seconds, as a slow disk does). The second copy's save
// meanwhile waits a while, then fails visibly and writes nothing; once the
// first copy's save is through, the second one's next save keeps both
// copies' messages.
void TestEndToEnd::stalledCopyLosesNothing()
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed");
    // Seeded whole, so that no first-run write syncs anything.
    QVERIFY(seedData(folder(), {QByteArray("old\r\n"), QByteArray("32766"), QByteArray("Bixel :) ")}));
    const QString messages = dataFile(QStringLiteral("sms.txt"));
    QString why;
    const Wid first = openMainWindow(&why);
    QVERIFY2(first, qPrintable(why));
    QProcess *firstCopy = m_x.programs().constLast();
    QProcess *secondCopy = startProgram(folder());
    QVERIFY2(secondCopy, "the second copy did not start");
    const WidList found = m_x.waitForWindows(kMainWindowName, 2);
    QVERIFY2(found.size() == 2, qPrintable(QStringLiteral("main windows seen: ") + toString(found)));
    const Wid second = found.first() == first ? found.last() : found.first();
    QCOMPARE(waitForLength(second, 0), lengthText(0));

    // The first copy's next fsync takes 8 s.
    QProcess *stall = m_x.startProgram(strace, {QStringLiteral("-p"), QString::number(firstCopy->processId()),
                                                QStringLiteral("-e"), QStringLiteral("trace=fsync"),
                                                QStringLiteral("-e"),
                                                QStringLiteral("inject=fsync:delay_enter=8000000:when=1"),
                                                QStringLiteral("-o"), QStringLiteral("/dev/null")},
                                       folder());
    QVERIFY(stall);
    const bool attached = QTest::qWaitFor([&] {
        return stall->state() != QProcess::Running
            || QString::fromLocal8Bit(stall->readAll()).contains(QStringLiteral("attached"));
    }, kWaitMs);
    if (!attached || stall->state() != QProcess::Running)
        QSKIP("strace cannot attach to the program here");

    auto focus = [&](Wid window) {
        const ToolRun run = m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QString::number(window)});
        return run.ok() && m_x.waitForFocus(window);
    };
    QVERIFY2(focus(first), "the first copy never got the input focus");
    QVERIFY(m_x.type(QStringLiteral("a")));
    QCOMPARE(waitForLength(first, 1), lengthText(1));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QVERIFY2(QTest::qWaitFor([&] { return !folderLockFree(folder() + QStringLiteral("/Data")); }, kWaitMs),
             "the first copy's save never took the lock");

    QVERIFY2(focus(second), "the second copy never got the input focus");
    QVERIFY(m_x.type(QStringLiteral("b")));
    QCOMPARE(waitForLength(second, 1), lengthText(1));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    const WidList boxes = m_x.waitForWindows(kErrorBoxAfterOneLetter, 1);
    QVERIFY2(boxes.size() == 1, qPrintable(QStringLiteral("error boxes seen: ") + toString(boxes)));
    QCOMPARE(m_x.property(boxes.first(), QStringLiteral("_NET_WM_PID")), QString::number(secondCopy->processId()));
    // Still the stall: the first copy has not written, nor has the second.
    QCOMPARE(readBytes(messages), QByteArray("old\r\n"));
    QVERIFY2(m_x.waitForFocus(boxes.first()), "the error box never got the input focus");
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QVERIFY2(waitForDialogGone(kErrorBoxAfterOneLetter, second, &why), qPrintable(why));

    // The first copy's save ends; the second copy's next one takes it in.
    QCOMPARE(waitForChange(messages, "old\r\n"), QByteArray("old\r\na\r\n"));
    QVERIFY2(QTest::qWaitFor([&] { return folderLockFree(folder() + QStringLiteral("/Data")); }, kWaitMs),
             "the first copy never let the lock go");
    // strace lets the first copy go before it ends: a leak check at exit
    // cannot run in a traced process.
    stall->terminate();
    QVERIFY2(stall->waitForFinished(kWaitMs), "strace did not let the first copy go");
    QVERIFY(m_x.type(QStringLiteral("2")));
    QCOMPARE(waitForLength(second, 2), lengthText(2));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QCOMPARE(waitForChange(messages, "old\r\na\r\n"), QByteArray("old\r\na\r\nb\r\nb2\r\n"));

    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(endedWithZero(secondCopy, &why), qPrintable(QStringLiteral("second copy: ") + why));
    QVERIFY2(focus(first), "the first copy never got the input focus back");
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(endedWithZero(firstCopy, &why), qPrintable(QStringLiteral("first copy: ") + why));
    QCOMPARE(readBytes(messages), QByteArray("old\r\na\r\nb\r\nb2\r\n"));
    QCOMPARE(entriesOf(folder() + QStringLiteral("/Data")), kDataFiles);
}

// Started in a folder whose name is Latin-2 bytes, not UTF-8, the program
// saves, deletes and writes both settings there.
void TestEndToEnd::folderNameNotUtf8()
{
    const QByteArray name("lat2\xe8\xe1p");
    const QByteArray odd = QFile::encodeName(folder()) + '/' + name;
    QVERIFY(::mkdir(odd.constData(), 0700) == 0);
    // Its files go before the folder does, which cannot remove them itself.
    struct Remove
    {
        QByteArray odd;
        ~Remove()
        {
            for (const char *file : {"/Data/sms.txt", "/Data/sms1.txt", "/Data/sms2.txt"})
                ::unlink((odd + file).constData());
            ::rmdir((odd + "/Data").constData());
            ::rmdir(odd.constData());
        }
    } remove{odd};
    auto waitForBytes = [&](const char *file, const QByteArray &expected) {
        return pollFor([&] { return bytesAtPath(odd + "/Data/" + file); },
                       [&](const QByteArray &bytes) { return bytes == expected; });
    };

    // The shell enters the folder by its bytes, and becomes the program.
    QVERIFY(startProgram(folder(), {QStringLiteral("sh"), QStringLiteral("-c"),
                                    QStringLiteral("cd \"$(printf 'lat2\\350\\341p')\" && exec \"$0\"")}));
    const WidList found = m_x.waitForWindows(kMainWindowName, 1);
    QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("main windows seen: ") + toString(found)));
    const Wid window = found.first();
    QCOMPARE(waitForLength(window, 0), lengthText(0));
    QVERIFY2(m_x.waitForFocus(window), "the main window never got the input focus");
    QCOMPARE(waitForBytes("sms1.txt", "32766"), QByteArray("32766"));

    QVERIFY(m_x.type(QStringLiteral("a1")));
    QCOMPARE(waitForLength(window, 2), lengthText(2));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QCOMPARE(waitForBytes("sms.txt", "a1\r\n"), QByteArray("a1\r\n"));
    QVERIFY(m_x.type(QStringLiteral("b2")));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QCOMPARE(waitForBytes("sms.txt", "a1\r\nb2\r\n"), QByteArray("a1\r\nb2\r\n"));

    // The first message deleted.
    QString why;
    const QPoint origin = clientOrigin(window);
    QVERIFY(m_x.click(origin + QPoint(kListLeft + 40, kListTop + kListBorder + kListRowHeight / 2)));
    QVERIFY(m_x.click(origin + kDeleteButton));
    QVERIFY2(waitForDialog(kConfirmName, &why), qPrintable(why));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QCOMPARE(waitForBytes("sms.txt", "b2\r\n"), QByteArray("b2\r\n"));
    QVERIFY2(waitForDialogGone(kConfirmName, window, &why), qPrintable(why));

    // Both settings, through their dialogs' OK.
    const Wid limit = openLimitDialog(window, &why);
    QVERIFY2(limit, qPrintable(why));
    const QPoint limitOrigin = m_x.geometry(limit).topLeft();
    QVERIFY(m_x.click(limitOrigin + kLimit160));
    QVERIFY(m_x.click(limitOrigin + kLimitOk));
    QCOMPARE(waitForBytes("sms1.txt", "160"), QByteArray("160"));
    QVERIFY2(waitForDialogGone(kLimitDialogName, window, &why), qPrintable(why));
    const Wid buttonText = openSettingsDialog(window, 1, kButtonTextDialogName, &why);
    QVERIFY2(buttonText, qPrintable(why));
    QVERIFY(m_x.type(QStringLiteral("Hi")));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QCOMPARE(waitForBytes("sms2.txt", "Hi"), QByteArray("Hi"));
    QVERIFY2(waitForDialogGone(kButtonTextDialogName, window, &why), qPrintable(why));

    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(endedWithZero(m_x.programs().constLast(), &why), qPrintable(why));
    QCOMPARE(bytesAtPath(odd + "/Data/sms.txt"), QByteArray("b2\r\n"));
}

// A plain file where the data folder belongs: nothing can be created, the
// program runs on its defaults in memory and reports the failed save.
void TestEndToEnd::dataIsPlainFile()
{
    const QByteArray bytes("not a folder\r\n\x00\xff\x1a" "Data", 21);
    QVERIFY(writeFile(folder() + QStringLiteral("/Data"), bytes));
    QVERIFY(ageTree(folder()));
    const QStringList before = snapshot(folder());

    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    QProcess *program = m_x.programs().constLast();
    QCOMPARE(snapshot(folder()), before);

    saveFailsAndGoesOn(window);
    if (QTest::currentTestFailed())
        return;
    endTellsOfTheUnsavedMessage(program);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(snapshot(folder()), before);
    QCOMPARE(readBytes(folder() + QStringLiteral("/Data")), bytes);
}

// The message file replaced by a folder behind the running program's back.
void TestEndToEnd::messageFileBecomesFolder()
{
    QVERIFY(seedData(folder(), {QByteArray("Prv\xe1\r\nDruh\xe1\r\n"), QByteArray("160"), QByteArray("Ahoj ")}));
    const QString messages = dataFile(QStringLiteral("sms.txt"));

    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    QProcess *program = m_x.programs().constLast();
    QVERIFY(QFile::remove(messages));
    QVERIFY(QDir().mkdir(messages));

    saveFailsAndGoesOn(window);
    if (QTest::currentTestFailed())
        return;
    endTellsOfTheUnsavedMessage(program);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(QFileInfo(messages).isDir());
    QCOMPARE(entriesOf(messages), QStringList());
    QCOMPARE(entriesOf(folder() + QStringLiteral("/Data")), kDataFiles);
    QCOMPARE(readBytes(dataFile(QStringLiteral("sms1.txt"))), QByteArray("160"));
    QCOMPARE(readBytes(dataFile(QStringLiteral("sms2.txt"))), QByteArray("Ahoj "));
}

// A working folder that the user may read but not write: root runs the
// program as nobody in a folder of root's.
void TestEndToEnd::folderNotWritableAsRoot()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to run the program as the user nobody");
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("no user nobody");
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        QSKIP("missing setpriv: install the package util-linux");

    // nobody must reach the program and the folder.
    for (QString dir = QFileInfo(QStringLiteral(POCITKO_BINARY)).absolutePath();; dir = QFileInfo(dir).path()) {
        struct stat st;
        if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
            QSKIP(qPrintable(dir + QStringLiteral(" is closed to other users")));
        if (dir == u'/')
            break;
    }
    QVERIFY(QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(::chown(QFile::encodeName(home.path()).constData(), uid, gid) == 0);
    QProcessEnvironment environment = m_x.environment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    const QStringList asNobody = {setpriv, QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                                  QStringLiteral("--clear-groups"), QStringLiteral("--")};

    // This X server takes local clients of any user.
    const ToolRun probe = m_x.tool(setpriv, asNobody.mid(1) + QStringList{QStringLiteral("xprop"), QStringLiteral("-root"),
                                                                     QStringLiteral("_XKB_RULES_NAMES")});
    QVERIFY2(probe.ok(), "the user nobody cannot reach the X server");

    QVERIFY(ageTree(folder()));
    const QStringList before = snapshot(folder());
    QProcess *program = startProgram(folder(), asNobody, environment);
    QVERIFY2(program, "the program did not start");
    const WidList found = m_x.waitForWindows(kMainWindowName, 1);
    QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("main windows seen: ") + toString(found)
                                           + QStringLiteral("; windows now: ") + toString(m_x.viewableWindows())));
    const Wid window = found.first();
    QCOMPARE(waitForLength(window, 0), lengthText(0));
    QVERIFY2(m_x.waitForFocus(window), "the main window never got the input focus");
    const QByteArray status = readBytes(QStringLiteral("/proc/%1/status").arg(program->processId()));
    static const QRegularExpression uids(QStringLiteral("^Uid:\\s+(\\d+)\\s+(\\d+)\\s"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = uids.match(QString::fromLatin1(status));
    QVERIFY2(m.hasMatch(), status.constData());
    QCOMPARE(m.captured(1).toUInt(), uint(uid));
    QCOMPARE(m.captured(2).toUInt(), uint(uid));
    QCOMPARE(entriesOf(folder()), QStringList());

    saveFailsAndGoesOn(window);
    if (QTest::currentTestFailed())
        return;
    endTellsOfTheUnsavedMessage(program);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(snapshot(folder()), before);
}

void TestEndToEnd::hostileFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("noMessages");

    constexpr int MiB = 1024 * 1024;
    QByteArray line = "Ahoj, pr\xed" "d\xe8 zajtra o \xe8tvrtej? K\xfap cestou chlieb, mlieko a maslo. Bixel :) ";
    while (line.size() < 100)
        line += "abcdefghij";
    line.truncate(100);
    QTest::newRow("messages: 50 MB, lines of 100 characters")
        << QStringLiteral("sms.txt") << line + "\r\n" << 50 * MiB / 102 << false;
    const QByteArray words = "Ahoj \xe8" "au, Bixel :) ";
    QTest::newRow("button text: 1 MB") << QStringLiteral("sms2.txt") << words << MiB / int(words.size()) << false;
    QTest::newRow("limit: a million digits") << QStringLiteral("sms1.txt") << QByteArray("1234567890") << 100000
                                             << false;

    // A single line of 0x1A is one message as long as the file, which the
    // list takes long to draw: the message files are kept smaller.
    const struct
    {
        const char *name;
        QByteArray byte;
    } bytes[] = {{"NUL", QByteArray(1, '\0')}, {"0x1A", QByteArray("\x1a")}, {"lone CR", QByteArray("\r")}};
    for (const auto &b : bytes) {
        QTest::addRow("messages: 256 KB of %s", b.name) << QStringLiteral("sms.txt") << b.byte << 256 * 1024
                                                        << (b.byte == QByteArray(1, '\0'));
        QTest::addRow("limit: 1 MB of %s", b.name) << QStringLiteral("sms1.txt") << b.byte << MiB << false;
        QTest::addRow("button text: 1 MB of %s", b.name) << QStringLiteral("sms2.txt") << b.byte << MiB << false;
    }
}

// Files at start-up that no save of the program would leave: the program
// starts as usual, its field empty, and writes nothing.
void TestEndToEnd::hostileFiles()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, unit);
    QFETCH(int, count);
    QFETCH(bool, noMessages);

    DataFiles files{QByteArray("Ahoj\r\n"), QByteArray("160"), QByteArray("Ahoj ")};
    files.named(file) = unit.repeated(count);
    QVERIFY(seedData(folder(), files, Times::Aged));
    const QStringList before = snapshot(folder());

    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(endedWithZero(m_x.programs().constLast(), &why), qPrintable(why));
    QCOMPARE(snapshot(folder()), before);

    if (noMessages) {
        // The list was empty: a save writes the new message alone.
        const Wid again = openMainWindow(&why);
        QVERIFY2(again, qPrintable(why));
        QVERIFY(m_x.type(QStringLiteral("x")));
        QCOMPARE(waitForLength(again, 1), lengthText(1));
        QVERIFY(m_x.keys({QStringLiteral("Return")}));
        QCOMPARE(waitForChange(dataFile(QStringLiteral("sms.txt")), unit.repeated(count)), QByteArray("x\r\n"));
    }
}

// FIFOs where the limit and button-text files belong: passed over at
// start-up, the defaults in force, and left as they are.
void TestEndToEnd::specialSettingFiles()
{
    QVERIFY(seedData(folder(), {QByteArray("Ahoj\r\n"), std::nullopt, std::nullopt}));
    for (const QString &name : {QStringLiteral("sms1.txt"), QStringLiteral("sms2.txt")})
        QCOMPARE(::mkfifo(QFile::encodeName(dataFile(name)).constData(), 0644), 0);

    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    QProcess *program = m_x.programs().constLast();
    // The picture puts the default button text in front.
    QVERIFY(m_x.click(clientOrigin(window) + kPicture));
    QCOMPARE(waitForLength(window, 9), lengthText(9));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QCOMPARE(waitForChange(dataFile(QStringLiteral("sms.txt")), "Ahoj\r\n"), QByteArray("Ahoj\r\nBixel :) \r\n"));
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(endedWithZero(program, &why), qPrintable(why));
    for (const QString &name : {QStringLiteral("sms1.txt"), QStringLiteral("sms2.txt")}) {
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(dataFile(name)).constData(), &st), 0);
        QVERIFY2(S_ISFIFO(st.st_mode), qPrintable(name));
    }
}

// --- the field, the picture and the list as the platform's controls ------

QString TestEndToEnd::windowManagerMissing(std::initializer_list<Offer> needed) const
{
    if (!m_x.underWindowManager())
        return QStringLiteral("needs a window manager (POCITKO_E2E_WM)");
    if (QStandardPaths::findExecutable(QStringLiteral("wmctrl")).isEmpty())
        return QStringLiteral("missing wmctrl: install the package wmctrl");
    for (Offer offer : needed) {
        if (const QString lacking = m_x.windowManager().without(offer); !lacking.isEmpty())
            return lacking;
    }
    return QString();
}

Wid TestEndToEnd::openLimitDialog(Wid mainWindow, QString *why) const
{
    if (!openMenu(mainWindow, kSettingsMenuX, 1)) {
        *why = QStringLiteral("the menu did not open");
        return 0;
    }
    return waitForDialog(kLimitDialogName, why);
}

Wid TestEndToEnd::openMainWindowAndLimitDialog(Wid *window, QString *why)
{
    *window = openMainWindow(why);
    return *window ? openLimitDialog(*window, why) : 0;
}

// Opens the dialog of the menu "Nastavenie" that the item names (0
// "Obmedzenie", 1 "Tlačítko") with the mouse; the dialog once it has the
// focus, or 0 and the reason.
Wid TestEndToEnd::openSettingsDialog(Wid mainWindow, int item, const QString &name, QString *why) const
{
    const Wid popup = openMenuPopup(mainWindow, kSettingsMenuX);
    if (!popup) {
        *why = QStringLiteral("the menu did not open");
        return 0;
    }
    const QRect p = m_x.geometry(popup);
    if (!m_x.click(QPoint(p.x() + p.width() / 2, p.y() + p.height() * (2 * item + 1) / 4))) {
        *why = QStringLiteral("xdotool cannot click");
        return 0;
    }
    return waitForDialog(name, why);
}

// A zero pasted from another program is saved as "?": the message file
// keeps the messages after it, and the next start lists them all.
void TestEndToEnd::zeroPastedIsSavedAsQuestionMark()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        QSKIP("missing xclip: install the package xclip");
    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    const QByteArray withZero("ab\0cd", 5);
    QVERIFY2(m_x.startClient(QStringLiteral("xclip"),
                         {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i"),
                          QStringLiteral("-quiet")},
                         withZero),
             "xclip did not start");
    QCOMPARE(m_x.waitForClipboard(QString::fromUtf8(withZero)), QString::fromUtf8(withZero));
    QVERIFY(m_x.keys({QStringLiteral("ctrl+v")}));
    QCOMPARE(waitForLength(window, 5), lengthText(5));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    const QString messages = dataFile(QStringLiteral("sms.txt"));
    QCOMPARE(waitForFile(messages, "ab?cd\r\n"), QByteArray("ab?cd\r\n"));
    QVERIFY(m_x.type(QStringLiteral("x")));
    QCOMPARE(waitForLength(window, 1), lengthText(1));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QCOMPARE(waitForFile(messages, "ab?cd\r\nx\r\n"), QByteArray("ab?cd\r\nx\r\n"));
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(endedWithZero(m_x.programs().first(), &why), qPrintable(why));

    const Wid again = openMainWindow(&why);
    QVERIFY2(again, qPrintable(why));
    QVERIFY(m_x.type(QStringLiteral("y")));
    QCOMPARE(waitForLength(again, 1), lengthText(1));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QCOMPARE(waitForFile(messages, "ab?cd\r\nx\r\ny\r\n"), QByteArray("ab?cd\r\nx\r\ny\r\n"));
}

// Right after a save the field is wholly selected. With a picture on the
// clipboard neither the field's paste keys nor "&Vlož" change anything. With
// text on it, a click on "&Vlož" replaces the selected text: the field kept
// its selection when the click took the focus. Each save (Alt+U) shows what
// the field held.
void TestEndToEnd::pasteAfterASave()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        QSKIP("missing xclip: install the package xclip");
    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    const QPoint origin = clientOrigin(window);
    const QString messages = dataFile(QStringLiteral("sms.txt"));
    QVERIFY(m_x.type(QStringLiteral("hello")));
    QCOMPARE(waitForLength(window, 5), lengthText(5));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QCOMPARE(waitForFile(messages, "hello\r\n"), QByteArray("hello\r\n"));

    // A 1 x 1 PNG, and no text.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                                               "1f15c4890000000d49444154789c63000100000500010d0a2db40000000049454e44ae426082");
    QVERIFY2(m_x.startClient(QStringLiteral("xclip"),
                         {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                          QStringLiteral("image/png"), QStringLiteral("-i"), QStringLiteral("-quiet")},
                         png),
             "xclip did not start");
    // xclip answers any request with its bytes; what it offers is the
    // picture alone.
    const QByteArray offered = pollFor(
        [&] {
            return m_x.tool(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                  QStringLiteral("clipboard"), QStringLiteral("-t"),
                                                  QStringLiteral("TARGETS")},
                        2000)
                .out;
        },
        [](const QByteArray &targets) { return targets.contains("image/png") && !targets.contains("STRING"); });
    QVERIFY2(offered.contains("image/png") && !offered.contains("STRING"), offered.constData());
    QVERIFY(m_x.keys({QStringLiteral("ctrl+v"), QStringLiteral("shift+Insert")}));
    QVERIFY(m_x.click(origin + kPasteButton));
    QVERIFY(m_x.keys({QStringLiteral("alt+u")}));
    QCOMPARE(waitForFile(messages, "hello\r\nhello\r\n"), QByteArray("hello\r\nhello\r\n"));

    // The save put the text on the clipboard again.
    QCOMPARE(m_x.waitForClipboard(QStringLiteral("hello")), QStringLiteral("hello"));
    QVERIFY(m_x.click(origin + kPasteButton));
    QVERIFY(m_x.keys({QStringLiteral("alt+u")}));
    QCOMPARE(waitForFile(messages, "hello\r\nhello\r\nhello\r\n"), QByteArray("hello\r\nhello\r\nhello\r\n"));
    QCOMPARE(lengthShown(window), lengthText(5));
}

quint32 TestEndToEnd::serverTime() const
{
    const ToolRun run = m_x.tool(QStringLiteral(POCITKO_SELECTION_OWNER), {QStringLiteral("now")});
    bool ok = false;
    const quint32 time = run.ok() ? run.out.trimmed().toUInt(&ok) : 0;
    return ok ? time : 0;
}

QProcess *TestEndToEnd::startSelectionOwner(const QString &selection, const QString &how, const QStringList &more)
{
    QProcess *owner = m_x.startClient(QStringLiteral(POCITKO_SELECTION_OWNER), QStringList{selection, how} + more, {});
    if (!owner)
        return nullptr;
    if (!QTest::qWaitFor([&] { return owner->canReadLine(); }, kWaitMs) || owner->readLine() != "owner\n")
        return nullptr;
    return owner;
}

void TestEndToEnd::pasteFromAOneShotOwner_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("how"); // keys as xdotool names them, "button" or "middle"

    QTest::newRow("Ctrl+V") << "clipboard" << "ctrl+v";
    QTest::newRow("Shift+Insert") << "clipboard" << "shift+Insert";
    QTest::newRow("Vlož") << "clipboard" << "button";
    QTest::newRow("Ctrl+Shift+Insert, the selection") << "primary" << "ctrl+shift+Insert";
    QTest::newRow("middle button, the selection") << "primary" << "middle";
}

// An owner that serves its text to one request and ends, as scripts and
// password tools do: the paste asks once, so the text arrives.
void TestEndToEnd::pasteFromAOneShotOwner()
{
    QFETCH(QString, selection);
    QFETCH(QString, how);
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        QSKIP("missing xclip: install the package xclip");
    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    QProcess *owner = m_x.startClient(QStringLiteral("xclip"),
                                      {QStringLiteral("-selection"), selection, QStringLiteral("-loops"),
                                       QStringLiteral("1"), QStringLiteral("-verbose"), QStringLiteral("-i")},
                                      "jeden");
    QVERIFY2(owner, "xclip did not start");
    // It says so once it owns the selection; reading it here would use up
    // its one answer.
    QByteArray said;
    QVERIFY2(QTest::qWaitFor([&] { return (said += owner->readAll()).contains("Waiting for one selection request"); },
                             kWaitMs),
             said.constData());
    if (how == u"button") {
        QVERIFY(m_x.click(clientOrigin(window) + kPasteButton));
    } else if (how == u"middle") {
        const QPoint at = clientOrigin(window) + kField;
        QVERIFY(m_x.tool(QStringLiteral("xdotool"),
                         {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                          QStringLiteral("click"), QStringLiteral("2"), QStringLiteral("mousemove"),
                          QStringLiteral("0"), QStringLiteral("0")})
                    .ok());
    } else
        QVERIFY(m_x.keys({how}));
    QCOMPARE(waitForLength(window, 5), lengthText(5));
    // It may have ended already, while the length was awaited.
    QVERIFY(owner->state() == QProcess::NotRunning || owner->waitForFinished(kWaitMs));
    QVERIFY(m_x.keys({QStringLiteral("alt+u")}));
    const QString messages = dataFile(QStringLiteral("sms.txt"));
    QCOMPARE(waitForFile(messages, "jeden\r\n"), QByteArray("jeden\r\n"));
}

// A clipboard owner that never answers costs the paste one wait, one
// request; the keys typed meanwhile arrive after it. A second paste asks
// once more.
void TestEndToEnd::pasteFromAnOwnerThatNeverAnswers()
{
    QVERIFY2(QFileInfo(QStringLiteral(POCITKO_SELECTION_OWNER)).isExecutable(), POCITKO_SELECTION_OWNER " is not built");
    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    QProcess *owner = startSelectionOwner(QStringLiteral("CLIPBOARD"), QStringLiteral("silent"));
    QVERIFY2(owner, "the clipboard owner did not start");
    QVERIFY(m_x.keys({QStringLiteral("ctrl+v")}));
    QVERIFY(m_x.type(QStringLiteral("abc")));
    QCOMPARE(waitForLength(window, 3), lengthText(3));
    QVERIFY(m_x.keys({QStringLiteral("shift+Insert")}));
    QVERIFY(m_x.type(QStringLiteral("d")));
    QCOMPARE(waitForLength(window, 4), lengthText(4));
    QVERIFY(m_x.keys({QStringLiteral("alt+u")}));
    const QString messages = dataFile(QStringLiteral("sms.txt"));
    QCOMPARE(waitForFile(messages, "abcd\r\n"), QByteArray("abcd\r\n"));
    QByteArray asked;
    (void)QTest::qWaitFor([&] { return (asked += owner->readAll()).count('\n') >= 2; }, kWaitMs);
    QCOMPARE(asked + owner->readAll(), QByteArray("TARGETS\nTARGETS\n"));
}

// Under a memory limit that a bare field copes with, a 10 MB clipboard
// pastes what the field holds; a 100 MB one, which cannot be held there,
// changes nothing, and the program goes on.
void TestEndToEnd::largePasteUnderAMemoryLimit()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer's shadow memory takes more address space than the limit leaves");
#endif
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        QSKIP("missing xclip: install the package xclip");
    QTemporaryDir texts;
    QVERIFY(texts.isValid());
    const QString tenMegabytes = texts.filePath(QStringLiteral("10MB"));
    const QString hundredMegabytes = texts.filePath(QStringLiteral("100MB"));
    {
        const QByteArray line = QByteArray("abcdefghij").repeated(100) + '\n';
        QFile ten(tenMegabytes);
        QFile hundred(hundredMegabytes);
        QVERIFY(ten.open(QIODevice::WriteOnly) && hundred.open(QIODevice::WriteOnly));
        const QByteArray block = line.repeated(1000);
        for (int i = 0; i < 10; ++i)
            QVERIFY(ten.write(block) == block.size());
        for (int i = 0; i < 100; ++i)
            QVERIFY(hundred.write(block) == block.size());
    }
    QVERIFY(startProgram(folder(), {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                    QStringLiteral("ulimit -v 300000 && exec \"$0\"")}));
    const WidList found = m_x.waitForWindows(kMainWindowName, 1);
    QCOMPARE(found.size(), 1);
    const Wid window = found.first();
    QVERIFY(m_x.waitForFocus(window));
    QVERIFY(m_x.type(QStringLiteral("ab")));
    QCOMPARE(waitForLength(window, 2), lengthText(2));

    // xclip serves the file; it says what it offers once it owns the
    // clipboard.
    auto serve = [&](const QString &file) {
        QProcess *owner = m_x.startClient(QStringLiteral("xclip"),
                                          {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                           QStringLiteral("-quiet"), QStringLiteral("-i"), file},
                                          {});
        const QByteArray targets = pollFor(
            [&] {
                return m_x.tool(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                      QStringLiteral("clipboard"), QStringLiteral("-t"),
                                                      QStringLiteral("TARGETS")},
                                2000)
                    .out;
            },
            [](const QByteArray &offered) { return offered.contains("UTF8_STRING"); });
        return targets.contains("UTF8_STRING") ? owner : nullptr;
    };
    QVERIFY2(serve(tenMegabytes), "xclip does not serve the 10 MB text");
    QVERIFY(m_x.keys({QStringLiteral("ctrl+v")}));
    QCOMPARE(waitForLength(window, 32766), lengthText(32766));
    QVERIFY(m_x.keys({QStringLiteral("alt+u")}));
    const QByteArray saved = "ab" + (QByteArray("abcdefghij").repeated(100) + ' ').repeated(33).left(32764);
    const QString messages = dataFile(QStringLiteral("sms.txt"));
    QCOMPARE(waitForFile(messages, saved + "\r\n").size(), saved.size() + 2);
    QCOMPARE(readBytes(messages), saved + "\r\n");

    // The saved text stays selected; the 100 MB paste does not replace it.
    QVERIFY2(serve(hundredMegabytes), "xclip does not serve the 100 MB text");
    QVERIFY(m_x.keys({QStringLiteral("ctrl+v"), QStringLiteral("End"), QStringLiteral("BackSpace")}));
    QCOMPARE(waitForLength(window, 32765), lengthText(32765));
    QVERIFY(m_x.keys({QStringLiteral("alt+u")}));
    const QByteArray both = saved + "\r\n" + saved.left(32765) + "\r\n";
    QCOMPARE(waitForFile(messages, both).size(), both.size());
    QCOMPARE(readBytes(messages), both);
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QString why;
    QVERIFY2(endedWithZero(m_x.programs().first(), &why), qPrintable(why));
}

// The button-text dialog opens with its text selected: what the user types
// replaces it.
void TestEndToEnd::buttonTextTypedOverTheShownText()
{
    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    const Wid dialog = openSettingsDialog(window, 1, kButtonTextDialogName, &why);
    QVERIFY2(dialog, qPrintable(why));
    QVERIFY(m_x.type(QStringLiteral("Hi")));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    const QString buttonText = dataFile(QStringLiteral("sms2.txt"));
    QCOMPARE(waitForFile(buttonText, "Hi"), QByteArray("Hi"));
    QVERIFY2(waitForDialogGone(kButtonTextDialogName, window, &why), qPrintable(why));
    QVERIFY(m_x.click(clientOrigin(window) + kPicture));
    QCOMPARE(waitForLength(window, 2), lengthText(2));
}

// A double-click on the picture puts the button text in front once; two
// clicks apart from each other put it twice.
void TestEndToEnd::pictureDoubleClicked()
{
    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    const QPoint origin = clientOrigin(window);
    const QString messages = dataFile(QStringLiteral("sms.txt"));
    const QPoint at = origin + kPicture;
    const ToolRun twice = m_x.tool(QStringLiteral("xdotool"),
                               {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("1"),
                                QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    QVERIFY(twice.ok());
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QCOMPARE(waitForFile(messages, "Bixel :) \r\n"), QByteArray("Bixel :) \r\n"));

    // Farther apart than a double-click allows.
    QVERIFY(m_x.click(at + QPoint(-8, -8)));
    QVERIFY(m_x.click(at + QPoint(8, 8)));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    const QByteArray three = "Bixel :) \r\nBixel :) Bixel :) Bixel :) \r\n";
    QCOMPARE(waitForFile(messages, three), three);
}

// Only the left button selects in the list: after a right and a middle
// click on an item the delete button is still disarmed. Ctrl+click on the
// selected item keeps it selected, so the delete button deletes it.
void TestEndToEnd::listSelectsWithTheLeftButtonOnly()
{
    QVERIFY(seedData(folder(), {QByteArray("Prv\xe1\r\nDruh\xe1\r\n"), std::nullopt, std::nullopt}));
    const QString messages = dataFile(QStringLiteral("sms.txt"));
    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    const QPoint origin = clientOrigin(window);
    const QPoint second = origin + QPoint(kListLeft + 40, kListTop + kListBorder + kListRowHeight + kListRowHeight / 2);
    auto clickWith = [&](const QStringList &how) {
        const ToolRun run = m_x.tool(QStringLiteral("xdotool"),
                                 QStringList{QStringLiteral("mousemove"), QString::number(second.x()),
                                             QString::number(second.y())}
                                     + how + QStringList{QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
        return run.ok();
    };

    QVERIFY(clickWith({QStringLiteral("click"), QStringLiteral("3")}));
    QVERIFY(clickWith({QStringLiteral("click"), QStringLiteral("2")}));
    QVERIFY(m_x.click(origin + kDeleteButton));
    QVERIFY(m_x.click(origin + kField));
    QVERIFY(m_x.keys({QStringLiteral("x")}));
    QCOMPARE(waitForLength(window, 1), lengthText(1));
    QCOMPARE(toString(m_x.windowsNamed(kConfirmName)), toString({}));

    QVERIFY(m_x.click(second));
    QVERIFY(clickWith({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"),
                       QStringLiteral("1"), QStringLiteral("keyup"), QStringLiteral("ctrl")}));
    QVERIFY(m_x.click(origin + kDeleteButton));
    QVERIFY2(waitForDialog(kConfirmName, &why), qPrintable(why));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QCOMPARE(waitForFile(messages, "Prv\xe1\r\n"), QByteArray("Prv\xe1\r\n"));
}

// How a dialog is opened from the main window, and closed again.
struct DialogWay
{
    int menuX = 0; // 0: the confirmation, asked by "Všetky" (Alt+T)
    int item = 0;
    QPoint closeAt; // a click there closes it; none: Escape
};
Q_DECLARE_METATYPE(DialogWay)

void TestEndToEnd::dialogPlacesAndHints_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<DialogWay>("way");

    QTest::newRow("Obmedzenie") << kLimitDialogName << QSize(214, 104)
                                << DialogWay{kSettingsMenuX, 1, QPoint()};
    QTest::newRow("Tlačítko") << kButtonTextDialogName << QSize(168, 50)
                              << DialogWay{kSettingsMenuX, 2, QPoint()};
    QTest::newRow("O mne.") << QStringLiteral("^O mne\\.$") << QSize(227, 194)
                            << DialogWay{kAboutMenuX, 1, QPoint(110, 172)};
    QTest::newRow("O programe.") << QStringLiteral("^O programe\\.$") << QSize(243, 194)
                                 << DialogWay{kAboutMenuX, 2, QPoint(115, 172)};
    QTest::newRow("Vymazať?") << kConfirmName << QSize(150, 56) << DialogWay{0, 0, QPoint()};
}

// Each dialog: centred with its frame at its first showing, where the user
// left it at the next; a caption and no box of its own; transient for the
// main window, modal, and no second entry in the task bar.
void TestEndToEnd::dialogPlacesAndHints()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(DialogWay, way);

    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    const QString pid = m_x.property(window, QStringLiteral("_NET_WM_PID"));
    if (way.menuX == 0) {
        QVERIFY(m_x.type(QStringLiteral("Ahoj")));
        QCOMPARE(waitForLength(window, 4), lengthText(4));
        QVERIFY(m_x.keys({QStringLiteral("Return")}));
        QCOMPARE(waitForFile(dataFile(QStringLiteral("sms.txt")), "Ahoj\r\n"), QByteArray("Ahoj\r\n"));
    }
    auto open = [&] {
        if (way.menuX == 0)
            return m_x.keys({QStringLiteral("alt+t")});
        return openMenu(window, way.menuX, way.item);
    };
    auto close = [&](Wid dialog) {
        if (way.closeAt.isNull())
            return m_x.keys({QStringLiteral("Escape")});
        return m_x.click(m_x.geometry(dialog).topLeft() + way.closeAt);
    };

    QVERIFY(open());
    const Wid dialog = waitForDialog(name, &why);
    QVERIFY2(dialog, qPrintable(why));
    const QString centring = m_x.waitForCentring(dialog);
    QVERIFY2(centring.isEmpty(), qPrintable(centring));
    const QRect first = m_x.geometry(dialog);
    QCOMPARE(first.size(), size);

    QCOMPARE(m_x.property(dialog, QStringLiteral("_MOTIF_WM_HINTS")), kDialogMotifHints);
    QVERIFY2(m_x.property(dialog, QStringLiteral("_NET_WM_WINDOW_TYPE")).startsWith(QLatin1String("_NET_WM_WINDOW_TYPE_DIALOG")),
             qPrintable(m_x.property(dialog, QStringLiteral("_NET_WM_WINDOW_TYPE"))));
    QCOMPARE(m_x.windowProperty(dialog, QStringLiteral("WM_TRANSIENT_FOR")), window);
    const QString state = m_x.property(dialog, QStringLiteral("_NET_WM_STATE"));
    QVERIFY2(state.contains(QLatin1String("_NET_WM_STATE_MODAL"))
                 && state.contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")),
             qPrintable(state));
    const ToolRun hints = m_x.tool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(dialog),
                                                         QStringLiteral("WM_NORMAL_HINTS")});
    const QByteArray sizeText = QStringLiteral("%1 by %2").arg(size.width()).arg(size.height()).toLatin1();
    QVERIFY2(hints.out.contains("minimum size: " + sizeText) && hints.out.contains("maximum size: " + sizeText),
             hints.out.constData());
    if (m_x.underWindowManager()) {
        const QString actions = m_x.property(dialog, QStringLiteral("_NET_WM_ALLOWED_ACTIONS"));
        QVERIFY2(!actions.contains(QLatin1String("MAXIMIZE")) && !actions.contains(QLatin1String("RESIZE")),
                 qPrintable(actions));
        // One entry in the task bar for the program, the main window's.
        QCOMPARE(toString(m_x.taskbarEntries(pid)), toString({window}));
        const QMargins frame = m_x.frameExtents(dialog);
        qInfo("%s: frame %d, %d, %d, %d; allowed: %s", qPrintable(name), frame.left(), frame.top(), frame.right(),
              frame.bottom(), qPrintable(actions));
    }
    // The length still shows in the task bar, on the main window.
    QCOMPARE(lengthShown(window), lengthText(way.menuX == 0 ? 4 : 0));

    // Moved away by its user, closed and opened again: where it was left
    // (far enough from the main window that no window manager snaps it to
    // its edge).
    const QPoint by(-250, -200);
    // Window managers snap a dragged window to nearby edges, and some take
    // up the drag a pixel late: where it lands is near the pointer's end.
    QVERIFY(m_x.moveWindow(dialog, by));
    auto nearTarget = [&](const QRect &g) { return (g.topLeft() - first.topLeft() - by).manhattanLength() <= 16; };
    const QRect moved = pollFor([&] { return m_x.geometry(dialog); }, nearTarget);
    QVERIFY2(nearTarget(moved), qPrintable(QStringLiteral("dragged from %1, %2 by %3, %4 to %5, %6")
                                               .arg(first.x()).arg(first.y()).arg(by.x()).arg(by.y())
                                               .arg(moved.x()).arg(moved.y())));
    if (m_x.underWindowManager())
        QVERIFY2(m_x.waitForWindowManager(dialog), "the window manager does not answer");
    QCOMPARE(m_x.geometry(dialog), moved);
    // And there it stays, showing after showing: nothing creeps.
    for (int showing = 2; showing <= 3; ++showing) {
        QVERIFY(close(dialog));
        QVERIFY2(waitForDialogGone(name, window, &why), qPrintable(why));
        QVERIFY(open());
        const Wid again = waitForDialog(name, &why);
        QVERIFY2(again, qPrintable(QStringLiteral("showing %1: ").arg(showing) + why));
        QCOMPARE(again, dialog);
        if (m_x.underWindowManager())
            QVERIFY2(m_x.waitForWindowManager(dialog), "the window manager does not answer");
        QCOMPARE(m_x.geometry(dialog), moved);
    }
    QVERIFY(close(dialog));
    QVERIFY2(waitForDialogGone(name, window, &why), qPrintable(why));
}

void TestEndToEnd::modalWindowNeverLost_data()
{
    QTest::addColumn<bool>("minimiseDialog");
    QTest::addColumn<bool>("restoreDialog");

    QTest::newRow("the dialog minimised") << true << false;
    QTest::newRow("the main window minimised") << false << false;
    QTest::newRow("the dialog minimised, the dialog restored") << true << true;
    QTest::newRow("the main window minimised, the dialog restored") << false << true;
}

// Where the window manager offers to minimise a window under a modal
// dialog or the dialog itself, the program never ends up disabled with its
// dialog out of reach: the two go down together, and either of them
// brought back (the main window from the task bar, the dialog from a
// window list) brings the other back, the dialog above and active.
void TestEndToEnd::modalWindowNeverLost()
{
    QFETCH(bool, minimiseDialog);
    QFETCH(bool, restoreDialog);
    if (const QString missing = windowManagerMissing({Offer::Minimise, Offer::Requests}); !missing.isEmpty())
        QSKIP(qPrintable(missing));

    QString why;
    Wid window = 0;
    const Wid dialog = openMainWindowAndLimitDialog(&window, &why);
    QVERIFY2(dialog, qPrintable(why));

    const Wid target = minimiseDialog ? dialog : window;
    const ToolRun minimise = m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(target)});
    QVERIFY(minimise.ok());
    // Asked of the main window: fluxbox takes no stacking request for a
    // dialog, which keeps its main window's layer.
    QVERIFY2(m_x.waitForWindowManager(window), "the window manager does not answer");
    // Both down, or neither (where the window manager refuses).
    auto states = [&] { return m_x.windowState(window) + u'/' + m_x.windowState(dialog); };
    const QString down = pollFor(states, [](const QString &s) {
        return s == u"Iconic/Iconic" || s == u"Normal/Normal";
    });
    QVERIFY2(down == u"Iconic/Iconic" || down == u"Normal/Normal",
             qPrintable(QStringLiteral("main window/dialog: ") + down));
    qInfo("after the minimise request: main window/dialog %s", qPrintable(down));

    // Back from the task bar, which asks the window manager to activate the
    // program's one entry, or from a window list, which activates the dialog.
    const Wid restored = restoreDialog ? dialog : window;
    const ToolRun activate = m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(restored)});
    QVERIFY(activate.finished);
    QCOMPARE(pollFor(states, [](const QString &s) { return s == u"Normal/Normal"; }), QStringLiteral("Normal/Normal"));
    QVERIFY2(m_x.waitForFocus(dialog), "the dialog did not get the input focus back");
    // The program raises a dialog that came back below its main window as
    // soon as it hears of the restacking: on a loaded machine a moment after
    // the focus.
    const WidList stacking = pollFor([&] { return m_x.clientList(QStringLiteral("_NET_CLIENT_LIST_STACKING")); },
                                     [&](const WidList &s) { return s.indexOf(dialog) > s.indexOf(window); });
    QVERIFY2(stacking.indexOf(dialog) > stacking.indexOf(window), qPrintable(toString(stacking)));
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(waitForDialogGone(kLimitDialogName, window, &why), qPrintable(why));
    QVERIFY(m_x.type(QStringLiteral("x")));
    QCOMPARE(waitForLength(window, 1), lengthText(1));
}

bool TestEndToEnd::sendToWorkspace(Wid window, int workspace, QString *why) const
{
    ToolRun run;
    if (m_x.windowManager().is(u"i3")) {
        // i3 makes workspaces as they are named; its own command, as its
        // user's key binding sends it.
        run = m_x.tool(QStringLiteral("i3-msg"), {QStringLiteral("[id=\"%1\"] move container to workspace %2")
                                                      .arg(window)
                                                      .arg(workspace + 1)});
    } else {
        // Two workspaces at least (KWin starts with one), then the request
        // a pager sends.
        const ToolRun count = m_x.tool(QStringLiteral("wmctrl"), {QStringLiteral("-n"), QStringLiteral("2")});
        if (!count.ok()) {
            *why = QStringLiteral("wmctrl cannot set the number of workspaces");
            return false;
        }
        run = m_x.tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"), QString::number(window),
                                                  QStringLiteral("-t"), QString::number(workspace)});
    }
    if (!run.ok())
        *why = QStringLiteral("the request to change workspace failed: ") + QString::fromUtf8(run.out);
    return run.ok();
}

void TestEndToEnd::modalWindowFollowsWorkspace_data()
{
    QTest::addColumn<bool>("moveDialog");

    QTest::newRow("the dialog sent away") << true;
    QTest::newRow("the main window sent away") << false;
}

// A modal dialog and the main window it disables stay on one workspace:
// whichever of the two is sent to another one, the other follows, and the
// main window activated there has the dialog above it, with the input.
void TestEndToEnd::modalWindowFollowsWorkspace()
{
    QFETCH(bool, moveDialog);
    if (const QString missing = windowManagerMissing({Offer::Workspaces, Offer::Requests}); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    if (m_x.windowManager().is(u"i3")) {
        if (QStandardPaths::findExecutable(QStringLiteral("i3-msg")).isEmpty())
            QSKIP("missing i3-msg: install the package i3-wm");
        // The program starts on i3's first workspace, whatever an earlier
        // row left.
        QVERIFY(m_x.tool(QStringLiteral("i3-msg"), {QStringLiteral("workspace 1")}).ok());
    }

    QString why;
    Wid window = 0;
    const Wid dialog = openMainWindowAndLimitDialog(&window, &why);
    QVERIFY2(dialog, qPrintable(why));
    auto workspaces = [&] {
        return m_x.property(window, QStringLiteral("_NET_WM_DESKTOP")) + u'/'
            + m_x.property(dialog, QStringLiteral("_NET_WM_DESKTOP"));
    };
    const QString before = workspaces();
    qInfo("workspaces of the main window/dialog: %s", qPrintable(before));

    // The other one of two, counted from 0 as the window manager counts.
    const int away = m_x.property(window, QStringLiteral("_NET_WM_DESKTOP")) == u"1" ? 0 : 1;
    const QString both = QStringLiteral("%1/%1").arg(away);
    QVERIFY2(sendToWorkspace(moveDialog ? dialog : window, away, &why), qPrintable(why));
    QCOMPARE(pollFor(workspaces, [&](const QString &s) { return s == both; }), both);

    // Brought back as from the task bar: the main window activated.
    const ToolRun activate = m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window)});
    QVERIFY(activate.finished);
    QVERIFY2(m_x.waitForFocus(dialog),
             qPrintable(QStringLiteral("the dialog %1 did not get the input focus: it is at %2, workspaces %3; %4")
                            .arg(toString(WidList{dialog}), toString(WidList{m_x.focusedWindow()}), workspaces(),
                                 QString::fromUtf8(m_x.tool(QStringLiteral("xprop"),
                                                            {QStringLiteral("-root"), QStringLiteral("-notype"),
                                                             QStringLiteral("_NET_CURRENT_DESKTOP"),
                                                             QStringLiteral("_NET_ACTIVE_WINDOW")})
                                                       .out)
                                     .simplified())));
    // Still on one workspace (i3 numbers its workspaces again as it drops
    // the one left empty).
    auto oneWorkspace = [](const QString &s) {
        const QStringList w = s.split(u'/');
        return w.first() == w.last() && (w.first() == u"0" || w.first() == u"1");
    };
    const QString after = pollFor(workspaces, oneWorkspace);
    QVERIFY2(oneWorkspace(after), qPrintable(after));
    const WidList stacking = m_x.clientList(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
    QVERIFY2(stacking.indexOf(dialog) > stacking.indexOf(window), qPrintable(toString(stacking)));
    const Wid focusedAtEscape = m_x.focusedWindow();
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(waitForDialogGone(kLimitDialogName, window, &why),
             qPrintable(QStringLiteral("%1; Escape went to %2, the dialog is %3, workspaces %4")
                            .arg(why, toString(WidList{focusedAtEscape}), toString(WidList{dialog}), workspaces())));
    QVERIFY(m_x.type(QStringLiteral("x")));
    QCOMPARE(waitForLength(window, 1), lengthText(1));
}

void TestEndToEnd::maximiseChangesNothing_data()
{
    QTest::addColumn<QString>("request");

    QTest::newRow("maximised") << QStringLiteral("add,maximized_vert,maximized_horz");
    QTest::newRow("full screen") << QStringLiteral("add,fullscreen");
}

// The main window has no maximise box: whatever the window manager still
// offers to make it larger, it keeps its size and place.
void TestEndToEnd::maximiseChangesNothing()
{
    QFETCH(QString, request);
    if (const QString missing = windowManagerMissing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));

    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    const QRect before = m_x.geometry(window);
    const ToolRun run = m_x.tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"),
                                                        QString::number(window), QStringLiteral("-b"), request});
    QVERIFY(run.ok());
    QVERIFY2(m_x.waitForWindowManager(window), "the window manager does not answer");
    auto shown = [&] {
        const QString state = m_x.property(window, QStringLiteral("_NET_WM_STATE"));
        const QRect g = m_x.geometry(window);
        return QStringLiteral("%1, %2, %3 x %4%5").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
            .arg(state.contains(QLatin1String("MAXIMIZED")) || state.contains(QLatin1String("FULLSCREEN"))
                     ? QStringLiteral(", ") + state
                     : QString());
    };
    const QString expected = QStringLiteral("%1, %2, %3 x %4").arg(before.x()).arg(before.y()).arg(before.width())
                                 .arg(before.height());
    QCOMPARE(pollFor(shown, [&](const QString &now) { return now == expected; }), expected);
    QVERIFY2(m_x.waitForFocus(window), "the main window lost the input focus");
    QVERIFY(m_x.type(QStringLiteral("x")));
    QCOMPARE(waitForLength(window, 1), lengthText(1));
    // awesome takes up a maximise a moment after it answers, and the window
    // may be seen where it was before that: it must be back in the end, the
    // keyboard with it.
    QCOMPARE(pollFor(shown, [&](const QString &now) { return now == expected; }), expected);
    QVERIFY2(m_x.waitForFocus(window), "the main window lost the input focus");
    QVERIFY(m_x.type(QStringLiteral("y")));
    QCOMPARE(waitForLength(window, 2), lengthText(2));
    QCOMPARE(m_x.geometry(window), before);
}

void TestEndToEnd::resizeUndone_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("args"); // the window's id follows the first

    QTest::newRow("wmctrl -e") << QStringLiteral("wmctrl")
                               << QStringList{QStringLiteral("-i"), QStringLiteral("-r"), QStringLiteral("-e"),
                                              QStringLiteral("0,-1,-1,600,400")};
    QTest::newRow("xdotool windowsize") << QStringLiteral("xdotool")
                                        << QStringList{QStringLiteral("windowsize"), QStringLiteral("600"),
                                                       QStringLiteral("400")};
}

// The main window is of a fixed size: a request from outside to make it
// larger (a task bar's, a script's) is undone at once, where the window
// manager lets it through or there is none to stop it.
void TestEndToEnd::resizeUndone()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, args);
    if (tool == u"wmctrl") {
        if (const QString missing = windowManagerMissing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
    }

    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    QVERIFY2(m_x.waitForCentring(window).isEmpty(), "the main window never stood centred");
    const QRect before = m_x.geometry(window);
    args.insert(args.first() == u"-i" ? 2 : 1, QString::number(window));
    QVERIFY(m_x.tool(tool, args).ok());
    if (m_x.underWindowManager())
        QVERIFY2(m_x.waitForWindowManager(window), "the window manager does not answer");
    QCOMPARE(pollFor([&] { return m_x.geometry(window); }, [&](const QRect &g) { return g == before; }), before);
    // And it stays so: typing still works, in a window of its size.
    QVERIFY(m_x.type(QStringLiteral("x")));
    QCOMPARE(waitForLength(window, 1), lengthText(1));
    QCOMPARE(m_x.geometry(window), before);
}

void TestEndToEnd::centredUnderLoad_data()
{
    QTest::addColumn<bool>("dialog");

    QTest::newRow("main window") << false;
    QTest::newRow("Obmedzenie") << true;
}

// On a busy machine the window manager answers late: every window comes
// up centred with its frame all the same, once the window manager has
// framed it. The X server, the window manager and the program share two
// cores with busy loops that keep them full.
void TestEndToEnd::centredUnderLoad()
{
    QFETCH(bool, dialog);
    if (!m_x.underWindowManager())
        QSKIP("needs a window manager (POCITKO_E2E_WM): without one there is no frame to wait for");
    if (QStandardPaths::findExecutable(QStringLiteral("taskset")).isEmpty())
        QSKIP("missing taskset: install the package util-linux");

    // The first two cores this test may run on.
    cpu_set_t own;
    CPU_ZERO(&own);
    QVERIFY(sched_getaffinity(0, sizeof own, &own) == 0);
    QStringList cores;
    for (int cpu = 0; cpu < CPU_SETSIZE && cores.size() < 2; ++cpu) {
        if (CPU_ISSET(cpu, &own))
            cores.append(QString::number(cpu));
    }
    const QString cpus = cores.join(u',');
    QVERIFY2(m_x.pinServers(cpus), "the X server and the window manager cannot be pinned");
    std::vector<std::unique_ptr<QProcess>> loops;
    auto endLoad = qScopeGuard([&] {
        for (auto &loop : loops) {
            loop->kill();
            loop->waitForFinished(kWaitMs);
        }
        m_x.pinServers(QString());
    });
    for (int i = 0; i < 3 * int(cores.size()); ++i) {
        loops.push_back(std::make_unique<QProcess>());
        xtest::dieWithTest(*loops.back());
        loops.back()->start(QStringLiteral("taskset"), {QStringLiteral("-c"), cpus, QStringLiteral("sh"),
                                                         QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        QVERIFY(loops.back()->waitForStarted(kWaitMs));
    }

    QVERIFY(startProgram(folder(), {QStringLiteral("taskset"), QStringLiteral("-c"), cpus}));
    const WidList found = m_x.waitForWindows(kMainWindowName, 1);
    QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("main windows seen: ") + toString(found)));
    Wid window = found.first();
    QVERIFY2(m_x.waitForFocus(window), "the main window never got the input focus");
    if (dialog) {
        // Its menu opened where the main window stands for good.
        QVERIFY2(m_x.waitForCentring(window).isEmpty(), "the main window never stood centred");
        QVERIFY2(m_x.waitForWindowManager(window), "the window manager does not answer");
        QString why;
        window = openLimitDialog(window, &why);
        QVERIFY2(window, qPrintable(why));
    }
    const QString centring = m_x.waitForCentring(window);
    QVERIFY2(centring.isEmpty(), qPrintable(centring));
    // Where it stays.
    QVERIFY2(m_x.waitForWindowManager(window), "the window manager does not answer");
    QVERIFY2(m_x.centringError(window).isEmpty(), qPrintable(m_x.centringError(window)));
}

// Two monitors side by side, the right one primary: the main window comes
// up centred on the primary one; a dialog at its first showing on the
// monitor that holds the main window then; at its later showings where it
// was left, wherever the main window stands.
void TestEndToEnd::dialogOnTheMainWindowsMonitor()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xrandr")).isEmpty())
        QSKIP("missing xrandr: install the package x11-xserver-utils");
    if (m_x.underWindowManager() && !m_x.windowManager().offers(Offer::AskedMonitor))
        QSKIP(qPrintable(m_x.windowManager().without(Offer::AskedMonitor)));
    QString why;
    auto oneMonitorAgain = qScopeGuard([&] {
        QString failed;
        if (!startSession(QSize(kScreenWidth, kScreenHeight), &failed))
            qWarning("the X server of one monitor did not come back: %s", qPrintable(failed));
    });
    // The X server runs with -noreset, so the monitors stay when the last
    // client leaves; they are there before the window manager starts.
    const QList<QStringList> monitors = {
        {QStringLiteral("--setmonitor"), QStringLiteral("L"), QStringLiteral("1024/271x768/203+0+0"),
         QStringLiteral("none")},
        {QStringLiteral("--setmonitor"), QStringLiteral("R"), QStringLiteral("1024/271x768/203+1024+0"),
         QStringLiteral("screen")},
        {QStringLiteral("--output"), QStringLiteral("screen"), QStringLiteral("--primary")},
    };
    QVERIFY2(startSession(QSize(2 * kScreenWidth, kScreenHeight), &why, monitors), qPrintable(why));
    const QRect left(0, 0, kScreenWidth, kScreenHeight);
    const QRect right(kScreenWidth, 0, kScreenWidth, kScreenHeight);

    const Wid window = openMainWindow(&why, right);
    QVERIFY2(window, qPrintable(why));
    QString centring = m_x.waitForCentring(window, right);
    QVERIFY2(centring.isEmpty(), qPrintable(QStringLiteral("the main window: ") + centring));

    // The main window moved to the left monitor: the dialog comes up there.
    QVERIFY(m_x.moveWindow(window, QPoint(-kScreenWidth, 0)));
    const QRect moved = pollFor([&] { return m_x.outerGeometry(window); },
                                [&](const QRect &g) { return left.contains(g); });
    QVERIFY2(left.contains(moved), qPrintable(QStringLiteral("the main window stands at %1, %2")
                                                 .arg(moved.x()).arg(moved.y())));
    const Wid dialog = openLimitDialog(window, &why);
    QVERIFY2(dialog, qPrintable(why));
    centring = m_x.waitForCentring(dialog, left);
    QVERIFY2(centring.isEmpty(), qPrintable(QStringLiteral("the dialog: ") + centring));
    const QRect first = m_x.geometry(dialog);
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(waitForDialogGone(kLimitDialogName, window, &why), qPrintable(why));

    // The main window back on the right monitor: the dialog where it was.
    QVERIFY(m_x.moveWindow(window, QPoint(kScreenWidth, 0)));
    const QRect back = pollFor([&] { return m_x.outerGeometry(window); },
                               [&](const QRect &g) { return right.contains(g); });
    QVERIFY2(right.contains(back), qPrintable(QStringLiteral("the main window stands at %1, %2")
                                                 .arg(back.x()).arg(back.y())));
    QVERIFY2(openLimitDialog(window, &why) == dialog, qPrintable(why));
    if (m_x.underWindowManager())
        QVERIFY2(m_x.waitForWindowManager(dialog), "the window manager does not answer");
    QCOMPARE(m_x.geometry(dialog), first);
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(waitForDialogGone(kLimitDialogName, window, &why), qPrintable(why));
}

// A close request that the window manager passes on to a dialog (its close
// box, or its key for it) answers "Storno": nothing is written.
void TestEndToEnd::closeRequestOnDialogIsStorno()
{
    if (const QString missing = windowManagerMissing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));

    QString why;
    Wid window = 0;
    const Wid dialog = openMainWindowAndLimitDialog(&window, &why);
    QVERIFY2(dialog, qPrintable(why));
    if (!m_x.property(dialog, QStringLiteral("_NET_WM_ALLOWED_ACTIONS")).contains(QLatin1String("_NET_WM_ACTION_CLOSE")))
        QSKIP("this window manager offers no close to a dialog without a close box, as designed");

    // "160 znakov" chosen, then the close request.
    QVERIFY(m_x.click(m_x.geometry(dialog).topLeft() + kLimit160));
    const ToolRun close = m_x.tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"),
                                                          QString::number(dialog)});
    QVERIFY(close.ok());
    QVERIFY2(waitForDialogGone(kLimitDialogName, window, &why), qPrintable(why));
    // No limit of 160: the field takes a 161st letter.
    QVERIFY(m_x.type(QStringLiteral("abcdefghij").repeated(17)));
    QCOMPARE(waitForLength(window, 170), lengthText(170));
    QCOMPARE(readBytes(dataFile(QStringLiteral("sms1.txt"))), QByteArray("32766"));
}

void TestEndToEnd::keyboardBackAfterDialog_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("ok"); // where OK is clicked; none: Escape

    QTest::newRow("Obmedzenie, Escape") << 0 << kLimitDialogName << QPoint();
    QTest::newRow("Obmedzenie, OK clicked") << 0 << kLimitDialogName << kLimitOk;
    QTest::newRow("Tlačítko, Escape") << 1 << kButtonTextDialogName << QPoint();
}

// However a dialog is closed, the keys go to the main window again: the X
// server has the input focus there, and typing goes on in the field. A click
// leaves the pointer where the user clicked, over the place the dialog
// left; some window managers (awesome) then hand the focus to a window of
// their own.
void TestEndToEnd::keyboardBackAfterDialog()
{
    QFETCH(int, item);
    QFETCH(QString, name);
    QFETCH(QPoint, ok);

    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    QVERIFY(m_x.type(QStringLiteral("ab")));
    QCOMPARE(waitForLength(window, 2), lengthText(2));
    const Wid dialog = openSettingsDialog(window, item, name, &why);
    QVERIFY2(dialog, qPrintable(why));
    const auto restPointer = qScopeGuard([this] {
        m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    });
    if (ok.isNull()) {
        QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    } else {
        const QPoint at = m_x.geometry(dialog).topLeft() + ok;
        QVERIFY(m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                     QString::number(at.y()), QStringLiteral("click"),
                                                     QStringLiteral("1")})
                    .ok());
    }
    if (!waitForDialogGone(name, window, &why)) {
        const ToolRun active = m_x.tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
        QFAIL(qPrintable(why + QStringLiteral("; the focus is on 0x%1 (the main window 0x%2); ").arg(m_x.focusedWindow(), 0, 16).arg(window, 0, 16)
                         + QString::fromUtf8(active.out).trimmed()));
    }
    QVERIFY(m_x.type(QStringLiteral("cd")));
    QCOMPARE(waitForLength(window, 4), lengthText(4));
}

void TestEndToEnd::dialogNeverBelowItsMainWindow_data()
{
    QTest::addColumn<QString>("how");

    // The request a task bar sends, the one a program sends for its own
    // window (xdotool windowraise), and the user's click into the field.
    QTest::newRow("the main window activated") << "activate";
    QTest::newRow("the main window raised") << "raise";
    QTest::newRow("a click on the main window") << "click";
}

// While a dialog is open, the main window brought to the front in any way
// has the dialog above it again, with the input: a disabled main window over
// its dialog would look like a program that hangs.
void TestEndToEnd::dialogNeverBelowItsMainWindow()
{
    QFETCH(QString, how);
    // A raise and a click need nothing of EWMH; the activation does.
    const QString missing = how == u"activate" ? windowManagerMissing() : windowManagerMissing({});
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    // One that keeps nothing of EWMH has its stacking read from the window
    // tree.
    if (!m_x.windowManager().icccmOnly
        && !QString::fromUtf8(m_x.tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTED")}).out)
                .contains(QLatin1String("_NET_CLIENT_LIST_STACKING")))
        QSKIP("the window manager keeps no _NET_CLIENT_LIST_STACKING: the stacking order cannot be read");

    QString why;
    Wid window = 0;
    const Wid dialog = openMainWindowAndLimitDialog(&window, &why);
    QVERIFY2(dialog, qPrintable(why));

    if (how == u"click")
        QVERIFY(m_x.click(clientOrigin(window) + kField));
    else
        QVERIFY(m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("window") + how, QString::number(window)}).finished);
    // Asked of the main window: the window manager has handled what came
    // before once it answers.
    QVERIFY2(m_x.waitForWindowManager(window), "the window manager does not answer");
    auto dialogAbove = [&] {
        const WidList stacking = m_x.clientList(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
        return stacking.indexOf(dialog) > stacking.indexOf(window) && stacking.indexOf(window) >= 0;
    };
    QVERIFY2(QTest::qWaitFor(dialogAbove, kWaitMs),
             qPrintable(toString(m_x.clientList(QStringLiteral("_NET_CLIENT_LIST_STACKING")))));
    QVERIFY2(m_x.waitForFocus(dialog), qPrintable(QStringLiteral("the focus is on ") + toString({m_x.focusedWindow()})));
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(waitForDialogGone(kLimitDialogName, window, &why), qPrintable(why));
}

// A window manager that gives the main window a size of its own (matchbox
// makes it as large as the screen) and turns down the program's request
// for its fixed size has the whole window drawn all the same: the program
// lays out its design from the top left, and the rest of the window is its
// plain background, even where a dialog stood a moment before. Drawn at
// the size refused, the window would keep whatever the screen showed there
// (the dialog closed over it).
void TestEndToEnd::mainWindowDrawnWhole()
{
    QString why;
    const Wid window = openMainWindow(&why);
    QVERIFY2(window, qPrintable(why));
    const QSize designed = designedSize(window);
    const QRect g = m_x.geometry(window);
    if (g.height() <= designed.height())
        QSKIP("the window has the size it asks for: nothing of it lies beyond its design");
    if (m_x.grab(QRect(g.topLeft(), QSize(1, 1))).isNull())
        QSKIP("the tests were built without xcb: the screen cannot be read");
    const Wid dialog = openLimitDialog(window, &why);
    QVERIFY2(dialog, qPrintable(why));
    const QRect d = m_x.outerGeometry(dialog);
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(waitForDialogGone(kLimitDialogName, window, &why), qPrintable(why));
    // The window below its design, where the dialog stood among the rest.
    const QRect below(g.x(), g.y() + designed.height(), g.width(), g.height() - designed.height());
    QVERIFY2(below.intersects(d), "the dialog stood nowhere over the window's part beyond its design");
    auto differing = [&] {
        const QImage shown = m_x.grab(below);
        const QRgb background = shown.pixel(0, 0);
        int count = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                count += shown.pixel(x, y) != background;
        }
        return QStringLiteral("%1 pixels unlike the one at the top left (%2)")
            .arg(count)
            .arg(QColor(background).name());
    };
    const QString expected = QStringLiteral("0 pixels unlike");
    const QString shown = pollFor(differing, [&](const QString &now) { return now.startsWith(expected); });
    QVERIFY2(shown.startsWith(expected), qPrintable(shown));
    // And the keys still go to the field.
    QVERIFY(m_x.type(QStringLiteral("ab")));
    QCOMPARE(waitForLength(window, 2), lengthText(2));
}

// The input focus put on the main window while its dialog is open, and the
// window manager still naming the dialog the active window (matchbox does
// so on a click into the main window, and takes no request to activate the
// window it has active already): the dialog takes the focus back, so that
// the keys go to it and not to a window that the dialog blocks; and once it
// is closed they go to the main window's field.
void TestEndToEnd::focusOnTheMainWindowGoesToItsDialog()
{
    if (const QString missing = windowManagerMissing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QString why;
    Wid window = 0;
    const Wid dialog = openMainWindowAndLimitDialog(&window, &why);
    QVERIFY2(dialog, qPrintable(why));
    QVERIFY(m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QString::number(window)}).ok());
    QVERIFY2(m_x.waitForFocus(dialog), qPrintable(QStringLiteral("the focus is on ") + toString({m_x.focusedWindow()})));
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QVERIFY2(waitForDialogGone(kLimitDialogName, window, &why), qPrintable(why));
    QVERIFY(m_x.type(QStringLiteral("ab")));
    QCOMPARE(waitForLength(window, 2), lengthText(2));
}

POCITKO_GUILESS_MAIN_WITH_ROOT_CASES(TestEndToEnd)
#include "tst_e2e.moc"
