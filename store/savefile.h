#pragma once

#include "store/datafolder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

struct stat;

namespace datafiles {

// How saveFile() treats a file that is there already.
enum class SaveMode {
    // Replaced whole; a file that is not there is created.
    Replace,
    // Created only where nothing has the name, and whole or not at all;
    // the file is not synced (syncFile() does that later).
    CreateOnly,
};

// Writes bytes to the data file, the one way every data file is written.
// The bytes go to a new file beside the target (unnamed where the file
// system allows it), which is synced and then gets the target's name; in
// Replace mode the folder is synced after. A save that fails or is
// interrupted leaves the old file whole, and no cut file under the name.
//
// An existing file keeps its permission bits (and, where the writer may
// set them, its owner and group). An existing file without any write
// permission bit is read-only and is never replaced, whoever runs the
// program.
//
// Only a regular file is replaced, never a FIFO, device or folder in its
// place, and no link of another user's is followed (store/regularfile.h);
// a link of the user's own is written through, and stays.
//
// All of it is done relative to the open folder, never through a path
// rebuilt from text. written, when given, receives the new file's status.
//
// Throws EFCreateError(filePath(file)) when the file cannot be created or
// replaced (in CreateOnly mode also when the name is taken), EWriteError
// when the bytes do not all reach it.
void saveFile(DataFile file, QByteArrayView bytes, SaveMode mode = SaveMode::Replace, struct stat *written = nullptr);

// The same for the entry name in the folder open as folder; errors name
// shownPath.
void saveFile(int folder, const QByteArray &name, const QString &shownPath, QByteArrayView bytes,
              SaveMode mode = SaveMode::Replace, struct stat *written = nullptr);

// Puts the data file's content on the disk, where it can be opened.
void syncFile(DataFile file);

} // namespace datafiles
