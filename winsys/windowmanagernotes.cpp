/*
 * Takes a frame guess from the first source that has one, without noting the answer for later.
 */
#include "winsys/windowmanagernotes.h"

WindowManagerNotes &WindowManagerNotes::shared()
{
    static WindowManagerNotes notes;
    return notes;
}

QMargins WindowManagerNotes::frameGuess(Kind kind, const std::function<std::optional<QMargins>()> &askWindowManager) const
{
    // Noted zero margins count as known too.
    if (const std::optional<QMargins> own = frame(kind))
        return *own;
    // Calling an empty std::function would throw.
    if (askWindowManager) {
        if (const std::optional<QMargins> answer = askWindowManager())
            return *answer;
    }
    if (const std::optional<QMargins> other = frame(kind == Kind::Dialog ? Kind::Normal : Kind::Dialog))
        return *other;
    return QMargins();
}
