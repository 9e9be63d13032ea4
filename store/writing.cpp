/*
 * Writes the message list, the limit and the button text to their data files through saveFile().
 */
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

void WriteLimit(qint32 value)
{
    saveFile(DataFile::Limit, formats::textModeWrite(formats::formatLimit(value)));
}

void WriteButtonText(const ButtonText &buffer)
{
    saveFile(DataFile::ButtonText, formats::textModeWrite(buttonTextBytes(buffer)));
}
