#pragma once

#include <QByteArray>
#include <QString>

// The data folder "Data" in the working directory, and the names of its
// three files. This is the one place that names them; every other part of
// the store reaches a file by its DataFile and does its work with the
// system's calls relative to a descriptor of the folder, so that the folder
// works whatever the bytes and the length of the path that leads to it.
namespace datafiles {

enum class DataFile { Messages, Limit, ButtonText };

// The file's name inside the folder: "sms.txt", "sms1.txt", "sms2.txt".
QByteArray fileName(DataFile file);
// The file's path relative to the working directory, as the error texts
// give it: "Data/sms.txt".
QString filePath(DataFile file);

QString messageFilePath(); // "Data/sms.txt"

// Makes the folder where it is missing, where that is possible.
void makeFolder();

// Which links to the folder may be followed: only the user's own (the rule
// for reading and writing, store/regularfile.h), or any (only to look).
enum class FolderLinks { OwnOnly, Any };

// Opens the folder as it is at the moment of the call; -1 with errno set
// when it cannot be opened (EACCES too for a link of another user's, where
// only the user's own are followed). A folder that may be searched but not
// read is opened for the calls relative to it only; readable, when given,
// tells which: only a readable descriptor can be locked or synced.
int openFolder(FolderLinks links = FolderLinks::OwnOnly, bool *readable = nullptr);

// Opens the data file for reading, in the folder as it is now, by the rules
// of store/regularfile.h; -1 when it cannot be opened, is not a regular
// file, or is reached through a link of another user's.
int openRegularForReading(DataFile file);

} // namespace datafiles
