#pragma once

#include <QObject>

// Every handler takes the object that raised the event as its sender.
using TObject = QObject;

// Modal results.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6 };
