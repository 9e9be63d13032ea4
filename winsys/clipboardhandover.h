#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// When the program ends while it still owns the clipboard, the text would
// vanish with the program (X11 keeps no clipboard of its own).
// handOverClipboard() hands it over and returns once someone else owns the
// clipboard, so that a paste right after the end finds the text:
//
// - A clipboard manager that runs is asked to take the text (SAVE_TARGETS,
//   as Qt does at exit). Where it says yes, the program lets the clipboard
//   go and waits for the manager to claim it; a manager that said yes and
//   claims nothing is treated as one that refused.
// - Where no manager runs, or it refuses, or it does not answer in time, the
//   keeper starts: a small program, detached, that claims the clipboard with
//   the very time the program took it with (so that the X server refuses
//   the claim where anyone copied since) and serves the text until another
//   program takes the clipboard. Right before it starts, the program checks
//   again that the clipboard is still its own.
//
// Qt is then told that the clipboard has another owner, so that it does not
// ask the manager again at exit. The whole hand-over takes no longer than Qt
// alone waits for a manager. Elsewhere than on X11 it does nothing.
struct ClipboardHandOver
{
    // Where the keeper is looked for, relative to the folder of the
    // program's own executable; the first executable file there is started.
    // None found, nothing is started.
    QStringList keeperPaths;
    // The property on which a clipboard manager answers (an X atom name
    // that the program may call its own).
    QByteArray answerProperty;
};
void handOverClipboard(const ClipboardHandOver &handOver);

// The first of `paths`, relative to `folder`, that is an executable file;
// empty when none is.
QString findKeeper(const QString &folder, const QStringList &paths);
