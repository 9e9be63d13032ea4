#pragma once

#include <QByteArrayView>
#include <QString>

namespace datafiles {

// Replaces the file at path by bytes, the one way every data file is
// written. The bytes go to a temporary file beside the target, which is
// synced and then renamed over the target; the folder is synced after the
// rename. A save that fails or is interrupted leaves the old file whole.
//
// An existing file keeps its permission bits (and, where the writer may
// set them, its owner and group). An existing file without any write
// permission bit is read-only and is never replaced, whoever runs the
// program.
//
// Only a regular file is replaced, never a FIFO, device or folder in its
// place, and no link of another user's is followed (store/regularfile.h).
//
// Throws EFCreateError(path) when the file cannot be created or replaced,
// EWriteError when the bytes do not all reach it.
void saveFile(const QString &path, QByteArrayView bytes);

} // namespace datafiles
