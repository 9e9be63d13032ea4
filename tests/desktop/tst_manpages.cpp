// The manual pages and the README's list of keys: man-db indexes both pages
// (lexgrog reads their NAME section, which whatis and apropos show); each
// page has a section of the keys, and the English page, the Slovak page and
// the README list the same keys in the same order; every Alt letter there
// is one that a button of the main window's design underlines, named by
// that button's caption, and every underlined letter is listed.

#include <algorithm>
#include <utility>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

// One entry of a list of keys: the keys it names, in order, and for an Alt
// letter the caption of the button it presses.
struct KeyEntry
{
    QStringList keys;
    QString button;
    bool operator==(const KeyEntry &other) const { return keys == other.keys && button == other.button; }
};

QString describe(const QList<KeyEntry> &entries)
{
    QStringList lines;
    for (const KeyEntry &entry : entries)
        lines << entry.keys.join(QLatin1String(", ")) + (entry.button.isEmpty() ? QString() : QStringLiteral(" = ") + entry.button);
    return lines.join(QLatin1String("; "));
}

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The keys a text names: a modifier with a letter (Alt+U, Ctrl+V), or a key
// of its own with or without modifiers (Enter, Shift+Tab, Ctrl+Shift+Insert,
// F10, Alt pressed alone).
QStringList keysIn(const QString &text)
{
    static const QRegularExpression key(QStringLiteral(
        R"(\b(?:(?:Ctrl|Shift|Alt)\+)+[A-Z]\b|\b(?:(?:Ctrl|Shift|Alt)\+)*(?:Enter|Escape|Tab|Insert|F[0-9]{1,2}|Alt|Ctrl|Shift)\b)"));
    QStringList keys;
    for (auto it = key.globalMatch(text); it.hasNext();)
        keys << it.next().captured();
    return keys;
}

// The arguments of a troff request line (".BR Tab \", \" Shift+Tab"), quotes
// removed.
QStringList troffArguments(const QString &line)
{
    QStringList args;
    const QString rest = line.section(u' ', 1);
    QString current;
    bool quoted = false;
    bool any = false;
    for (const QChar c : rest) {
        if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if (c == u' ' && !quoted) {
            if (any)
                args << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        args << current;
    return args;
}

// The entries of a manual page's section of keys: each tagged paragraph
// (.TP) whose tag names keys; the caption of an Alt letter's button is the
// first word set in bold on the line after the tag.
QList<KeyEntry> manualKeys(const QString &page, const QString &heading, QString *error)
{
    const QStringList lines = page.split(u'\n');
    const qsizetype start = lines.indexOf(QStringLiteral(".SH ") + heading);
    if (start < 0) {
        *error = QStringLiteral("no section .SH ") + heading;
        return {};
    }
    QList<KeyEntry> entries;
    for (qsizetype i = start + 1; i < lines.size() && !lines[i].startsWith(QLatin1String(".SH ")); ++i) {
        if (lines[i] != QLatin1String(".TP") || i + 1 >= lines.size())
            continue;
        KeyEntry entry;
        entry.keys = keysIn(troffArguments(lines[i + 1]).join(QString()));
        if (entry.keys.isEmpty())
            continue;
        if (entry.keys.size() == 1 && entry.keys[0].startsWith(QLatin1String("Alt+")) && i + 2 < lines.size()) {
            const QStringList args = troffArguments(lines[i + 2]);
            entry.button = args.value(0);
        }
        entries << entry;
    }
    return entries;
}

// The entries of the README's section "Keys": each item of its lists whose
// head, up to the first colon, names keys in backticks; the caption of an
// Alt letter's button is the first quoted text after that colon.
QList<KeyEntry> readmeKeys(const QString &readme, QString *error)
{
    const QStringList lines = readme.split(u'\n');
    const qsizetype start = lines.indexOf(QStringLiteral("## Keys"));
    if (start < 0) {
        *error = QStringLiteral("no section \"## Keys\"");
        return {};
    }
    QStringList items;
    for (qsizetype i = start + 1; i < lines.size() && !lines[i].startsWith(QLatin1String("## ")); ++i) {
        if (lines[i].startsWith(QLatin1String("- ")))
            items << lines[i].mid(2);
        else if (lines[i].startsWith(QLatin1String("  ")) && !items.isEmpty() && !lines[i - 1].isEmpty())
            items.last() += u' ' + lines[i].trimmed();
    }
    static const QRegularExpression backticked(QStringLiteral("`([^`]*)`"));
    static const QRegularExpression quotedText(QStringLiteral("\"([^\"]*)\""));
    QList<KeyEntry> entries;
    for (const QString &item : std::as_const(items)) {
        const qsizetype colon = item.indexOf(u':');
        const QString head = item.left(colon);
        KeyEntry entry;
        for (auto it = backticked.globalMatch(head); it.hasNext();) {
            const QString key = it.next().captured(1);
            if (keysIn(key) != QStringList{key}) {
                *error = QStringLiteral("`%1` is not a key").arg(key);
                return {};
            }
            entry.keys << key;
        }
        if (entry.keys.isEmpty())
            continue;
        if (entry.keys.size() == 1 && entry.keys[0].startsWith(QLatin1String("Alt+")))
            entry.button = quotedText.match(item, colon).captured(1);
        entries << entry;
    }
    return entries;
}

// The main window's buttons that underline a letter: the letter, upper
// case, and the caption without its "&".
QMap<QString, QString> designAccelerators(const QString &design)
{
    static const QRegularExpression caption(
        QStringLiteral(R"(<property name="text"><string notr="true">([^<]*&amp;[^<]*)</string>)"));
    QMap<QString, QString> letters;
    for (auto it = caption.globalMatch(design); it.hasNext();) {
        QString text = it.next().captured(1);
        const qsizetype amp = text.indexOf(QLatin1String("&amp;"));
        const QString letter = text.mid(amp + 5, 1).toUpper();
        letters.insert(letter, text.remove(amp, 5));
    }
    return letters;
}

} // namespace

class TestManPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void indexed_data();
    void indexed();
    void keys_data();
    void keys();
};

void TestManPages::indexed_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("description");
    QTest::newRow("English") << QStringLiteral(MAN_PAGE_EN) << QStringLiteral("offline SMS editor");
    QTest::newRow("Slovak") << QStringLiteral(MAN_PAGE_SK) << QStringLiteral("editor SMS správ bez pripojenia");
}

void TestManPages::indexed()
{
    QFETCH(QString, page);
    QFETCH(QString, description);
    const QString lexgrog = QStandardPaths::findExecutable(QStringLiteral("lexgrog"));
    if (lexgrog.isEmpty())
        QSKIP("lexgrog (man-db) is not installed");
    QProcess run;
    run.start(lexgrog, {page});
    QVERIFY(run.waitForFinished(30000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());
    QVERIFY2(run.exitCode() == 0, qPrintable(out));
    QCOMPARE(out, page + QStringLiteral(": \"pocitko - ") + description + QStringLiteral("\"\n"));
}

void TestManPages::keys_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("heading"); // empty: the README
    QTest::newRow("English manual page") << QStringLiteral(MAN_PAGE_EN) << QStringLiteral("KEYS");
    QTest::newRow("Slovak manual page") << QStringLiteral(MAN_PAGE_SK) << QStringLiteral("KLÁVESY");
    QTest::newRow("README") << QStringLiteral(README) << QString();
}

void TestManPages::keys()
{
    QFETCH(QString, file);
    QFETCH(QString, heading);
    const QString text = readText(file);
    QVERIFY2(!text.isEmpty(), qPrintable(file));
    QString error;
    const QList<KeyEntry> entries = heading.isEmpty() ? readmeKeys(text, &error) : manualKeys(text, heading, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // The English page is the reference for the others.
    QString reference = readText(QStringLiteral(MAN_PAGE_EN));
    const QList<KeyEntry> expected = manualKeys(reference, QStringLiteral("KEYS"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(entries == expected, qPrintable(QStringLiteral("%1\n   lists: %2\n expected: %3")
                                               .arg(file, describe(entries), describe(expected))));

    // Each Alt letter is a button's, with its caption; each button's letter
    // is there. Enter, Escape and the Alt letters belong to the main window,
    // and Enter and Escape to the dialogs too.
    const QMap<QString, QString> design = designAccelerators(readText(QStringLiteral(MAIN_WINDOW_DESIGN)));
    QVERIFY(design.size() >= 5);
    QMap<QString, QString> listed;
    for (const KeyEntry &entry : entries) {
        if (entry.button.isEmpty())
            continue;
        const QString letter = entry.keys[0].mid(4);
        QVERIFY2(!listed.contains(letter), qPrintable(entry.keys[0] + QStringLiteral(" is listed twice")));
        listed.insert(letter, entry.button);
    }
    QCOMPARE(listed, design);
    for (const QString &key : {QStringLiteral("Enter"), QStringLiteral("Escape"), QStringLiteral("Tab"),
                               QStringLiteral("F10"), QStringLiteral("Ctrl+V"), QStringLiteral("Shift+Insert"),
                               QStringLiteral("Ctrl+Shift+Insert")}) {
        const bool found = std::any_of(entries.cbegin(), entries.cend(),
                                       [&](const KeyEntry &entry) { return entry.keys.contains(key); });
        QVERIFY2(found, qPrintable(key + QStringLiteral(" is not listed")));
    }
}

QTEST_GUILESS_MAIN(TestManPages)
#include "tst_manpages.moc"
