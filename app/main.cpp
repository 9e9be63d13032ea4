#include "dialogs/tform2.h"
#include "dialogs/tform3.h"
#include "dialogs/tform4.h"
#include "dialogs/tform5.h"
#include "dialogs/tform6.h"
#include "mainwindow/tform1.h"
#include "toolkit/tapplication.h"

int main(int argc, char *argv[])
{
    // The program takes no arguments: Qt sees the program's name alone.
    Q_UNUSED(argc);
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    TApplication application(qtArgc, qtArgv);

    try {
        Application->Initialize();
        Application->setTitle(QStringLiteral("Počítko"));
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Application->CreateForm(Form3);
        Application->CreateForm(Form4);
        Application->CreateForm(Form5);
        Application->CreateForm(Form6);
        Application->Run();
    } catch (const Exception &e) {
        Application->ShowException(e);
    }
    return 0;
}
