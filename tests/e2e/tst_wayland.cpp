// Drives the built program as a Wayland client: under Weston, nested on an
// X server of the test's own (tests/common/weston.*), in an empty folder.
// The keys go to Weston's window on that X server, which hands them to the
// window that has the keyboard; Weston's scene (weston-debug) names the
// windows shown and their places, xclip on Weston's own X server reads the
// clipboard, the X
// server's screen shows the frames, and the test reads the bytes that the
// program left in Data/.

#include "messages.h"

#include "../common/weston.h"
#include "../common/xsession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace e2e;
using namespace xtest;

namespace {

// A key, or a key that opens a menu: held down until the menu is shown.
const QString kOpensMenu = QStringLiteral(">menu");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Where, in a picture of a window's frame, the caption bar draws something
// other than its own background: the leftmost and the rightmost column, in
// the rows of the caption's letters (the top and side borders and the
// rounded corners left out).
struct Ink
{
    int left = -1;
    int right = -1;
    bool any() const { return left >= 0; }
};

// How far a centred caption's letters may stand off the middle: their side
// bearings differ (an "O" at the left, an "e" at the right).
constexpr int kCentringSlack = 6;

constexpr int kBorder = 4;
constexpr int kFirstRow = 6;
constexpr int kLastRow = 18;

// Whether the picture shows a caption bar: one colour at the four corners
// of the rows looked at (the desktop's pattern, before the window is
// drawn, does not).
bool showsCaptionBar(const QImage &frame)
{
    if (frame.width() < 2 * kBorder + 1 || frame.height() <= kLastRow)
        return false;
    const QRgb background = frame.pixel(kBorder, kFirstRow);
    const int right = frame.width() - 1 - kBorder;
    return frame.pixel(right, kFirstRow) == background && frame.pixel(kBorder, kLastRow) == background
        && frame.pixel(right, kLastRow) == background;
}

// The runs of columns in which the caption bar draws something, from left
// to right, in the columns given: a run ends at a column with nothing.
int inkRuns(const QImage &frame, int fromColumn, int toColumn)
{
    const QRgb background = frame.pixel(kBorder, kFirstRow);
    int runs = 0;
    bool inRun = false;
    for (int x = fromColumn; x <= toColumn; ++x) {
        bool ink = false;
        for (int y = kFirstRow; y <= kLastRow && !ink; ++y) {
            const QRgb pixel = frame.pixel(x, y);
            ink = qAbs(qRed(pixel) - qRed(background)) + qAbs(qGreen(pixel) - qGreen(background))
                    + qAbs(qBlue(pixel) - qBlue(background))
                >= 48;
        }
        if (ink && !inRun)
            ++runs;
        inRun = ink;
    }
    return runs;
}

Ink captionInk(const QImage &frame)
{
    Ink ink;
    const QRgb background = frame.pixel(kBorder, kFirstRow);
    for (int y = kFirstRow; y <= kLastRow; ++y) {
        for (int x = kBorder; x < frame.width() - kBorder; ++x) {
            const QRgb pixel = frame.pixel(x, y);
            const int difference = qAbs(qRed(pixel) - qRed(background)) + qAbs(qGreen(pixel) - qGreen(background))
                + qAbs(qBlue(pixel) - qBlue(background));
            if (difference < 48)
                continue;
            if (ink.left < 0 || x < ink.left)
                ink.left = x;
            ink.right = qMax(ink.right, x);
        }
    }
    return ink;
}

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void typesSavesAndCopies();
    void mainWindowsBoxes();
    void eachDialogOpensAndCloses_data();
    void eachDialogOpensAndCloses();
    void buttonTextFromItsDialog();
    void notUnderWayland_data();
    void notUnderWayland();

private:
    XSession m_x;
    std::unique_ptr<Weston> m_weston;
    std::unique_ptr<QTemporaryDir> m_folder;
    QProcess *m_program = nullptr;

    bool startProgram();
    Toplevel mainWindow(int length) const;
    bool press(const QStringList &steps) const;
    int popups() const;
    QString shownTitles() const;
    QImage waitForKeyboard(const Toplevel &window) const;
    QString mainWindowTitle() const;
};

// The main window's title as shown now; empty while it is not shown.
QString TestWayland::mainWindowTitle() const
{
    for (const Toplevel &toplevel : m_weston->toplevels()) {
        if (toplevel.title.startsWith(kCaption))
            return toplevel.title;
    }
    return QString();
}

// Waits until the window has the keyboard, which its frame shows: the
// caption in the text colour (black), not greyed. Gives its picture then; a
// null one where it never came.
QImage TestWayland::waitForKeyboard(const Toplevel &window) const
{
    if (window.title.isEmpty())
        return QImage();
    QImage frame;
    const bool active = QTest::qWaitFor([&] {
        frame = m_x.grab(window.rect);
        if (!showsCaptionBar(frame))
            return false;
        int darkest = 255;
        for (int y = kFirstRow; y <= kLastRow; ++y) {
            for (int x = kBorder; x < frame.width() - kBorder; ++x)
                darkest = qMin(darkest, qGray(frame.pixel(x, y)));
        }
        return darkest < 64;
    }, kWaitMs);
    return active ? frame : QImage();
}

// The titles of the windows shown, for a failure message.
QString TestWayland::shownTitles() const
{
    QStringList titles;
    for (const Toplevel &toplevel : m_weston->toplevels())
        titles.append(u'"' + toplevel.title + u'"');
    return titles.join(u", ");
}

void TestWayland::initTestCase()
{
    QString why;
    if (!m_x.start(&why))
        QSKIP(qPrintable(why));
    // Weston builds its keyboard map from the names of the X server's (its
    // rules, model, layout), not from its keys: the Slovak layout gives
    // both the letters the tests type, the same keys on either side.
    if (!m_x.tool(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("sk")}).ok())
        QSKIP("setxkbmap cannot give the X server the Slovak keyboard (package x11-xkb-utils)");
    m_weston = std::make_unique<Weston>(m_x);
    if (!m_weston->start(&why))
        QSKIP(qPrintable(why));
}

void TestWayland::init()
{
    QVERIFY(m_weston && m_weston->running());
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestWayland::cleanup()
{
    m_x.endPrograms();
    m_program = nullptr;
}

void TestWayland::cleanupTestCase()
{
    m_weston.reset();
    m_x.stop();
}

bool TestWayland::startProgram()
{
    m_program = m_x.startProgram(QStringLiteral(POCITKO_BINARY), {}, m_folder->path(), m_weston->environment());
    return m_program != nullptr;
}

// The main window, shown with the length in its caption.
Toplevel TestWayland::mainWindow(int length) const
{
    return m_weston->waitForToplevel(kCaption + QString::number(length));
}

int TestWayland::popups() const
{
    return m_weston->popupCount();
}

// A key that opens a menu is held down until the menu is shown, as a
// user's finger holds it for a moment: the menu asks Weston for its grab
// with the press, and Weston turns it down at once (popup_done) where the
// key's release has reached the program first, which on a busy machine it
// does when xdotool taps the key.
bool TestWayland::press(const QStringList &steps) const
{
    for (QString key : steps) {
        if (!key.endsWith(kOpensMenu)) {
            if (!m_x.keys({key}))
                return false;
            continue;
        }
        key.chop(kOpensMenu.size());
        const bool shown = m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("keydown"), key}).ok()
            && QTest::qWaitFor([&] { return popups() > 0; }, kWaitMs);
        if (!m_x.tool(QStringLiteral("xdotool"), {QStringLiteral("keyup"), key}).ok() || !shown)
            return false;
    }
    return true;
}

// Typed letters show in the caption's length, Enter saves the message and
// copies it, Escape ends the program, and the message file holds the
// message in the code page.
void TestWayland::typesSavesAndCopies()
{
    QVERIFY(startProgram());
    QVERIFY2(!waitForKeyboard(mainWindow(0)).isNull(), "the main window did not come, or never got the keyboard");
    QVERIFY(m_x.type(kAhoj));
    QVERIFY2(!mainWindow(kAhoj.size()).title.isEmpty(),
             qPrintable(QStringLiteral("the typed letters did not reach the field: ") + shownTitles()));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QVERIFY(QTest::qWaitFor([&] { return readAll(m_folder->filePath(QStringLiteral("Data/sms.txt"))) == kAhojLine; },
                            kWaitMs));
    QCOMPARE(m_weston->waitForClipboard(kAhoj), kAhoj);
    QVERIFY(m_x.keys({QStringLiteral("Escape")}));
    QString why;
    QVERIFY2(endedWithZero(m_program, &why), qPrintable(why + QStringLiteral("; shown: ") + shownTitles()));
    QCOMPARE(readAll(m_folder->filePath(QStringLiteral("Data/sms.txt"))), kAhojLine);
    QCOMPARE(QDir(m_folder->filePath(QStringLiteral("Data"))).entryList(QDir::Files),
             (QStringList{QStringLiteral("sms.txt"), QStringLiteral("sms1.txt"), QStringLiteral("sms2.txt")}));
}

// The main window's frame offers its design's boxes, a minimise and a close
// box, and no maximise box: two boxes at the right of its caption bar.
void TestWayland::mainWindowsBoxes()
{
    QVERIFY(startProgram());
    const QImage frame = waitForKeyboard(mainWindow(0));
    QVERIFY2(!frame.isNull(), "the main window did not come, or never got the keyboard");
    const QString picture = QDir(QStringLiteral(POCITKO_PICTURES)).filePath(QStringLiteral("main-window-weston.png"));
    frame.save(picture);
    // The boxes stand in the bar's last 70 pixels, the caption well left of
    // them.
    constexpr int kBoxesWidth = 70;
    QCOMPARE(inkRuns(frame, frame.width() - kBoxesWidth, frame.width() - 1 - kBorder), 2);
}

void TestWayland::eachDialogOpensAndCloses_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("open");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("client");
    // A click there, in the client area, closes it; none: Escape.
    QTest::addColumn<QPoint>("closeAt");

    const QString f10 = QStringLiteral("F10");
    const QString menu = QStringLiteral("Return") + kOpensMenu;
    const QString pick = QStringLiteral("Return");
    const QString down = QStringLiteral("Down");
    const QString right = QStringLiteral("Right");
    QTest::newRow("limit") << QStringList() << QStringList{f10, menu, pick} << QStringLiteral("Obmedzenie")
                           << QSize(214, 104) << QPoint();
    QTest::newRow("button text") << QStringList() << QStringList{f10, menu, down, pick} << QStringLiteral("Tlačítko")
                                 << QSize(168, 50) << QPoint();
    // The about dialogs close by their "O.K." panel.
    QTest::newRow("about the author") << QStringList() << QStringList{f10, right, menu, pick}
                                      << QStringLiteral("O mne.") << QSize(227, 194) << QPoint(110, 172);
    QTest::newRow("about the program") << QStringList() << QStringList{f10, right, menu, down, pick}
                                       << QStringLiteral("O programe.") << QSize(243, 194) << QPoint(115, 172);
    // Once a message is saved, the command that deletes them all is there.
    QTest::newRow("delete confirmation") << QStringList{QStringLiteral("x"), QStringLiteral("Return")}
                                         << QStringList{QStringLiteral("alt+t")} << QStringLiteral("Vymazať?")
                                         << QSize(150, 56) << QPoint();
}

// Each dialog opens from the keyboard over the main window, shows its
// caption whole in a frame that offers nothing the dialog lacks (no
// buttons), closes (Escape, or its "O.K." panel), and gives the keyboard back to the main
// window.
void TestWayland::eachDialogOpensAndCloses()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, open);
    QFETCH(QString, caption);
    QFETCH(QSize, client);
    QFETCH(QPoint, closeAt);

    QVERIFY(startProgram());
    QVERIFY2(!waitForKeyboard(mainWindow(0)).isNull(), "the main window did not come, or never got the keyboard");
    QVERIFY(press(before));
    QVERIFY(press(open));
    const Toplevel dialog = m_weston->waitForToplevel(caption);
    QVERIFY2(!dialog.title.isEmpty(), qPrintable(caption + QStringLiteral(" did not open")));
    // Above its main window (the scene lists the top first).
    const QList<Toplevel> shown = m_weston->toplevels();
    QVERIFY2(shown.size() == 2 && shown.at(0).title == caption && shown.at(1).title.startsWith(kCaption),
             qPrintable(shownTitles()));

    const QImage frame = waitForKeyboard(dialog);
    QVERIFY2(!frame.isNull(), "the dialog never got the keyboard");
    // The frame around the client area: as wide on the left, the right
    // and the bottom.
    const int side = (dialog.rect.width() - client.width()) / 2;
    const QPoint clientAt = dialog.rect.topLeft() + QPoint(side, dialog.rect.height() - client.height() - side);
    const QString picture = QDir(QStringLiteral(POCITKO_PICTURES))
                                .filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')
                                          + QStringLiteral("-weston.png"));
    frame.save(picture);
    const Ink ink = captionInk(frame);
    QVERIFY2(ink.any(), qPrintable(QStringLiteral("no caption in the frame (%1)").arg(picture)));
    // The caption alone, centred: no icon at its left, no button at its
    // right, and not cut where a button would begin.
    const int leftGap = ink.left;
    const int rightGap = frame.width() - 1 - ink.right;
    QVERIFY2(qAbs(leftGap - rightGap) <= kCentringSlack,
             qPrintable(QStringLiteral("the caption bar's drawing stands from %1 to %2 of %3 pixels, not centred: "
                                       "buttons, an icon or a cut caption (%4)")
                            .arg(ink.left)
                            .arg(ink.right)
                            .arg(frame.width())
                            .arg(picture)));

    QVERIFY(closeAt.isNull() ? m_x.keys({QStringLiteral("Escape")}) : m_weston->click(clientAt + closeAt));
    QVERIFY2(m_weston->waitForNoToplevel(caption), "the dialog did not close");
    // The keyboard is the main window's again: two letters typed change the
    // length in its caption (the field's text may be selected).
    const QString length = mainWindowTitle();
    QVERIFY(m_x.type(QStringLiteral("qq")));
    QVERIFY2(QTest::qWaitFor([&] { return mainWindowTitle() != length; }, kWaitMs),
             qPrintable(QStringLiteral("the letters typed after the dialog reached no field: ") + shownTitles()));
}

// The button-text dialog writes what is typed into it to its file on OK
// (Enter).
void TestWayland::buttonTextFromItsDialog()
{
    QVERIFY(startProgram());
    QVERIFY2(!waitForKeyboard(mainWindow(0)).isNull(), "the main window did not come, or never got the keyboard");
    QVERIFY(press({QStringLiteral("F10"), QStringLiteral("Return") + kOpensMenu, QStringLiteral("Down"),
                   QStringLiteral("Return")}));
    QVERIFY(!waitForKeyboard(m_weston->waitForToplevel(QStringLiteral("Tlačítko"))).isNull());
    QVERIFY(m_x.keys({QStringLiteral("ctrl+a")}));
    QVERIFY(m_x.type(QStringLiteral("čau")));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    QVERIFY(m_weston->waitForNoToplevel(QStringLiteral("Tlačítko")));
    const QString file = m_folder->filePath(QStringLiteral("Data/sms2.txt"));
    QCOMPARE(pollFor([&] { return readAll(file); }, [](const QByteArray &bytes) { return bytes == "\xe8" "au"; }),
             QByteArrayLiteral("\xe8" "au"));
}

void TestWayland::notUnderWayland_data()
{
    QTest::addColumn<QString>("reason");
    QTest::newRow("centred, and kept where it was left")
        << QStringLiteral("Weston places each window itself (at a random place of the screen): a Wayland program cannot "
                          "choose where its windows go");
    QTest::newRow("clipboard kept after the end")
        << QStringLiteral("the clipboard goes with the program that holds it under Wayland, and Weston has no "
                          "clipboard manager; the keeper is for X11");
}

// The window checks of the X11 runs that Weston cannot take, each with why.
void TestWayland::notUnderWayland()
{
    QFETCH(QString, reason);
    QSKIP(qPrintable(reason));
}

QTEST_GUILESS_MAIN(TestWayland)
#include "tst_wayland.moc"
