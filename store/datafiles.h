#pragma once

#include <QtGlobal>

class QString;
class TStrings;

// The data folder "Data" in the working directory and its three files. Each
// operation opens its file by its relative path, resolved at the moment of
// the call, does its work and closes the file before it returns.

namespace datafiles {
QString messageFilePath();    // "Data/sms.txt"
QString limitFilePath();      // "Data/sms1.txt"
QString buttonTextFilePath(); // "Data/sms2.txt"
} // namespace datafiles

// A button-text buffer: at most 19 characters and a terminating zero.
using ButtonText = char[20];

// Loads the saved messages, the limit and the button text, and creates the
// folder and each missing file with its default.
// Throws EFOpenError when a message file is there but cannot be read; it is
// never replaced by an empty one. A limit or button-text file that cannot be
// written here is passed over, and the default stays in force in memory.
void EnsureDataFiles(TStrings &messages, qint32 &limit, ButtonText &buttonText);

// Replaces the items by the lines of the message file.
// Throws EFOpenError when the file cannot be read; the items stay as they were.
void LoadMessages(TStrings &items);

// Writes every item to the message file, replacing its content whole.
// Throws EFCreateError or EWriteError; the old file then stays as it was.
void SaveMessages(const TStrings &items);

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
