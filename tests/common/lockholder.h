#pragma once

// A process that holds the lock on Data, as another copy of the program in
// the midst of its save does, until it is told to let go.

#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

class LockHolder
{
public:
    // saveOnGo runs in the holder when it is told to go, before it lets go
    // of the lock (another copy's save ending); false fails the holder.
    explicit LockHolder(std::function<bool()> saveOnGo = {})
    {
        // Telling a holder that is gone already must not end the test.
        ::signal(SIGPIPE, SIG_IGN);
        int ready[2];
        int go[2];
        QVERIFY(::pipe(ready) == 0);
        QVERIFY(::pipe(go) == 0);
        m_pid = ::fork();
        QVERIFY(m_pid >= 0);
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            const int dir = ::open("Data", O_RDONLY | O_DIRECTORY);
            if (dir < 0 || ::flock(dir, LOCK_EX) != 0)
                ::_exit(1);
            if (::write(ready[1], "x", 1) != 1)
                ::_exit(2);
            char c;
            if (::read(go[0], &c, 1) != 1)
                ::_exit(3);
            ::_exit(!saveOnGo || saveOnGo() ? 0 : 4); // the lock goes with the process
        }
        ::close(ready[1]);
        ::close(go[0]);
        m_go = go[1];
        char c = 0;
        QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
        ::close(ready[0]);
    }
    ~LockHolder() { letGo(); }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    // Tells the holder to go and waits for its end; true when it held the
    // lock to the end and its save (if any) went well.
    bool letGo()
    {
        if (m_pid <= 0)
            return m_wentWell;
        if (::write(m_go, "x", 1) != 1)
            ::kill(m_pid, SIGKILL);
        ::close(m_go);
        int status = -1;
        m_wentWell = ::waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m_pid = -1;
        return m_wentWell;
    }

    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_go = -1;
    bool m_wentWell = false;
};
