// The program's application object under a dark desktop theme (Qt's GTK
// platform theme, GTK's dark Adwaita) and with a user's own GTK settings:
// the windows keep their light colours, and every setting of the user's
// that Qt takes from the theme still holds. Runs in-process on an X server
// of its own, which main() starts before the application object, as Qt
// needs a display to load the theme.

#include "dialogs/tform5.h"
#include "dialogs/tform6.h"
#include "mainwindow/tform1.h"
#include "../common/ownxvfb.h"
#include "../common/palette.h"
#include "../mainwindow/mainwindowfixture.h"

#include <QStyle>
#include <QStyleHints>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the user set in ~/.config/gtk-3.0/settings.ini, each unlike GTK's
// and Qt's defaults (400 ms, 1200 ms, 8 pixels).
constexpr int kDoubleClickMs = 777;
constexpr int kBlinkMs = 1500;
constexpr int kDragPixels = 13;

} // namespace

class TestThemeSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void themeIsTheUsers()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QCOMPARE(QGuiApplication::styleHints()->mouseDoubleClickInterval(), kDoubleClickMs);
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), kBlinkMs);
        QCOMPARE(QGuiApplication::styleHints()->startDragDistance(), kDragPixels);
        // GTK 3 has no tooltip delay of its own: the style's stays.
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 700);
    }

    void applicationPaletteIsLight()
    {
        const QString difference = paletteDifference(QApplication::palette(), TApplication::standardPalette());
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void windowsAreLight()
    {
        MainWindowFixture f;
        QVERIFY(f.create());
        QCOMPARE(Form1->palette().color(QPalette::Window), QColor(239, 239, 239));
        QCOMPARE(Form1->Edit1->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(Form1->Edit1->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(Form1->ListBox1->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(Form1->ListBox1->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(Form1->Panel2->palette().color(QPalette::Window), QColor(239, 239, 239));
        QCOMPARE(Form1->Panel2->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(Form1->Button5->palette().color(QPalette::ButtonText), QColor(Qt::black));
        QCOMPARE(Form1->Button5->palette().color(QPalette::Button), QColor(239, 239, 239));
        // The about dialogs keep their own black.
        QCOMPARE(Form5->palette().color(QPalette::Window), QColor(Qt::black));
        QCOMPARE(Form6->palette().color(QPalette::Window), QColor(Qt::black));
        QCOMPARE(Form6->Panel1->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
};


int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid() || !ownxvfb::startXvfb()) {
        std::fprintf(stderr, "FAIL: no temporary folder, or Xvfb did not start (package xvfb)\n");
        ownxvfb::stopXvfb();
        return 1;
    }
    QDir(home.path()).mkpath(QStringLiteral("config/gtk-3.0"));
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile ini(home.filePath(QStringLiteral("config/gtk-3.0/settings.ini")));
    if (!ini.open(QIODevice::WriteOnly)
        || ini.write(QStringLiteral("[Settings]\ngtk-double-click-time=%1\ngtk-cursor-blink=true\n"
                                    "gtk-cursor-blink-time=%2\ngtk-dnd-drag-threshold=%3\n")
                         .arg(kDoubleClickMs)
                         .arg(kBlinkMs)
                         .arg(kDragPixels)
                         .toUtf8())
            < 0) {
        std::fprintf(stderr, "FAIL: cannot write the GTK settings\n");
        ownxvfb::stopXvfb();
        return 1;
    }
    ini.close();
    setenv("XDG_CONFIG_HOME", qPrintable(home.filePath(QStringLiteral("config"))), 1);
    setenv("XDG_RUNTIME_DIR", qPrintable(home.filePath(QStringLiteral("runtime"))), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_QPA_PLATFORMTHEME", "gtk3", 1);
    setenv("GTK_THEME", "Adwaita:dark", 1);
    int status;
    {
        TApplication app(argc, argv);
        TestThemeSettings tc;
        QTEST_SET_MAIN_SOURCE_PATH
        status = QTest::qExec(&tc, argc, argv);
    }
    ownxvfb::stopXvfb();
    return status;
}

#include "tst_themesettings.moc"
