#pragma once

#include <functional>
#include <sys/types.h>

struct stat;

// The system calls through which the store reaches the disk for what a
// save decides on: opening, looking at, locking and naming files. They are
// the system's own, but for a fault that a test puts in their way: a call
// that the test fails is not made, and returns -1 with the errno given.
// That is how the tests make each step of a save fail in turn (an open,
// a look at a file, the rename) and check that nothing is lost.
namespace datafiles::sys {

enum class Call {
    Open,
    OpenUnnamed, // an open with O_TMPFILE
    Stat,
    Lock,
    Link,
    Rename,
    RenameExclusive, // a rename that replaces nothing (renameat2)
};

int openat(int dir, const char *name, int flags, mode_t mode = 0);
int fstatat(int dir, const char *name, struct stat *st, int flags);
int fstat(int fd, struct stat *st);
int flock(int fd, int operation);
int linkat(int fromDir, const char *from, int toDir, const char *to, int flags);
int renameat(int fromDir, const char *from, int toDir, const char *to);
int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned flags);

// For tests only: fault is asked before each call of the calls above, and
// an answer other than 0 is the errno that the call fails with. Empty (the
// program's case): every call is made.
using Fault = std::function<int(Call call)>;
void setFaultForTests(Fault fault);

} // namespace datafiles::sys
