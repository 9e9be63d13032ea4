#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// The windows name the faces they were drawn with ("MS Sans Serif",
// "Times New Roman CE", ...). Those are not on a Linux desktop, and
// fontconfig's own guesses differ ("Times New Roman CE" becomes a sans face),
// so each is mapped here to an installed face of the same kind, at the same
// pixel height and style.
namespace fonts {

// The families to ask for, best first, for a design face.
QStringList familiesFor(const QString &face);

// A text that is fixed in the design (a caption, a label) is drawn in its
// face alone: the faces here hold every letter the designs use, and looking
// for other faces to fill gaps (font merging) costs a start-up for nothing.
// A text that may hold any character (the field, the list) keeps merging.
enum class Text { Any, Fixed };

QFont designFont(const QString &face, int pixelHeight, bool bold = false, bool italic = false,
                 Text text = Text::Any);

// A design sets a control's face, height and style one property at a time.
// While a Batch is alive, the controls only note them (see TControl), and
// when the last one ends each control is given its font once, in the order
// they were noted: one font matched, and one new size of a label, instead of
// one for each property.
class Batch
{
public:
    Batch();
    ~Batch();
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

    static bool open();
    // Runs apply when the last batch ends, unless control is gone by then.
    static void later(QObject *control, std::function<void()> apply);
};

} // namespace fonts
