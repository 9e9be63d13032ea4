#pragma once

#include "../common/testmain.h"

#include "dialogs/tform2.h"
#include "mainwindow/tform1.h"
#include "toolkit/timeformat.h"

#include <QFile>
#include <memory>

// A main window made the way start-up makes it, in a scratch working folder
// that may be prepared first; shown and active once show() is called.
struct MainWindowFixture
{
    ScratchFolder folder;

    void writeData(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(QStringLiteral("Data"));
        QFile f(QStringLiteral("Data/") + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    void create()
    {
        Application->setTitle(QStringLiteral("Počítko"));
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
    }

    bool show()
    {
        Form1->show();
        Form1->activateWindow();
        return QTest::qWaitForWindowActive(Form1);
    }

    ~MainWindowFixture()
    {
        delete Form2;
        Form2 = nullptr;
        delete Form1;
        Form1 = nullptr;
    }
};
