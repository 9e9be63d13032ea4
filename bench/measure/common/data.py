"""The files the measured programs find: Data folders and clipboard texts."""

import os
import shutil


def fresh_folder(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def repeated(unit, size):
    """The bytes repeated to exactly size bytes, the last one cut."""
    return (unit * (size // len(unit) + 1))[:size]


def default_data(folder, limit=b"32766"):
    """A Data folder as a first run leaves it: no messages, the limit (none
    when limit is None) and the button text."""
    data = os.path.join(folder, "Data")
    os.makedirs(data, exist_ok=True)
    write_bytes(os.path.join(data, "sms.txt"), b"")
    if limit is not None:
        write_bytes(os.path.join(data, "sms1.txt"), limit)
    write_bytes(os.path.join(data, "sms2.txt"), b"Bixel :) ")
    return data


def copy_data(source, folder):
    shutil.copytree(source, os.path.join(folder, "Data"), symlinks=True)


# A message line in the single-byte code page: a few accented letters among
# plain ones.
MESSAGE_BASE = (b"Ahoj, pr\xedd\xe8 zajtra o \xe8tvrtej? K\xfap cestou chlieb, mlieko a maslo. "
                b"\x8eiadne ospravedlnenia :) Bixel ")
while len(MESSAGE_BASE) < 200:
    MESSAGE_BASE += MESSAGE_BASE


def make_large(folder, count=100000):
    """The message file of count lines of 100 characters, CR LF line ends."""
    data = default_data(folder)
    lines = (b"%07d " % i + MESSAGE_BASE[i % 97:i % 97 + 92] + b"\r\n" for i in range(1, count + 1))
    write_bytes(os.path.join(data, "sms.txt"), b"".join(lines))


def large_data(path):
    """A Data folder named path with 100,000 messages (make_large)."""
    tmp = path + ".tmp"
    shutil.rmtree(tmp, ignore_errors=True)
    make_large(tmp)
    os.rename(os.path.join(tmp, "Data"), path)
    os.rmdir(tmp)


# A clipboard line of 100 bytes, UTF-8 with a few accented letters, LF end.
CLIPBOARD_LINE = ("Ahoj, prídeš zajtra o štvrtej? Kúp cestou chlieb, mlieko a maslo. "
                  "Žiadne ospravedlnenia :) Bixel Bixel").encode()[:99] + b"\n"
