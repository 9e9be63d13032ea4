#include "store/syscalls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace datafiles::sys {
namespace {

Fault g_fault;

// True when the test's fault stops the call; errno is then set.
bool faulted(Call call)
{
    if (!g_fault)
        return false;
    if (const int error = g_fault(call)) {
        errno = error;
        return true;
    }
    return false;
}

} // namespace

int openat(int dir, const char *name, int flags, mode_t mode)
{
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    return faulted(unnamed ? Call::OpenUnnamed : Call::Open) ? -1 : ::openat(dir, name, flags, mode);
}

int fstatat(int dir, const char *name, struct stat *st, int flags)
{
    return faulted(Call::Stat) ? -1 : ::fstatat(dir, name, st, flags);
}

int fstat(int fd, struct stat *st)
{
    return faulted(Call::Stat) ? -1 : ::fstat(fd, st);
}

int flock(int fd, int operation)
{
    return faulted(Call::Lock) ? -1 : ::flock(fd, operation);
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    return faulted(Call::Link) ? -1 : ::linkat(fromDir, from, toDir, to, flags);
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    return faulted(Call::Rename) ? -1 : ::renameat(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned flags)
{
    return faulted(Call::RenameExclusive) ? -1 : ::renameat2(fromDir, from, toDir, to, flags);
}

void setFaultForTests(Fault fault)
{
    g_fault = std::move(fault);
}

} // namespace datafiles::sys
