// A program that has its message file read ahead and ends at once, as the
// program does when it stops before its first window: the reading thread
// must be waited for, or the end is an abort (std::terminate).

#include "store/datafiles.h"

int main()
{
    readMessagesAhead();
    return 0;
}
