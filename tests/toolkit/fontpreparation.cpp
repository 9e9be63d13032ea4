// A program that has fontconfig prepared in the background and ends at once,
// as the program does when it stops before its first window: the preparing
// thread must be waited for, or the end is an abort (std::terminate).

#include "toolkit/fonts.h"

#include <cstring>

int main(int argc, char *argv[])
{
    fonts::prepareInBackground();
    // Asked twice, it is done once.
    if (argc > 1 && std::strcmp(argv[1], "twice") == 0)
        fonts::prepareInBackground();
    return 0;
}
