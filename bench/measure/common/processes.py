"""Starting the measured programs and reading what they leave."""

import os
import subprocess


def stop(process):
    """Ends a process that is still running: SIGTERM, and SIGKILL 5 s later."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def run_limited(cmd, cwd=None, limit=None, out=None, err=None, env=None):
    """Runs a command, its output to the files named (err appended to), under
    a time limit in seconds: past it the command is stopped, so that a
    program that hangs (an error box waiting for an answer, say) fails the
    run and ends. True when it exited with 0."""
    with open(out or os.devnull, "wb") as o, open(err or os.devnull, "ab") as e:
        try:
            p = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=o, stderr=e, env=env)
        except OSError as x:
            e.write(f"cannot start {cmd[0]}: {x}\n".encode())
            return False
        try:
            return p.wait(timeout=limit) == 0
        except subprocess.TimeoutExpired:
            e.write(f"{os.path.basename(cmd[0])}: stopped after {limit} s\n".encode())
            stop(p)
            return False
        finally:
            # A signal to the run ends the command with it.
            if p.poll() is None:
                p.kill()
                p.wait()


def read_text(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def last_line(path):
    lines = read_text(path).splitlines()
    return lines[-1] if lines else ""
