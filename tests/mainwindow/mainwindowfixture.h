#pragma once

#include "../common/files.h"
#include "../common/testmain.h"

#include "app/startup.h"

#include "dialogs/tform2.h"
#include "dialogs/tform3.h"
#include "dialogs/tform4.h"
#include "dialogs/tform5.h"
#include "dialogs/tform6.h"
#include "mainwindow/tform1.h"
#include "toolkit/timeformat.h"

#include <cstring>
#include <memory>

// A main window made the way start-up makes it, in a scratch working folder
// that may be prepared first (writeData() of ../common/files.h); shown and
// active once show() is called.
struct MainWindowFixture
{
    ScratchFolder folder;

    // False, and nothing started, where the scratch folder is missing.
    [[nodiscard]] bool create()
    {
        if (!folder.entered())
            return false;
        // The module values start as a new run of the program starts them.
        form1::obmedzenie = 0;
        std::memset(form1::textik, 0, sizeof form1::textik);
        form3::obmedzenie = 0;
        std::memset(form4::textik2, 0, sizeof form4::textik2);
        startUp();
        // The dialogs build their controls at their first showing; the
        // tests look at them before that.
        for (TForm *form : {static_cast<TForm *>(Form2), static_cast<TForm *>(Form3), static_cast<TForm *>(Form4),
                            static_cast<TForm *>(Form5), static_cast<TForm *>(Form6)})
            form->ensureDesign();
        return true;
    }

    bool show()
    {
        Form1->show();
        Form1->activateWindow();
        return QTest::qWaitForWindowActive(Form1);
    }

    // Puts the bytes into the data file of that name (none where they are
    // null), then creates and shows the main window and waits for its first
    // length display; false where any step failed.
    [[nodiscard]] bool start(const QString &file, const QByteArray &bytes)
    {
        if (!bytes.isNull() && !writeData(file, bytes))
            return false;
        if (!create() || !show())
            return false;
        if (QTest::qWaitFor([] { return Form1->Panel2->text() == QLatin1String("0"); }))
            return true;
        qWarning("the length display shows \"%s\"", qPrintable(Form1->Panel2->text()));
        return false;
    }

    // Ends the windows as the program's end does, the last created first;
    // create() then starts them again in the same folder.
    void destroy()
    {
        delete Form6;
        Form6 = nullptr;
        delete Form5;
        Form5 = nullptr;
        delete Form4;
        Form4 = nullptr;
        delete Form3;
        Form3 = nullptr;
        delete Form2;
        Form2 = nullptr;
        delete Form1;
        Form1 = nullptr;
    }

    ~MainWindowFixture() { destroy(); }
};
