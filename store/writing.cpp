#include "store/datafiles.h"

#include "store/formats.h"
#include "store/savefile.h"

#include <sys/stat.h>

using namespace datafiles;

void SaveMessages(const CodePageItems &items)
{
    struct stat written;
    saveFile(DataFile::Messages, formats::joinMessages(items), SaveMode::Replace, &written);
    // Recorded so that MessagesChangedOnDisk() does not take this save for another copy's.
    rememberMessageFile(&written);
}

// The settings files are written under the lock too: a save that holds it
// clears what saves cut short left behind, and none of another copy's may
// be in the midst of its own then.
void WriteLimit(qint32 value)
{
    const MessageFileLock lock(kMessageFileLockWaitMs, DataFile::Limit);
    saveFile(DataFile::Limit, formats::textModeWrite(formats::formatLimit(value)));
}

void WriteButtonText(const ButtonText &buffer)
{
    const MessageFileLock lock(kMessageFileLockWaitMs, DataFile::ButtonText);
    saveFile(DataFile::ButtonText, formats::textModeWrite(buttonTextBytes(buffer)));
}
