// The windows under a dark desktop theme, as desktops with a dark mode start
// Qt programs: Qt's GTK platform theme (qt6-gtk-platformtheme) with GTK's
// dark Adwaita. The program is started as a user starts it, and the test
// reads the pixels of the screen: the backgrounds stay the light ones the
// black texts were designed against, and the texts stay black on them.

#include "../common/files.h"
#include "../common/xsession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>

#include <optional>

using namespace xtest;

namespace {

const QColor kWhite(255, 255, 255);
const QColor kFace(239, 239, 239); // the window's light grey face
const QColor kBlack(0, 0, 0);
const QColor kOrange(255, 128, 0);

QProcessEnvironment darkTheme(QProcessEnvironment env)
{
    env.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("gtk3"));
    env.insert(QStringLiteral("GTK_THEME"), QStringLiteral("Adwaita:dark"));
    return env;
}

// The colour that most pixels of the image have.
QColor commonest(const QImage &image)
{
    QHash<QRgb, int> count;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++count[image.pixel(x, y) | 0xff000000u];
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgb(best);
}

// Pixels that are near black: a black text's strokes.
int blackPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            if (qMax(c.red(), qMax(c.green(), c.blue())) < 80)
                ++n;
        }
    }
    return n;
}

QString name(const QColor &c)
{
    return c.name();
}

} // namespace

class TestDarkTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup() { m_x.endPrograms(); }

    void qtTurnsDark();
    void mainWindowStaysLight_data();
    void mainWindowStaysLight();
    void limitDialogStaysLight();
    void aboutDialogKeepsItsBlack();

private:
    // The main window's client area on the screen, the program started in a
    // new folder under the dark theme; the field holds "Ahoj", not
    // selected, and the list the same text, saved. Grabbed once the length
    // shows.
    QImage mainWindowWithMessage();
    Wid startMainWindow(QString *why);

    XSession m_x;
    QTemporaryDir m_folder;
    // The picture that every row of mainWindowStaysLight reads, taken at
    // the first row (a null image when it could not be taken).
    std::optional<QImage> m_mainWindowShot;
};

void TestDarkTheme::initTestCase()
{
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platformthemes/libqgtk3.so");
    QVERIFY2(QFileInfo::exists(plugin), "Qt's GTK platform theme is not installed (package qt6-gtk-platformtheme)");
    QVERIFY2(QFileInfo(QStringLiteral(POCITKO_BINARY)).isExecutable(), POCITKO_BINARY " is not built");
    QVERIFY2(m_folder.isValid(), "no temporary folder");
    QString why;
    QVERIFY2(m_x.start(&why), qPrintable(why));
}

// The test means something only where the theme really darkens Qt: a bare
// Qt window with a line edit, under the same theme, is dark grey.
void TestDarkTheme::qtTurnsDark()
{
    QVERIFY(m_x.startProgram(QStringLiteral(BARE_WINDOW), {}, m_folder.path(), darkTheme(m_x.environment())));
    const Wid window = m_x.waitForWindow(QStringLiteral("^barewindow$"), QStringLiteral("--class"));
    QVERIFY2(window, "the bare window did not show");
    const QColor face = pollFor([&] { return commonest(m_x.grab(m_x.geometry(window))); },
                                [](const QColor &c) { return c.isValid() && c.lightness() < 100; });
    QVERIFY2(face.lightness() < 100, qPrintable(QStringLiteral("the bare window is %1, not dark").arg(name(face))));
}

Wid TestDarkTheme::startMainWindow(QString *why)
{
    QDir(m_folder.path()).removeRecursively();
    QDir().mkpath(m_folder.path());
    if (!m_x.startProgram(QStringLiteral(POCITKO_BINARY), {}, m_folder.path(), darkTheme(m_x.environment()))) {
        *why = QStringLiteral("the program did not start");
        return 0;
    }
    // The caption shows the length from the first activation on.
    const Wid window = m_x.waitForWindow(QStringLiteral("^Počítko 7\\.1w \\(SMS\\): 0$"));
    if (!window)
        *why = QStringLiteral("the main window did not show the length 0");
    return window;
}

QImage TestDarkTheme::mainWindowWithMessage()
{
    QString why;
    const Wid window = startMainWindow(&why);
    if (!window) {
        qWarning("%s", qPrintable(why));
        return QImage();
    }
    // Saved (Enter), then End: the field keeps the text, no longer selected.
    if (!m_x.type(QStringLiteral("Ahoj")) || !m_x.keys({QStringLiteral("Return"), QStringLiteral("End")}))
        return QImage();
    const QByteArray saved = QByteArrayLiteral("Ahoj\r\n");
    if (pollFor([&] { return readBytes(m_folder.filePath(QStringLiteral("Data/sms.txt"))); },
                [&](const QByteArray &bytes) { return bytes == saved; })
        != saved) {
        qWarning("the message was not saved");
        return QImage();
    }
    if (!m_x.waitForWindow(QStringLiteral("^Počítko 7\\.1w \\(SMS\\): 4$")))
        return QImage();
    const QRect g = m_x.geometry(window);
    const QRect client(g.x(), g.bottom() + 1 - clientSize().height(), g.width(), clientSize().height());
    // The list draws its new item, and the field drops its selection, in
    // the next paint: grab until the list shows the item's text.
    return pollFor([&] { return m_x.grab(client); }, [](const QImage &shot) {
        return !shot.isNull() && blackPixels(shot.copy(2, 66, 80, 14)) > 0 && blackPixels(shot.copy(2, 3, 80, 15)) > 0;
    });
}

void TestDarkTheme::mainWindowStaysLight_data()
{
    QTest::addColumn<QRect>("area"); // in the client area
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("blackText");

    QTest::newRow("field") << QRect(2, 3, 277, 15) << kWhite << true;
    QTest::newRow("list") << QRect(2, 66, 277, 91) << kWhite << true;
    QTest::newRow("clock") << QRect(41, 33, 95, 23) << kFace << true;
    QTest::newRow("( K )") << QRect(138, 36, 30, 20) << kFace << true;
    QTest::newRow("date") << QRect(168, 37, 60, 21) << kFace << true;
    QTest::newRow("length") << QRect(233, 28, 47, 31) << kFace << true;
    QTest::newRow("window") << QRect(282, 62, 5, 24) << kFace << false;
    QTest::newRow("maker's mark") << QRect(296, 52, 67, 34) << kFace << false;
}

void TestDarkTheme::mainWindowStaysLight()
{
    QFETCH(QRect, area);
    QFETCH(QColor, background);
    QFETCH(bool, blackText);

    if (!m_mainWindowShot)
        m_mainWindowShot = mainWindowWithMessage();
    const QImage &shot = *m_mainWindowShot;
    QVERIFY2(!shot.isNull(), "no picture of the main window");
    const QImage part = shot.copy(area);
    QCOMPARE(name(commonest(part)), name(background));
    if (blackText)
        QVERIFY2(blackPixels(part) >= 4, "no black text on it");
}

// A dialog's field and face, and its radio buttons' black captions.
void TestDarkTheme::limitDialogStaysLight()
{
    QString why;
    QVERIFY2(startMainWindow(&why), qPrintable(why));
    // "Nastavenie" > "Obmedzenie": Alt, then Down opens the first menu at its
    // first item.
    QVERIFY(m_x.keys({QStringLiteral("alt")}));
    QVERIFY(m_x.keys({QStringLiteral("Down")}));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    const Wid dialog = m_x.waitForWindow(QStringLiteral("^Obmedzenie$"));
    QVERIFY2(dialog, "the limit dialog did not open");
    const QRect g = m_x.geometry(dialog);
    const QRect field(66, 72, 69, 17);      // inside the field, "350" at its left
    const QRect choices(34, 24, 100, 17);   // "160 znakov"
    const QRect face(152, 85, 57, 15);      // below "Storno"
    const QImage shot = pollFor([&] { return m_x.grab(g); },
                                [&](const QImage &image) { return !image.isNull() && blackPixels(image.copy(field)) > 0; });
    QVERIFY(!shot.isNull());
    QCOMPARE(name(commonest(shot.copy(field))), name(kWhite));
    QVERIFY2(blackPixels(shot.copy(field)) >= 4, "no black text in the field");
    QCOMPARE(name(commonest(shot.copy(choices))), name(kFace));
    QVERIFY2(blackPixels(shot.copy(choices)) >= 4, "no black caption of \"160 znakov\"");
    QCOMPARE(name(commonest(shot.copy(face))), name(kFace));
}

void TestDarkTheme::aboutDialogKeepsItsBlack()
{
    QString why;
    QVERIFY2(startMainWindow(&why), qPrintable(why));
    // "O ..." > "Programe" from the keyboard: Alt gives the menu bar the
    // focus, Right goes to "O ...", Down opens it, Down again is "Programe".
    QVERIFY(m_x.keys({QStringLiteral("alt")}));
    QVERIFY(m_x.keys({QStringLiteral("Right")}));
    QVERIFY(m_x.keys({QStringLiteral("Down")}));
    QVERIFY(m_x.keys({QStringLiteral("Down")}));
    QVERIFY(m_x.keys({QStringLiteral("Return")}));
    const Wid dialog = m_x.waitForWindow(QStringLiteral("^O programe\\.$"));
    QVERIFY2(dialog, "the about-program dialog did not open");
    const QRect g = m_x.geometry(dialog);
    const QRect panel(82, 162, 69, 21); // inside "O.K."
    const QImage shot = pollFor([&] { return m_x.grab(g); },
                                [&](const QImage &image) { return !image.isNull() && commonest(image.copy(panel)) == kOrange; });
    QVERIFY(!shot.isNull());
    QCOMPARE(name(commonest(shot)), name(kBlack));
    QCOMPARE(name(commonest(shot.copy(panel))), name(kOrange));
    // Its caption in the window-text colour of the light palette: black.
    QVERIFY2(blackPixels(shot.copy(panel)) >= 4, "the caption of \"O.K.\" is not black");
}

QTEST_GUILESS_MAIN(TestDarkTheme)
#include "tst_darktheme.moc"
