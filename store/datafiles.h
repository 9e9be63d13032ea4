#pragma once

#include "store/buttontext.h"
#include "store/datafolder.h"
#include "store/twocopies.h"

#include <QtGlobal>

class CodePageItems;

// The operations on the data folder "Data" of the working directory and its
// three files. Each opens the folder and its file at the moment of the
// call, does its work and closes them before it returns. The reads are in
// reading.cpp, the writes in writing.cpp, the first run's defaults in
// firstrun.cpp, the two copies' record and lock in twocopies.*.

// The limit that stands for none, as the limit dialog calls it ("bez
// obmedzenia"), and the limit of a first run. (Applied to the field, it is
// an ordinary limit of 32766 characters.)
constexpr qint32 kNoLimit = 32766;

// Loads the saved messages, the limit and the button text, and creates the
// folder and each missing file with its default.
// Throws EFOpenError when a message file is there but cannot be read (also
// when the folder may not be searched, or it is no regular file); it is
// never replaced by an empty one. A limit or button-text file that cannot be
// written here is passed over, and the default stays in force in memory.
void EnsureDataFiles(CodePageItems &messages, qint32 &limit, ButtonText &buttonText);

// Replaces the items by the lines of the message file.
// Throws EFOpenError when the file cannot be read or is no regular file; the
// items stay as they were.
void LoadMessages(CodePageItems &items);

// Reads the message file and finds its lines on a thread of its own, ahead
// of the start-up's LoadMessages (through EnsureDataFiles), which takes what
// was read when the file it opens is the very file read ahead, unchanged
// since (sameMessageFile, as the two copies' record counts a change);
// otherwise, and on any failure ahead, it reads the file itself, as it
// would have. What was read ahead is for the first load alone:
// EnsureDataFiles drops it at its end (dropMessagesReadAhead), taken or not.
// The thread runs beside Qt's start, which changes the environment and the
// locale as it goes (setenv, unsetenv, setlocale: neither is safe beside a
// thread that reads them), so it uses system calls and memory alone: no
// getenv, nothing of the locale.
void readMessagesAhead();
void dropMessagesReadAhead();
// Waits until the reading ahead, if any, has ended (the load does so first).
void waitForMessagesReadAhead();

// Writes every item to the message file, replacing its content whole.
// Throws EFCreateError or EWriteError; the old file then stays as it was.
void SaveMessages(const CodePageItems &items);

// True when the limit file could be opened. A number found in it is stored
// in value; otherwise value keeps what it held.
bool ReadLimit(qint32 &value);
// Throws EFCreateError or EWriteError; the old file then stays as it was.
void WriteLimit(qint32 value);

// True when the button-text file could be opened; then buffer holds what was
// read (at most 19 characters). When it cannot be opened buffer is untouched.
bool ReadButtonText(ButtonText &buffer);
// Throws EFCreateError or EWriteError; the old file then stays as it was.
void WriteButtonText(const ButtonText &buffer);
