/*
 * Reads the table of window managers, whose path is compiled in as POCITKO_WINDOW_MANAGERS, into
 * WindowManager entries and refuses a table with a fault in it. A [name] line opens a new entry,
 * and take() files each "key = value" line after it into that last entry. An entry counts as whole
 * once the next [name] line or the end of the file comes, and complete() then checks it. The first
 * fault ends the reading with a reason. Nothing is cached: a lookup by name reads the table anew,
 * so a fault in one entry fails the lookup of the others too.
 */
#include "windowmanagers.h"

#include <QFile>
#include <QRegularExpression>

#include <array>
#include <utility>

namespace xtest {

namespace {

// Serves both directions, parseOffer() and offerWord(), and is the list that complete() goes
// through. An offer added to the enum but not here has no word for the table, and complete() would
// not miss it.
constexpr std::array<std::pair<Offer, const char *>, 8> kOfferWords{{
    {Offer::Minimise, "minimise"},
    {Offer::Workspaces, "workspaces"},
    {Offer::FrameExtents, "frame-extents"},
    {Offer::AllowedActions, "allowed-actions"},
    {Offer::Above, "above"},
    {Offer::CaptionDrag, "caption-drag"},
    {Offer::AskedMonitor, "asked-monitor"},
    {Offer::Requests, "requests"},
}};

// Compares exactly, upper and lower case included; an unknown word leaves *offer as it was.
bool parseOffer(const QString &word, Offer *offer)
{
    for (const auto &[known, text] : kOfferWords) {
        if (word == QLatin1String(text)) {
            *offer = known;
            return true;
        }
    }
    return false;
}

// Splits at blanks, a run of them counting as one. There is no quoting, so an argument of a
// command cannot hold a blank.
QStringList words(const QString &value)
{
    return value.split(u' ', Qt::SkipEmptyParts);
}

// Every offer either offered or given its reason.
bool complete(const WindowManager &entry, QString *why)
{
    for (const auto &[offer, text] : kOfferWords) {
        if (!entry.offers(offer) && entry.reasons.value(offer).isEmpty()) {
            *why = QStringLiteral("[%1] neither offers %2 nor says why not").arg(entry.name, QLatin1String(text));
            return false;
        }
        // A reason beside an offer would go unseen, since without() gives an empty text for
        // whatever is offered.
        if (entry.offers(offer) && entry.reasons.contains(offer)) {
            *why = QStringLiteral("[%1] offers %2 and says why not").arg(entry.name, QLatin1String(text));
            return false;
        }
    }
    // The X-session driver takes the first word of the command without looking, and names the
    // packages when the program is missing.
    if (entry.command.isEmpty() || entry.packages.isEmpty()) {
        *why = QStringLiteral("[%1] lacks its command or its packages").arg(entry.name);
        return false;
    }
    return true;
}

// The keys that take one word, which sets a switch of the entry.
struct Switch
{
    const char *key;
    const char *word;
    // A pointer to member, so that one loop in take() can set whichever switch the row names.
    bool WindowManager::*on;
};
constexpr std::array<Switch, 3> kSwitches{{
    {"needs", "session-bus", &WindowManager::sessionBus},
    {"protocol", "icccm", &WindowManager::icccmOnly},
    {"focus", "pointer", &WindowManager::focusFollowsPointer},
}};

// The keys whose value is a list of words, each a list of the entry.
struct WordList
{
    const char *key;
    QStringList WindowManager::*list;
};
constexpr std::array<WordList, 7> kWordLists{{
    {"command", &WindowManager::command},
    {"packages", &WindowManager::packages},
    {"stubs", &WindowManager::stubs},
    {"env", &WindowManager::env},
    {"ready", &WindowManager::ready},
    {"answers", &WindowManager::answers},
    {"checks", &WindowManager::checks},
}};

// One "key = value" line into the entry.
bool take(WindowManager *entry, const QString &key, const QString &value, QString *why)
{
    for (const WordList &known : kWordLists) {
        if (key == QLatin1String(known.key)) {
            // Replaces the list, so a repeated key of this kind keeps its last line, whereas
            // "home-file" and "offers" lines add up.
            entry->*known.list = words(value);
            return true;
        }
    }
    for (const Switch &known : kSwitches) {
        if (key != QLatin1String(known.key))
            continue;
        // The switches start as false and the table has no word that clears one; another value is
        // refused rather than taken as "off".
        if (value != QLatin1String(known.word)) {
            *why = QStringLiteral("%1 %2: only %3 is known").arg(key, value, QLatin1String(known.word));
            return false;
        }
        entry->*known.on = true;
        return true;
    }
    if (key == u"home-file") {
        const QStringList names = words(value);
        // Neither name may hold a slash: besideTheTable() appends the second one to the table's
        // own folder.
        if (names.size() != 2 || names.first().contains(u'/') || names.last().contains(u'/')) {
            *why = QStringLiteral("home-file %1: a name and a file beside the table").arg(value);
            return false;
        }
        entry->homeFiles.append({names.first(), names.last()});
    } else if (key == u"offers") {
        for (const QString &word : words(value)) {
            Offer offer{};
            if (!parseOffer(word, &offer)) {
                *why = QStringLiteral("an unknown offer: ") + word;
                return false;
            }
            entry->offered.append(offer);
        }
    } else if (key.startsWith(QLatin1String("without "))) {
        Offer offer{};
        // "without " has eight characters, so "without above" leaves "above". An empty reason is
        // refused here because complete() could not tell it from none.
        if (!parseOffer(key.mid(8).trimmed(), &offer) || value.isEmpty()) {
            *why = QStringLiteral("an unknown offer or no reason: ") + key;
            return false;
        }
        entry->reasons.insert(offer, value);
    } else {
        *why = QStringLiteral("an unknown key: ") + key;
        return false;
    }
    return true;
}

} // namespace

// An offer that kOfferWords lacks gives an empty text.
QString offerWord(Offer offer)
{
    for (const auto &[known, text] : kOfferWords) {
        if (known == offer)
            return QLatin1String(text);
    }
    return QString();
}

// For an entry that passed complete(), an empty result means offered, since a missing offer has
// its reason there.
QString WindowManager::without(Offer offer) const
{
    if (name.isEmpty())
        return QStringLiteral("needs a window manager (POCITKO_E2E_WM)");
    return offers(offer) ? QString() : reasons.value(offer);
}

QString besideTheTable(const QString &name)
{
    const QString table = QStringLiteral(POCITKO_WINDOW_MANAGERS);
    // Keeps the slash: with the table at "/a/t.ini", "rc" becomes "/a/rc". A path without a slash
    // gives -1 + 1 = 0 characters, thus the bare name.
    return table.left(table.lastIndexOf(u'/') + 1) + name;
}

// On a faulty line *entries keeps what was read up to there, so it is of use only after true. A
// line is split at its first "=", which lets a value such as NAME=VALUE hold more of them.
bool readWindowManagers(QList<WindowManager> *entries, QString *why)
{
    const QString path = QStringLiteral(POCITKO_WINDOW_MANAGERS);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *why = QStringLiteral("cannot read ") + path;
        return false;
    }
    entries->clear();
    static const QRegularExpression section(QStringLiteral("^\\[([\\w-]+)\\]$"));
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        QString wrong;
        if (const QRegularExpressionMatch m = section.match(line); m.hasMatch()) {
            // The entry before it is whole by now.
            if (!entries->isEmpty())
                (void)complete(entries->last(), &wrong);
            // Runs before the new entry is appended, which would otherwise find itself. A repeated
            // name replaces the complaint that complete() may have left.
            for (const WindowManager &earlier : std::as_const(*entries)) {
                if (earlier.name == m.captured(1))
                    wrong = QStringLiteral("[%1] a second time").arg(earlier.name);
            }
            entries->append(WindowManager());
            entries->last().name = m.captured(1);
        } else if (const qsizetype eq = line.indexOf(u'='); eq < 0 || entries->isEmpty()) {
            wrong = QStringLiteral("neither a [name] nor a key = value within one");
        } else {
            (void)take(&entries->last(), line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), &wrong);
        }
        // An incomplete entry is noticed at the header after it, so the line number given is that
        // header's.
        if (!wrong.isEmpty()) {
            *why = QStringLiteral("%1:%2: %3").arg(path).arg(number).arg(wrong);
            return false;
        }
    }
    QString wrong;
    // The last entry has no header after it to set off its check. "wrong" stays empty only when
    // the list is empty, as complete() is then not called.
    if (entries->isEmpty() || !complete(entries->last(), &wrong)) {
        *why = path + QStringLiteral(": ") + (wrong.isEmpty() ? QStringLiteral("no window manager") : wrong);
        return false;
    }
    return true;
}

bool windowManagerNamed(const QString &name, WindowManager *entry, QString *why)
{
    // *entry is written only when the name is found.
    QList<WindowManager> entries;
    if (!readWindowManagers(&entries, why))
        return false;
    for (const WindowManager &known : std::as_const(entries)) {
        if (known.name == name) {
            *entry = known;
            return true;
        }
    }
    *why = QStringLiteral("no window manager named %1 in %2").arg(name, QStringLiteral(POCITKO_WINDOW_MANAGERS));
    return false;
}

} // namespace xtest
