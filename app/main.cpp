#include "app/startup.h"
#include "toolkit/tapplication.h"

int main(int argc, char *argv[])
{
    // The program takes no arguments: Qt sees the program's name alone.
    Q_UNUSED(argc);
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    TApplication application(qtArgc, qtArgv);

    try {
        startUp();
        Application->Run();
    } catch (const Exception &e) {
        Application->ShowException(e);
    }
    return 0;
}
