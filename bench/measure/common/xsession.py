"""The display and the environment every measured program runs in."""

import os
import select
import shutil
import subprocess
import time

from .processes import read_text, stop
from .settings import Fatal


class Xvfb:
    """One X server for the whole run, on a display number of its choosing
    (-displayfd), so that runs side by side never collide."""

    def __init__(self, work):
        self.work = work
        self.process = None
        self.display = None

    def start(self):
        if not shutil.which("Xvfb"):
            raise Fatal("Xvfb is not installed (Debian: xvfb)")
        read_fd, write_fd = os.pipe()
        log = open(os.path.join(self.work, "xvfb.log"), "wb")
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(write_fd,))
        os.close(write_fd)
        log.close()
        text = b""
        deadline = time.monotonic() + 10
        while not text.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_fd], [], [], 0.1)
            if ready:
                chunk = os.read(read_fd, 64)
                if not chunk:
                    break
                text += chunk
            elif self.process.poll() is not None:
                break
        os.close(read_fd)
        number = text.strip().decode(errors="replace")
        if not number.isdigit():
            tail = "\n".join(read_text(os.path.join(self.work, "xvfb.log")).splitlines()[-10:])
            raise Fatal(f"Xvfb did not start:\n{tail}")
        self.display = ":" + number

    def stop(self):
        if self.process:
            stop(self.process)


def set_environment(display, work):
    """One environment for every program measured: the xcb platform, no
    forced platform theme or style, no scaling, and nothing from the desktop
    session the run happens to be started from."""
    for name in ("QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                 "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_DEBUG_PLUGINS",
                 "QT_LOGGING_RULES", "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS"):
        os.environ.pop(name, None)
    os.environ["QT_QPA_PLATFORM"] = "xcb"
    os.environ["DISPLAY"] = display
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    os.environ["XDG_RUNTIME_DIR"] = runtime
