#pragma once

// A process a test starts ends with the test: a test that CTest kills at
// its timeout, or that crashes, leaves no X server, window manager, busy
// loop or saving child running on the machine. (The kernel sends the signal
// when the thread that started the child ends; the tests start their
// children from the main thread.)

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace xtest {

// In a child right after fork(): killed once the test is gone, also where
// the test died between the fork and this call.
inline void dieWithTest(pid_t test)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != test)
        ::_exit(127);
}

// The same for a program started through QProcess, before it starts.
inline void dieWithTest(QProcess &process)
{
    const pid_t test = ::getpid();
    process.setChildProcessModifier([test] { dieWithTest(test); });
}

} // namespace xtest
