#include "dialogs/tform2.h"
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
        Application->Run();
    } catch (const Exception &e) {
        Application->ShowException(e);
    }
    return 0;
}
