#include "toolkit/fonts.h"

#include <QObject>
#include <QPointer>

#include <utility>
#include <vector>

namespace fonts {
namespace {

struct Mapping
{
    const char *face;
    const char *families[2];
    QFont::StyleHint hint;
};

// Liberation Sans keeps the narrow set of the old sans faces, so the
// captions fit their buttons; DejaVu Sans is wider, like Tahoma.
// Liberation Serif has the Central European letters the "CE" face stood for.
constexpr Mapping kMappings[] = {
    {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans"}, QFont::SansSerif},
    {"Tahoma", {"DejaVu Sans", "Liberation Sans"}, QFont::SansSerif},
    {"Times New Roman", {"Liberation Serif", "DejaVu Serif"}, QFont::Serif},
    {"Times New Roman CE", {"Liberation Serif", "DejaVu Serif"}, QFont::Serif},
};

const Mapping *find(const QString &face)
{
    for (const Mapping &m : kMappings) {
        if (face.compare(QLatin1String(m.face), Qt::CaseInsensitive) == 0)
            return &m;
    }
    return nullptr;
}

} // namespace

QStringList familiesFor(const QString &face)
{
    if (const Mapping *m = find(face))
        return {QString::fromLatin1(m->families[0]), QString::fromLatin1(m->families[1])};
    return {face};
}

QFont designFont(const QString &face, int pixelHeight, bool bold, bool italic, Text text)
{
    QFont font;
    font.setFamilies(familiesFor(face));
    // The strategy is set either way (setStyleHint sets it too), so that a
    // control's font never takes the one of the window's font it is
    // resolved against.
    const QFont::StyleStrategy strategy = text == Text::Fixed ? QFont::NoFontMerging : QFont::PreferDefault;
    if (const Mapping *m = find(face))
        font.setStyleHint(m->hint, strategy);
    else
        font.setStyleStrategy(strategy);
    if (pixelHeight > 0)
        font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

namespace {

int g_batches = 0;
std::vector<std::pair<QPointer<QObject>, std::function<void()>>> g_pending;

} // namespace

Batch::Batch()
{
    ++g_batches;
}

Batch::~Batch()
{
    if (--g_batches > 0)
        return;
    auto pending = std::move(g_pending);
    g_pending.clear();
    for (auto &[control, apply] : pending) {
        if (control)
            apply();
    }
}

bool Batch::open()
{
    return g_batches > 0;
}

void Batch::later(QObject *control, std::function<void()> apply)
{
    g_pending.emplace_back(control, std::move(apply));
}

} // namespace fonts
