#pragma once

// What the end-to-end runs, under X11 and under Wayland, know alike of the
// program: its main window's caption and a message with a letter outside
// ASCII, as typed and as the message file holds it.

#include <QByteArray>
#include <QString>

namespace e2e {

// The main window's caption before the message's length.
inline const QString kCaption = QStringLiteral("Počítko 7.1w (SMS): ");

// The message "Ahoj č" as the message file holds it, one line.
inline const QString kAhoj = QStringLiteral("Ahoj č");
inline const QByteArray kAhojLine = QByteArrayLiteral("\x41\x68\x6f\x6a\x20\xe8\x0d\x0a");

} // namespace e2e
