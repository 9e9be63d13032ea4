#include "app/startup.h"

#include "dialogs/tform2.h"
#include "dialogs/tform3.h"
#include "dialogs/tform4.h"
#include "dialogs/tform5.h"
#include "dialogs/tform6.h"
#include "mainwindow/tform1.h"
#include "toolkit/tapplication.h"

void startUp()
{
    // The start-up's first step, with nothing left to do (see
    // toolkit/tapplication.h).
    Application->Initialize();
    // What Qt itself draws for the windows (a field's context menu, the OK
    // of the error box) speaks Slovak too, where Qt's translations are.
    Application->installQtTranslation(QStringLiteral("qtbase_sk"));
    // Keeps a copied message on the clipboard after the program has ended.
    // The keeper is built beside the program, and installed off the PATH in
    // a folder of its own (POCITKO_KEEPER_DIR, relative to the program's
    // folder); a clipboard manager answers on a property of the program's.
    Application->setClipboardHandOver({{QStringLiteral("pocitko-clipboard"),
                                        QStringLiteral(POCITKO_KEEPER_DIR "/pocitko-clipboard")},
                                       QByteArrayLiteral("_POCITKO_SAVE_TARGETS")});
    Application->setTitle(QStringLiteral("Počítko"));
    // The main window first: it ensures the data files that the limit and
    // button-text dialogs read in their constructors.
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->CreateForm(Form3);
    Application->CreateForm(Form4);
    Application->CreateForm(Form5);
    Application->CreateForm(Form6);
}
