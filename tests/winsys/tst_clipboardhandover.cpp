/*
 * Runs two free functions through table-driven tests: the search for an executable among candidate
 * paths, and the split of an input into a number and the bytes after it. Qt Test calls each
 * function named with _data first, then the one it is named after once per row. The search rows
 * each build a fresh temporary tree, so no row sees another's files. The input rows stay in
 * memory, and accepted ones are also written back and compared with the original bytes.
 */
#include "winsys/clipboardhandover.h"
#include "winsys/keeperinput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Where the program finds its clipboard keeper: beside its executable in the
// build tree, or in the keeper's own folder of an installed tree; what it
// hands the keeper on its standard input.
class TestClipboardHandover : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findKeeper_data()
    {
        // Files under a tree laid out as an install is: bin/ holds the
        // program, the keeper goes beside it or into libexec/pocitko/.
        QTest::addColumn<QStringList>("executables");
        QTest::addColumn<QStringList>("others"); // plain files, and folders ending in '/'
        QTest::addColumn<QString>("found");      // relative to the tree; empty for none

        const QString beside = QStringLiteral("bin/pocitko-clipboard");
        const QString installed = QStringLiteral("libexec/pocitko/pocitko-clipboard");
        QTest::newRow("build tree: beside the program") << QStringList{beside} << QStringList{} << beside;
        QTest::newRow("installed: its own folder") << QStringList{installed} << QStringList{} << installed;
        QTest::newRow("both: the one beside first") << QStringList{beside, installed} << QStringList{} << beside;
        QTest::newRow("none") << QStringList{} << QStringList{} << QString();
        // A file without execute permission doesn't end the search: the candidate beside the
        // program is passed over and the installed one is returned.
        QTest::newRow("beside, not executable") << QStringList{installed} << QStringList{beside} << installed;
        QTest::newRow("installed, not executable") << QStringList{} << QStringList{installed} << QString();
        // Folders normally carry the execute bit as well, so a check of that bit alone would
        // wrongly find this one.
        QTest::newRow("a folder of that name") << QStringList{} << QStringList{installed + u'/'} << QString();
    }
    void findKeeper()
    {
        QFETCH(QStringList, executables);
        QFETCH(QStringList, others);
        QFETCH(QString, found);

        QTemporaryDir tree;
        QVERIFY(tree.isValid());
        const QDir root(tree.path());
        QVERIFY(root.mkpath(QStringLiteral("bin")));
        const auto make = [&](const QString &path, bool executable) {
            if (path.endsWith(u'/'))
                return root.mkpath(path);
            if (!root.mkpath(QFileInfo(path).path()))
                return false;
            QFile file(root.filePath(path));
            // The script line is 10 bytes with its newline, so a short write counts as a failure
            // too.
            if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n") != 10)
                return false;
            file.close();
            const QFile::Permissions read = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
            return file.setPermissions(executable ? read | QFile::ExeOwner | QFile::ExeUser : read);
        };
        for (const QString &path : executables)
            QVERIFY2(make(path, true), qPrintable(path));
        for (const QString &path : others)
            QVERIFY2(make(path, false), qPrintable(path));

        const QStringList paths{QStringLiteral("pocitko-clipboard"),
                                QStringLiteral("../libexec/pocitko/pocitko-clipboard")};
        // The leading :: is needed because the test method of the same name hides the free
        // function. The order of the paths decides which keeper wins when both exist.
        const QString keeper = ::findKeeper(root.filePath(QStringLiteral("bin")), paths);
        // Paths are compared as text, so the installed keeper must come back without the "bin/.."
        // it was looked up through.
        QCOMPARE(keeper, found.isEmpty() ? QString() : QFileInfo(root.filePath(found)).absoluteFilePath());
    }

    void keeperInput_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint32>("time");
        QTest::addColumn<QByteArray>("text");

        QTest::newRow("time and text") << QByteArray("668722\nAhoj \xc4\x8d") << true << 668722u
                                       << QByteArray("Ahoj \xc4\x8d");
        // Only the first newline ends the time; later ones, the last included, belong to the text.
        QTest::newRow("the text's own lines") << QByteArray("5\na\nb\n") << true << 5u << QByteArray("a\nb\n");
        QTest::newRow("no text") << QByteArray("5\n") << true << 5u << QByteArray();
        QTest::newRow("the last time X has") << QByteArray("4294967295\nx") << true << 4294967295u << QByteArray("x");
        // One more than the largest 32-bit value must be refused, not wrapped round to 0.
        QTest::newRow("beyond 32 bits") << QByteArray("4294967296\nx") << false << 0u << QByteArray();
        // The value itself would fit in 32 bits; it is refused for its length, leading zero
        // included.
        QTest::newRow("eleven digits") << QByteArray("04294967295\nx") << false << 0u << QByteArray();
        QTest::newRow("0 is X's now") << QByteArray("0\nx") << false << 0u << QByteArray();
        QTest::newRow("no time") << QByteArray("\nx") << false << 0u << QByteArray();
        QTest::newRow("no line") << QByteArray("123") << false << 0u << QByteArray();
        QTest::newRow("the text alone") << QByteArray("Ahoj\nx") << false << 0u << QByteArray();
        // Common number parsers accept a sign or leading space, so this row and the next hold the
        // reader to bare digits.
        QTest::newRow("a sign") << QByteArray("-5\nx") << false << 0u << QByteArray();
        QTest::newRow("a space") << QByteArray(" 5\nx") << false << 0u << QByteArray();
    }
    void keeperInput()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, valid);
        QFETCH(quint32, time);
        QFETCH(QByteArray, text);

        std::uint32_t readTime = 0;
        std::string readText;
        QCOMPARE(keeperinput::read(input.toStdString(), &readTime, &readText), valid);
        // For refused input only the result is checked; the time and text columns of those rows
        // are fillers.
        if (!valid)
            return;
        QCOMPARE(readTime, time);
        QCOMPARE(QByteArray::fromStdString(readText), text);
        // What the program writes, the keeper reads back.
        QCOMPARE(QByteArray::fromStdString(keeperinput::header(time)) + text, input);
    }
};

QTEST_GUILESS_MAIN(TestClipboardHandover)
#include "tst_clipboardhandover.moc"
