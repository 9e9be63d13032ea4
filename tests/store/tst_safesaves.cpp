// A save never destroys what was there, and only regular files, reached
// through links of the user's own, are read or replaced.

#include "storecases.h"

class TestSafeSaves : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // Saving never destroys what was there
    void failedSaveKeepsOldState_data();
    void failedSaveKeepsOldState();
    void writeErrorKeepsOldBytes_data();
    void writeErrorKeepsOldBytes();
    void replacedFileKeepsMode_data();
    void replacedFileKeepsMode();
    void replacedFileKeepsOwnerAsRoot();
    void readOnlyRuleForUnprivilegedUserAsRoot();

    // Only regular files, reached through the user's own links
    void specialFilesAreLeftAlone_data();
    void specialFilesAreLeftAlone();
    void specialMessageFileAtStartUp();
    void ownLinkIsWrittenThrough_data();
    void ownLinkIsWrittenThrough();
    void foreignLinkIsNotFollowedAsRoot_data();
    void foreignLinkIsNotFollowedAsRoot();
    void defaultsWrittenWholeOrNotAtAll_data();
    void defaultsWrittenWholeOrNotAtAll();
    void firstRunOnAFullDiskAsRoot();
    void unsearchableDataFolderIsReported();

private:
    std::unique_ptr<ScratchFolder> m_folder;
};

void TestSafeSaves::init()
{
    m_folder = enterScratchFolder();
    QVERIFY(m_folder->entered());
}

void TestSafeSaves::cleanup()
{
    leaveScratchFolder(m_folder);
}

// --- Saving never destroys what was there -------------------------------------

void TestSafeSaves::failedSaveKeepsOldState_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("error");

    // Each of these holds for root too.
    const char *setups[] = {"folder in place", "no Data folder", "Data is a file",
                            "mode 0444", "mode 0400", "mode 0000", "mode 0555", "mode 0040"};
    for (const auto &t : kTargets) {
        for (const char *setup : setups) {
            QTest::addRow("%s, %s", t.name, setup)
                << t.target << QString(setup)
                << QStringLiteral("Cannot create file %1").arg(pathOf(t.target));
        }
    }
}

void TestSafeSaves::failedSaveKeepsOldState()
{
    QFETCH(Target, target);
    QFETCH(QString, setup);
    QFETCH(QString, error);
    const QString path = pathOf(target);
    const QByteArray old = "old bytes\r\n";

    if (setup == "folder in place") {
        QVERIFY(QDir().mkpath(path));
        QVERIFY(writeBytes(path + "/inside", old));
    } else if (setup == "no Data folder") {
        // nothing at all
    } else if (setup == "Data is a file") {
        QVERIFY(writeBytes("Data", old));
    } else {
        QVERIFY(makeData());
        QVERIFY(writeBytes(path, old));
        const mode_t mode = mode_t(setup.mid(5).toUInt(nullptr, 8));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }
    const QStringList entriesBefore = dataEntries();
    const mode_t modeBefore = modeOf(path);
    const ino_t inodeBefore = statOf(path).st_ino;

    QCOMPARE(errorOf([&] { writeSomething(target); }), error);

    QCOMPARE(dataEntries(), entriesBefore); // no temporary file left either
    if (setup == "folder in place") {
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(readBytes(path + "/inside"), old);
    } else if (setup == "no Data folder") {
        QVERIFY(!QFileInfo::exists("Data"));
    } else if (setup == "Data is a file") {
        QCOMPARE(readBytes("Data"), old);
    } else {
        QCOMPARE(modeOf(path), modeBefore);
        QCOMPARE(statOf(path).st_ino, inodeBefore);
        ::chmod(QFile::encodeName(path).constData(), 0600);
        QCOMPARE(readBytes(path), old);
    }
}

void TestSafeSaves::writeErrorKeepsOldBytes_data()
{
    addTargetRows();
}

void TestSafeSaves::writeErrorKeepsOldBytes()
{
    // A file size limit makes the write come up short, for root as well. It
    // is set in a child so that the test itself goes on unhindered.
    QFETCH(Target, target);
    const QString path = pathOf(target);
    QVERIFY(makeData());
    const QByteArray old = "old";
    QVERIFY(writeBytes(path, old));

    const QString report = runInChild([&]() -> QString {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {2, 2};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "setrlimit failed";
        const QString error = errorOf([&] { writeSomething(target); });
        if (error != "Stream write error")
            return "error was \"" + error + "\"";
        return QString();
    });
    QVERIFY2(report.isEmpty(), qPrintable(report));
    QCOMPARE(readBytes(path), old);
    QCOMPARE(dataEntries(), QStringList{QFileInfo(path).fileName()});

    // Without the limit the same save goes through.
    writeSomething(target);
    QCOMPARE(readBytes(path), somethingWritten(target));
}

void TestSafeSaves::replacedFileKeepsMode_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<uint>("mode");

    for (const auto &t : kTargets) {
        for (const uint mode : {0640u, 0600u, 0604u, 0666u, 0200u, 0020u, 0755u}) {
            QTest::addRow("%s, mode %04o", t.name, mode) << t.target << mode;
        }
    }
}

void TestSafeSaves::replacedFileKeepsMode()
{
    QFETCH(Target, target);
    QFETCH(uint, mode);
    const QString path = pathOf(target);
    QVERIFY(makeData());
    QVERIFY(writeBytes(path, "old"));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    const bool mayWrite = ::access(QFile::encodeName(path).constData(), W_OK) == 0;

    const QString error = errorOf([&] { writeSomething(target); });
    QCOMPARE(modeOf(path), mode_t(mode));
    ::chmod(QFile::encodeName(path).constData(), 0600);
    if (mayWrite) {
        QCOMPARE(error, QString());
        QCOMPARE(readBytes(path), somethingWritten(target));
    } else {
        // A file the user may not write is not replaced either.
        QCOMPARE(error, QStringLiteral("Cannot create file %1").arg(path));
        QCOMPARE(readBytes(path), QByteArray("old"));
    }
}

void TestSafeSaves::replacedFileKeepsOwnerAsRoot()
{
    if (::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    const struct passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("no user \"nobody\"");
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, "old"));
    QCOMPARE(::chown(QFile::encodeName(kMessages).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    QCOMPARE(::chmod(QFile::encodeName(kMessages).constData(), 0640), 0);

    writeSomething(Target::Messages);
    const struct stat st = statOf(kMessages);
    QCOMPARE(st.st_uid, nobody->pw_uid);
    QCOMPARE(st.st_gid, nobody->pw_gid);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(readBytes(kMessages), somethingWritten(Target::Messages));
}

void TestSafeSaves::readOnlyRuleForUnprivilegedUserAsRoot()
{
    if (::geteuid() != 0)
        QSKIP("needs root to become another user");
    const struct passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("no user \"nobody\"");
    const QString report = runAs(*nobody, [&]() -> QString {
        if (!QDir().mkdir("Data"))
            return "mkdir failed";
        QStringList problems;
        for (const auto &t : kTargets) {
            const Target target = t.target;
            const QString path = pathOf(target);
            // Read-only: refused and kept.
            for (const mode_t mode : {mode_t(0444), mode_t(0400), mode_t(0000)}) {
                QFile::remove(path);
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write("old") != 3)
                    return "could not make " + path;
                file.close();
                ::chmod(QFile::encodeName(path).constData(), mode);
                const QString error = errorOf([&] { writeSomething(target); });
                if (error != "Cannot create file " + path)
                    problems << QString("%1 mode %2: error \"%3\"").arg(path).arg(mode, 0, 8).arg(error);
                if (modeOf(path) != mode)
                    problems << QString("%1 mode %2 became %3").arg(path).arg(mode, 0, 8).arg(modeOf(path), 0, 8);
                ::chmod(QFile::encodeName(path).constData(), 0600);
                if (readBytes(path) != "old")
                    problems << QString("%1 mode %2 lost its bytes").arg(path).arg(mode, 0, 8);
            }
            // Writable: replaced and keeps its mode.
            ::chmod(QFile::encodeName(path).constData(), 0640);
            const QString error = errorOf([&] { writeSomething(target); });
            if (!error.isEmpty())
                problems << path + " mode 640: error \"" + error + "\"";
            if (modeOf(path) != 0640)
                problems << QString("%1 mode 640 became %2").arg(path).arg(modeOf(path), 0, 8);
            if (readBytes(path) != somethingWritten(target))
                problems << path + " mode 640 was not replaced";
        }
        return problems.join("; ");
    });
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

// --- Only regular files, reached through the user's own links -------------------

void TestSafeSaves::specialFilesAreLeftAlone_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("kind");
    for (const auto &t : kTargets) {
        for (const char *kind : {"FIFO", "link to a FIFO", "socket", "link to a device", "link to a folder"})
            QTest::addRow("%s, %s", t.name, kind) << t.target << QString(kind);
    }
}

// Neither read nor replaced, and never waited for: a FIFO without a writer
// would hang a reader that opens it.
void TestSafeSaves::specialFilesAreLeftAlone()
{
    QFETCH(Target, target);
    QFETCH(QString, kind);
    QVERIFY(makeData());
    const QString path = pathOf(target);
    const QString made = makeSpecial(kind, path);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    const QString before = identity(path);
    const QString link = linkTarget(path);
    const QStringList entriesBefore = dataEntries();

    switch (target) {
    case Target::Messages: {
        TStrings items;
        items.assign({"kept"});
        QCOMPARE(errorOf([&] { LoadMessages(items); }), QStringLiteral("Cannot open file Data/sms.txt"));
        QCOMPARE(items.toList(), QStringList{"kept"});
        break;
    }
    case Target::Limit: {
        qint32 value = 4711;
        QVERIFY(!ReadLimit(value));
        QCOMPARE(value, 4711);
        break;
    }
    case Target::Button: {
        ButtonText text;
        setButtonText(text, "kept");
        QVERIFY(!ReadButtonText(text));
        QCOMPARE(buttonTextOf(text), QByteArray("kept"));
        break;
    }
    }
    QCOMPARE(errorOf([&] { writeSomething(target); }), QStringLiteral("Cannot create file %1").arg(path));

    QCOMPARE(identity(path), before);
    QCOMPARE(linkTarget(path), link);
    QCOMPARE(dataEntries(), entriesBefore);
}

// The message file in such a state ends start-up as an unreadable one does;
// the limit and button-text files are passed over, their defaults in force.
void TestSafeSaves::specialMessageFileAtStartUp()
{
    QVERIFY(makeData());
    QCOMPARE(makeSpecial("FIFO", kMessages), QString());
    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};
    QCOMPARE(errorOf([&] { EnsureDataFiles(messages, limit, text); }), QStringLiteral("Cannot open file Data/sms.txt"));
    QCOMPARE(dataEntries(), QStringList{"sms.txt"});

    QVERIFY(QFile::remove(kMessages));
    QVERIFY(writeBytes(kMessages, "a\r\n"));
    QCOMPARE(makeSpecial("FIFO", kLimit), QString());
    QCOMPARE(makeSpecial("link to a device", kButton), QString());
    const QString limitBefore = identity(kLimit);
    const QString buttonBefore = identity(kButton);
    QCOMPARE(errorOf([&] { EnsureDataFiles(messages, limit, text); }), QString());
    QCOMPARE(messages.toList(), QStringList{"a"});
    QCOMPARE(limit, 32766);
    QCOMPARE(buttonTextOf(text), QByteArray("Bixel :) "));
    QCOMPARE(identity(kLimit), limitBefore);
    QCOMPARE(identity(kButton), buttonBefore);
}

void TestSafeSaves::ownLinkIsWrittenThrough_data()
{
    addTargetRows();
}

// A link of the user's own to a regular file: the file it points to is read
// and rewritten, and the link stays.
void TestSafeSaves::ownLinkIsWrittenThrough()
{
    QFETCH(Target, target);
    QVERIFY(makeData());
    QVERIFY(QDir().mkpath("elsewhere"));
    const QString path = pathOf(target);
    const QString real = "elsewhere/" + QFileInfo(path).fileName();
    QVERIFY(writeBytes(real, "7\r\n"));
    QVERIFY(QFile::link("../" + real, path));

    switch (target) {
    case Target::Messages: {
        TStrings items;
        LoadMessages(items);
        QCOMPARE(items.toList(), QStringList{"7"});
        break;
    }
    case Target::Limit: {
        qint32 value = 0;
        QVERIFY(ReadLimit(value));
        QCOMPARE(value, 7);
        break;
    }
    case Target::Button: {
        ButtonText text = {};
        QVERIFY(ReadButtonText(text));
        QCOMPARE(buttonTextOf(text), QByteArray("7\n"));
        break;
    }
    }
    writeSomething(target);
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(readBytes(real), somethingWritten(target));
}

void TestSafeSaves::foreignLinkIsNotFollowedAsRoot_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<bool>("folderLink"); // else the chain leads to the file
    QTest::addColumn<bool>("furtherOn");  // the user's own link first, then another user's
    for (const auto &t : kTargets) {
        QTest::addRow("%s is another user's link", t.name) << t.target << false << false;
        QTest::addRow("%s, Data is another user's link", t.name) << t.target << true << false;
        QTest::addRow("%s: own link, then another user's", t.name) << t.target << false << true;
        QTest::addRow("%s: Data own link, then another user's", t.name) << t.target << true << true;
    }
}

namespace {
// The link given to another user: reading the target fails as a file that
// cannot be opened, writing it as one that cannot be created, and the
// user's own file in "mine" keeps its bytes. Given back to the user, the
// link is followed and the file written through it.
void refusedWhileOthersThenFollowed(Target target, const QString &link, const struct passwd &other,
                                    const QByteArray &precious)
{
    const QString path = pathOf(target);
    const QString name = QFileInfo(path).fileName();
    QCOMPARE(::lchown(QFile::encodeName(link).constData(), other.pw_uid, other.pw_gid), 0);
    switch (target) {
    case Target::Messages: {
        TStrings items;
        QCOMPARE(errorOf([&] { LoadMessages(items); }), QStringLiteral("Cannot open file Data/sms.txt"));
        break;
    }
    case Target::Limit: {
        qint32 value = 0;
        QVERIFY(!ReadLimit(value));
        break;
    }
    case Target::Button: {
        ButtonText text = {};
        QVERIFY(!ReadButtonText(text));
        break;
    }
    }
    QCOMPARE(errorOf([&] { writeSomething(target); }), QStringLiteral("Cannot create file %1").arg(path));
    QCOMPARE(readBytes("mine/" + name), precious);
    QCOMPARE(entriesOf(QStringLiteral("mine")), QStringList{name});

    QCOMPARE(::lchown(QFile::encodeName(link).constData(), 0, 0), 0);
    writeSomething(target);
    QCOMPARE(readBytes("mine/" + name), somethingWritten(target));
}
} // namespace

// A data folder that somebody else prepared cannot point a save at the
// user's own files: a link of another user's is not followed, and neither
// is a chain in which any link further on is another user's (the user's
// own link that leads to another user's link, which leads to the user's
// file). Reading and writing are refused alike, and the file keeps its
// bytes; the same chain with every link the user's own is followed.
void TestSafeSaves::foreignLinkIsNotFollowedAsRoot()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to give a link to another user");
    const struct passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("no user \"nobody\"");
    QFETCH(Target, target);
    QFETCH(bool, folderLink);
    QFETCH(bool, furtherOn);
    const QString path = pathOf(target);
    const QString name = QFileInfo(path).fileName();
    QVERIFY(QDir().mkpath("mine"));
    const QByteArray precious = "7\r\nprecious\r\n";
    QVERIFY(writeBytes("mine/" + name, precious));
    QString foreign;
    if (furtherOn) {
        QVERIFY(QDir().mkpath("shared"));
        if (folderLink) {
            QVERIFY(QFile::link("shared/hop", "Data"));
            QVERIFY(QFile::link("../mine", "shared/hop"));
            foreign = "shared/hop";
        } else {
            QVERIFY(makeData());
            QVERIFY(QFile::link("../shared/" + name, path));
            QVERIFY(QFile::link("../mine/" + name, "shared/" + name));
            foreign = "shared/" + name;
        }
    } else if (folderLink) {
        QVERIFY(QFile::link("mine", "Data"));
        foreign = "Data";
    } else {
        QVERIFY(makeData());
        QVERIFY(QFile::link("../mine/" + name, path));
        foreign = path;
    }
    refusedWhileOthersThenFollowed(target, foreign, *nobody, precious);
}

void TestSafeSaves::defaultsWrittenWholeOrNotAtAll_data()
{
    QTest::addColumn<int>("sizeLimit"); // the bytes a file may hold
    QTest::addColumn<bool>("limitFile");  // whether sms1.txt fits
    QTest::addColumn<bool>("buttonFile"); // whether sms2.txt fits
    QTest::newRow("no byte fits") << 0 << false << false;
    QTest::newRow("2 bytes fit") << 2 << false << false;
    QTest::newRow("5 bytes fit") << 5 << true << false;
    QTest::newRow("9 bytes fit") << 9 << true << true;
}

// A full disk at the first run: each default file is there whole, or not at
// all, so the next start writes it again instead of reading a cut one.
void TestSafeSaves::defaultsWrittenWholeOrNotAtAll()
{
    QFETCH(int, sizeLimit);
    QFETCH(bool, limitFile);
    QFETCH(bool, buttonFile);
    // A file size limit makes the writes come up short, for root as well;
    // set in a child, so that the test itself goes on unhindered.
    const QString report = runInChild([&]() -> QString {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {rlim_t(sizeLimit), rlim_t(sizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "setrlimit failed";
        TStrings messages;
        qint32 value = 0;
        ButtonText text = {};
        const QString error = errorOf([&] { EnsureDataFiles(messages, value, text); });
        if (!error.isEmpty())
            return "error \"" + error + "\"";
        if (value != 32766 || buttonTextOf(text) != "Bixel :) ")
            return "the defaults are not in force";
        return QString();
    });
    QVERIFY2(report.isEmpty(), qPrintable(report));
    QStringList expected{"sms.txt"};
    if (limitFile)
        expected << "sms1.txt";
    if (buttonFile)
        expected << "sms2.txt";
    QCOMPARE(dataEntries(), expected); // nothing cut, no temporary file
    if (limitFile)
        QCOMPARE(readBytes(kLimit), QByteArray("32766"));
    if (buttonFile)
        QCOMPARE(readBytes(kButton), QByteArray("Bixel :) "));

    // The next start, with room, writes what is missing.
    TStrings messages;
    qint32 value = 0;
    ButtonText text = {};
    EnsureDataFiles(messages, value, text);
    QCOMPARE(dataEntries(), (QStringList{"sms.txt", "sms1.txt", "sms2.txt"}));
    QCOMPARE(readBytes(kLimit), QByteArray("32766"));
    QCOMPARE(readBytes(kButton), QByteArray("Bixel :) "));
    QCOMPARE(modeOf(kLimit), modeOf(kMessages)); // made like any new file
}

// The same on a real file system that is full: a small tmpfs of its own,
// where root may mount one.
void TestSafeSaves::firstRunOnAFullDiskAsRoot()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to mount a small file system");
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    const QByteArray where = QFile::encodeName(mountPoint.path());
    if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k,mode=0755") != 0)
        QSKIP(qPrintable(QString("cannot mount a tmpfs here: %1").arg(qt_error_string(errno))));
    // On every way out, a failed check included: back to the test's own
    // folder, then the file system goes.
    struct Unmount {
        QByteArray where;
        QString back;
        ~Unmount()
        {
            QDir::setCurrent(back);
            ::umount2(where.constData(), MNT_DETACH);
        }
    } unmount{where, m_folder->path()};

    QVERIFY(QDir::setCurrent(mountPoint.path()));
    // Fill it up, then make room for nothing.
    {
        QFile fill("fill");
        QVERIFY(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (fill.write(block) == block.size()) {
        }
    }
    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};
    QCOMPARE(errorOf([&] { EnsureDataFiles(messages, limit, text); }), QString());
    QCOMPARE(limit, 32766);
    QCOMPARE(buttonTextOf(text), QByteArray("Bixel :) "));
    // The folder and the empty message file take no data blocks; the
    // defaults could not be written, and nothing of them stays.
    QCOMPARE(dataEntries(), QStringList{"sms.txt"});

    QVERIFY(QFile::remove("fill"));
    EnsureDataFiles(messages, limit, text);
    QCOMPARE(readBytes(kLimit), QByteArray("32766"));
    QCOMPARE(readBytes(kButton), QByteArray("Bixel :) "));
}

// A data folder that may not be searched hides its files: start-up says
// so, instead of showing an empty list.
void TestSafeSaves::unsearchableDataFolderIsReported()
{
    const auto check = []() -> QString {
        if (!QDir().mkdir("Data"))
            return "mkdir failed";
        QFile file(kMessages);
        if (!file.open(QIODevice::WriteOnly) || file.write("a\r\n") != 3)
            return "could not write the message file";
        file.close();
        if (::chmod("Data", 0600) != 0) // read and write, no search
            return "chmod failed";
        TStrings messages;
        messages.assign({"before"});
        qint32 limit = 0;
        ButtonText text = {};
        const QString error = errorOf([&] { EnsureDataFiles(messages, limit, text); });
        ::chmod("Data", 0700);
        if (error != "Cannot open file Data/sms.txt")
            return "error was \"" + error + "\"";
        if (messages.toList() != QStringList{"before"})
            return "the list changed";
        if (dataEntries() != QStringList{"sms.txt"})
            return "files were made";
        return QString();
    };
    if (::geteuid() != 0) {
        const QString report = check();
        QVERIFY2(report.isEmpty(), qPrintable(report));
        return;
    }
    // Root may search any folder: the check runs as nobody.
    const struct passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("no user \"nobody\"");
    const QString report = runAs(*nobody, check);
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

POCITKO_GUILESS_MAIN_WITH_ROOT_CASES(TestSafeSaves)
#include "tst_safesaves.moc"
