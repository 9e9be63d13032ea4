// The main window's first picture on an X server is its whole one: it is
// first drawn once it is active (the caret, the focus frame, the active
// look), not drawn inactive first and again a moment later. Runs the
// windows in-process on the xcb platform, on an Xvfb of its own without a
// window manager (the program then takes the focus itself).

#include "../common/ownxvfb.h"
#include "../mainwindow/mainwindowfixture.h"

#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

// Counts a window's paint events while it is active and while it is not.
class PaintsWhileActive : public QObject
{
public:
    explicit PaintsWhileActive(QWidget *window) : m_window(window) { window->installEventFilter(this); }
    int active = 0;
    int inactive = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++(m_window->isActiveWindow() ? active : inactive);
        return false;
    }

private:
    QWidget *m_window;
};

} // namespace

class TestFirstPaint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void drawnOnceActive()
    {
        MainWindowFixture fixture;
        QVERIFY(fixture.create());
        PaintsWhileActive paints(Form1);
        Application->showMainForm();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QTRY_VERIFY(paints.active > 0);
        QTest::qWait(50);
        QCOMPARE(paints.inactive, 0);
        QCOMPARE(QApplication::focusWidget(), Form1->Edit1);
    }
};

int main(int argc, char *argv[])
{
    if (!ownxvfb::startXvfb()) {
        std::fprintf(stderr, "FAIL: Xvfb did not start (package xvfb)\n");
        ownxvfb::stopXvfb();
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("QT_QPA_PLATFORMTHEME");
    int status;
    {
        TApplication app(argc, argv);
        TestFirstPaint tc;
        QTEST_SET_MAIN_SOURCE_PATH
        status = QTest::qExec(&tc, argc, argv);
    }
    ownxvfb::stopXvfb();
    return status;
}

#include "tst_firstpaint.moc"
