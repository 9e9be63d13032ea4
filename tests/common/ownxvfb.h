#pragma once

// An Xvfb of the test's own, started in main() before the application object
// exists (Qt needs the display when it starts): for the tests that run the
// program's windows in-process on the xcb platform. startXvfb sets DISPLAY.

#include "diewithtest.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace ownxvfb {

inline pid_t xvfb = 0;

// Starts Xvfb on a free display and sets DISPLAY; false when it does not.
inline bool startXvfb()
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t test = getpid();
    xvfb = fork();
    if (xvfb < 0)
        return false;
    if (xvfb == 0) {
        xtest::dieWithTest(test);
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, 2);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               "-noreset", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    ssize_t n;
    while ((n = read(fds[0], &c, 1)) == 1 || (n < 0 && errno == EINTR)) {
        if (n == 1) {
            if (c == '\n')
                break;
            number += c;
        }
    }
    close(fds[0]);
    if (number.empty())
        return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

inline void stopXvfb()
{
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
}

} // namespace ownxvfb
