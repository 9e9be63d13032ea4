// The seven operations on the three data files: the first run, reading and
// writing each file, byte for byte.

#include "storecases.h"

#include "../common/wholedata.h"

class TestDataFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void paths();

    // EnsureDataFiles
    void firstRun();
    void onlyMessageFile();
    void allPresentUnchanged();
    void limitWithoutNumberKeepsValue_data();
    void limitWithoutNumberKeepsValue();
    void missingLimitAndButtonFilesRecreated();
    void dataIsAPlainFile();
    void unreadableMessageFileIsNotTouched();

    // LoadMessages
    void loadMessages_data();
    void loadMessages();
    void loadMessagesMatchesReference();
    void loadManyLinesIsOneReset();
    void loadFiftyMegabytes();
    void loadMegabytesOfLineFeeds();
    void loadFailureLeavesList();
    void loadTakesWhatWasReadAheadOnlyIfUnchanged_data();
    void loadTakesWhatWasReadAheadOnlyIfUnchanged();
    void readAheadForTheFirstLoadAlone();
    void programEndingWhileReadingAhead();

    // SaveMessages
    void saveMessages_data();
    void saveMessages();
    void saveLeavesListAlone();
    void crlfFileWrittenBackByteForByte();
    void loadSaveLfFile();

    // Limit file
    void readLimit_data();
    void readLimit();
    void readLimitUnopenable();
    void readLimitMillionDigits();
    void readLimitHugeFileReadsOnlyTheStart();
    void writeLimit_data();
    void writeLimit();

    // Button-text file
    void readButtonText_data();
    void readButtonText();
    void readButtonTextUnopenable();
    void readButtonTextHugeFiles();
    void writeButtonText_data();
    void writeButtonText();

private:
    std::unique_ptr<ScratchFolder> m_folder;
};

void TestDataFiles::init()
{
    m_folder = enterScratchFolder();
    QVERIFY(m_folder->entered());
}

void TestDataFiles::cleanup()
{
    leaveScratchFolder(m_folder);
}

void TestDataFiles::paths()
{
    QCOMPARE(datafiles::messageFilePath(), kMessages);
    QCOMPARE(datafiles::filePath(datafiles::DataFile::Limit), kLimit);
    QCOMPARE(datafiles::filePath(datafiles::DataFile::ButtonText), kButton);

    // Resolved against the working directory at each call.
    QVERIFY(makeData());
    QVERIFY(writeBytes(kLimit, "11"));
    QTemporaryDir other;
    QVERIFY(QDir(other.path()).mkpath("Data"));
    QVERIFY(writeBytes(other.path() + "/" + kLimit, "22"));

    qint32 value = 0;
    QVERIFY(ReadLimit(value));
    QCOMPARE(value, 11);
    QVERIFY(QDir::setCurrent(other.path()));
    QVERIFY(ReadLimit(value));
    QCOMPARE(value, 22);
    WriteLimit(33);
    QCOMPARE(readBytes(kLimit), QByteArray("33"));
    QVERIFY(QDir::setCurrent(m_folder->path()));
    QCOMPARE(readBytes(kLimit), QByteArray("11"));
}

// --- EnsureDataFiles ------------------------------------------------------------

void TestDataFiles::firstRun()
{
    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};

    EnsureDataFiles(messages, limit, text);

    QVERIFY(QFileInfo("Data").isDir());
    QCOMPARE(dataEntries(), (QStringList{"sms.txt", "sms1.txt", "sms2.txt"}));
    QCOMPARE(readBytes(kMessages), QByteArray());
    QCOMPARE(readBytes(kLimit), QByteArray("32766"));
    QCOMPARE(readBytes(kButton), QByteArray("Bixel :) "));
    QCOMPARE(messages.count(), 0);
    QCOMPARE(limit, 32766);
    QCOMPARE(buttonTextOf(text), QByteArray("Bixel :) "));
}

void TestDataFiles::onlyMessageFile()
{
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, "one\r\ntwo\r\n"));
    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};

    EnsureDataFiles(messages, limit, text);

    QCOMPARE(messages.toList(), (QStringList{"one", "two"}));
    QCOMPARE(readBytes(kMessages), QByteArray("one\r\ntwo\r\n"));
    QCOMPARE(readBytes(kLimit), QByteArray("32766"));
    QCOMPARE(readBytes(kButton), QByteArray("Bixel :) "));
    QCOMPARE(limit, 32766);
    QCOMPARE(buttonTextOf(text), QByteArray("Bixel :) "));
}

void TestDataFiles::allPresentUnchanged()
{
    QVERIFY(makeData());
    const QByteArray messagesBytes = "a\r\nb\nc";
    const QByteArray limitBytes = "160\r\n";
    const QByteArray buttonBytes = "Ahoj\r\nsvet";
    QVERIFY(writeBytes(kMessages, messagesBytes));
    QVERIFY(writeBytes(kLimit, limitBytes));
    QVERIFY(writeBytes(kButton, buttonBytes));

    // Old times, so that any rewrite would show.
    const struct timespec old[2] = {{978307200, 123456789}, {978307200, 123456789}};
    for (const QString &path : {kMessages, kLimit, kButton})
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0), 0);
    struct stat before[3] = {statOf(kMessages), statOf(kLimit), statOf(kButton)};

    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};
    EnsureDataFiles(messages, limit, text);

    QCOMPARE(messages.toList(), (QStringList{"a", "b", "c"}));
    QCOMPARE(limit, 160);
    QCOMPARE(buttonTextOf(text), QByteArray("Ahoj\n"));

    QCOMPARE(dataEntries(), (QStringList{"sms.txt", "sms1.txt", "sms2.txt"}));
    QCOMPARE(readBytes(kMessages), messagesBytes);
    QCOMPARE(readBytes(kLimit), limitBytes);
    QCOMPARE(readBytes(kButton), buttonBytes);
    const struct stat after[3] = {statOf(kMessages), statOf(kLimit), statOf(kButton)};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(after[i].st_ino, before[i].st_ino);
        QCOMPARE(after[i].st_mtim.tv_sec, before[i].st_mtim.tv_sec);
        QCOMPARE(after[i].st_mtim.tv_nsec, before[i].st_mtim.tv_nsec);
    }
}

void TestDataFiles::limitWithoutNumberKeepsValue_data()
{
    QTest::addColumn<QByteArray>("limitBytes");
    QTest::newRow("abc") << bytes("abc");
    QTest::newRow("blanks") << bytes("   \r\n ");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("0x1A first") << bytes("\x1a" "160");
}

void TestDataFiles::limitWithoutNumberKeepsValue()
{
    QFETCH(QByteArray, limitBytes);
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, ""));
    QVERIFY(writeBytes(kLimit, limitBytes));
    QVERIFY(writeBytes(kButton, ""));

    for (const qint32 previous : {0, 4711}) {
        TStrings messages;
        qint32 limit = previous;
        ButtonText text;
        setButtonText(text, "previous");
        EnsureDataFiles(messages, limit, text);
        QCOMPARE(limit, previous);
        QCOMPARE(text[0], '\0'); // an empty button-text file gives the empty text
    }
    QCOMPARE(readBytes(kLimit), limitBytes);
    QCOMPARE(readBytes(kButton), QByteArray());
}

void TestDataFiles::missingLimitAndButtonFilesRecreated()
{
    // Each file on its own: a missing one comes back with its default while
    // the others are read.
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, "x\r\n"));
    QVERIFY(writeBytes(kButton, "hi"));
    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};
    EnsureDataFiles(messages, limit, text);
    QCOMPARE(limit, 32766);
    QCOMPARE(readBytes(kLimit), QByteArray("32766"));
    QCOMPARE(buttonTextOf(text), QByteArray("hi"));
    QCOMPARE(readBytes(kButton), QByteArray("hi"));

    QVERIFY(QFile::remove(kButton));
    QVERIFY(writeBytes(kLimit, "-3"));
    EnsureDataFiles(messages, limit, text);
    QCOMPARE(limit, -3);
    QCOMPARE(buttonTextOf(text), QByteArray("Bixel :) "));
    QCOMPARE(readBytes(kButton), QByteArray("Bixel :) "));
    QCOMPARE(messages.toList(), QStringList{"x"});
}

void TestDataFiles::dataIsAPlainFile()
{
    QVERIFY(writeBytes("Data", "not a folder"));
    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};

    QCOMPARE(errorOf([&] { EnsureDataFiles(messages, limit, text); }), QString());

    QCOMPARE(messages.count(), 0);
    QCOMPARE(limit, 32766);
    QCOMPARE(buttonTextOf(text), QByteArray("Bixel :) "));
    QVERIFY(QFileInfo("Data").isFile());
    QCOMPARE(readBytes("Data"), QByteArray("not a folder"));
}

void TestDataFiles::unreadableMessageFileIsNotTouched()
{
    // A folder where the message file should be cannot be read, by root
    // either. It holds something to see that it is left alone.
    QVERIFY(QDir().mkpath(kMessages));
    QVERIFY(writeBytes(kMessages + "/inside", "keep"));

    TStrings messages;
    messages.assign({"before"});
    qint32 limit = 0;
    ButtonText text = {};
    QCOMPARE(errorOf([&] { EnsureDataFiles(messages, limit, text); }),
             QStringLiteral("Cannot open file Data/sms.txt"));
    QVERIFY(QFileInfo(kMessages).isDir());
    QCOMPARE(readBytes(kMessages + "/inside"), QByteArray("keep"));
    QCOMPARE(messages.toList(), QStringList{"before"});

    // A regular file without read permission is kept whole as well; as root
    // it can be read, so it then simply loads.
    QVERIFY(QDir(kMessages).removeRecursively());
    QVERIFY(writeBytes(kMessages, "secret\r\n"));
    QVERIFY(QFile::setPermissions(kMessages, QFileDevice::WriteOwner));
    TStrings again;
    const QString error = errorOf([&] { EnsureDataFiles(again, limit, text); });
    if (::geteuid() == 0) {
        QCOMPARE(error, QString());
        QCOMPARE(again.toList(), QStringList{"secret"});
    } else {
        QCOMPARE(error, QStringLiteral("Cannot open file Data/sms.txt"));
    }
    QCOMPARE(modeOf(kMessages), mode_t(0200));
    ::chmod(QFile::encodeName(kMessages).constData(), 0600);
    QCOMPARE(readBytes(kMessages), QByteArray("secret\r\n"));
}

// --- LoadMessages ---------------------------------------------------------------

void TestDataFiles::loadMessages_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("0 bytes") << QByteArray() << QStringList();
    QTest::newRow("a CRLF b CRLF") << bytes("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("lone CRs") << bytes("a\rb\r\rc") << QStringList{"a", "b", "", "c"};
    QTest::newRow("NUL ends the list") << bytes("ab\0cd\r\nef") << QStringList{"ab"};
    QTest::newRow("0x1A is kept")
        << bytes("\x1a\r\nz\x1a") << QStringList{QString(QChar(0x1a)), QString("z") + QChar(0x1a)};
    QTest::newRow("undefined bytes")
        << bytes("\x81\r\n\x83\x88\x90\x98")
        << QStringList{QString(QChar(0x81)), QString(QChar(0x83)) + QChar(0x88) + QChar(0x90) + QChar(0x98)};
    QTest::newRow("letters of the code page")
        << bytes("\xe8\xed\x9a\r\n\xbe") << QStringList{QString::fromUtf8("číš"), QString::fromUtf8("ľ")};
}

void TestDataFiles::loadMessages()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, items);
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, data));

    TStrings list;
    list.assign({"old", "items"});
    LoadMessages(list);
    QCOMPARE(list.toList(), items);
    QCOMPARE(readBytes(kMessages), data);
}

// Splits the way a message file is read, one byte at a time: the yardstick
// for random files.
static QStringList referenceSplit(const QByteArray &data)
{
    // Each byte through the system's own Windows-1250 decoder, except the
    // five bytes the code page leaves out, which stand for themselves.
    auto decode = [](const QByteArray &item) {
        QString text;
        for (const char c : item) {
            const auto b = quint8(c);
            if (b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98) {
                text.append(QChar(b));
            } else {
                QStringDecoder decoder("windows-1250");
                text.append(decoder.decode(QByteArrayView(&c, 1)));
            }
        }
        return text;
    };
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = data.size();
    while (i < n && data[i] != '\0') {
        QByteArray item;
        while (i < n && data[i] != '\0' && data[i] != '\r' && data[i] != '\n')
            item.append(data[i++]);
        items.append(decode(item));
        if (i < n && data[i] == '\r')
            ++i;
        if (i < n && data[i] == '\n')
            ++i;
    }
    return items;
}

void TestDataFiles::loadMessagesMatchesReference()
{
    // Random files rich in CR, LF, NUL and 0x1A against the yardstick.
    QRandomGenerator random(20240611);
    QVERIFY(makeData());
    static const char special[] = {'\r', '\n', '\0', '\x1a', '\x81', '\x98', 'a'};
    for (int round = 0; round < 200; ++round) {
        QByteArray data(random.bounded(1, 300), Qt::Uninitialized);
        for (char &c : data)
            c = random.bounded(4) == 0 ? char(random.bounded(256))
                                        : special[random.bounded(int(sizeof special))];
        // Most rounds without NUL, so that the whole file matters.
        if (round % 4 != 0)
            data.replace('\0', 'n');
        QVERIFY(writeBytes(kMessages, data));
        TStrings list;
        LoadMessages(list);
        QCOMPARE(list.toList(), referenceSplit(data));
    }
}

void TestDataFiles::loadManyLinesIsOneReset()
{
    QVERIFY(makeData());
    QByteArray data;
    data.reserve(100000 * 102);
    for (int i = 0; i < 100000; ++i) {
        QByteArray line = QByteArray::number(i).rightJustified(8, '0');
        line += QByteArray(92, char('a' + i % 26));
        data += line + "\r\n";
    }
    QVERIFY(writeBytes(kMessages, data));

    TStrings list;
    list.assign({"stale"});
    QAbstractItemModel *model = list.model();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(model, &QAbstractItemModel::rowsRemoved);

    LoadMessages(list);

    QCOMPARE(resets.count(), 1);
    QCOMPARE(inserts.count(), 0);
    QCOMPARE(removes.count(), 0);
    QCOMPARE(list.count(), 100000);
    QCOMPARE(list.at(0), QString("00000000") + QString(92, 'a'));
    QCOMPARE(list.at(99999), QString("00099999") + QString(92, char('a' + 99999 % 26)));

    SaveMessages(list);
    QCOMPARE(readBytes(kMessages), data);
}

void TestDataFiles::loadFiftyMegabytes()
{
    QVERIFY(makeData());
    // 500,000 lines of 100 bytes, every byte value but the line ends and
    // NUL, and a last line without a line end.
    QByteArray line(100, Qt::Uninitialized);
    for (int i = 0; i < 100; ++i) {
        char c = char(1 + (i * 37) % 255);
        if (c == '\r' || c == '\n')
            c = 'x';
        line[i] = c;
    }
    QByteArray data;
    data.reserve(500000 * 102);
    for (int i = 0; i < 500000; ++i)
        data += line + "\r\n";
    data += "tail";
    QVERIFY(writeBytes(kMessages, data));

    TStrings list;
    LoadMessages(list);
    QCOMPARE(list.count(), 500001);
    QCOMPARE(list.at(123456), referenceSplit(line).first());
    QCOMPARE(list.at(500000), QString("tail"));

    SaveMessages(list);
    QCOMPARE(QFileInfo(kMessages).size(), data.size() + 2);
    QVERIFY(readBytes(kMessages) == data + "\r\n");

    // One line of 50 MB.
    QVERIFY(writeBytes(kMessages, QByteArray(50 * 1024 * 1024, 'q')));
    LoadMessages(list);
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.at(0).size(), 50 * 1024 * 1024);
}

void TestDataFiles::loadMegabytesOfLineFeeds()
{
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, QByteArray(4 * 1024 * 1024, '\n')));
    TStrings list;
    LoadMessages(list);
    QCOMPARE(list.count(), 4 * 1024 * 1024);
    QVERIFY(list.at(0).isEmpty());
    QVERIFY(list.at(list.count() - 1).isEmpty());

    // Megabytes behind a NUL are never items.
    QByteArray data = "first\r\n";
    data += '\0';
    data += QByteArray(8 * 1024 * 1024, '\r');
    QVERIFY(writeBytes(kMessages, data));
    LoadMessages(list);
    QCOMPARE(list.toList(), QStringList{"first"});
}

void TestDataFiles::loadFailureLeavesList()
{
    TStrings list;
    list.assign({"kept"});

    // No folder, no file.
    QCOMPARE(errorOf([&] { LoadMessages(list); }), QStringLiteral("Cannot open file Data/sms.txt"));
    QCOMPARE(list.toList(), QStringList{"kept"});

    // A folder in its place.
    QVERIFY(QDir().mkpath(kMessages));
    QCOMPARE(errorOf([&] { LoadMessages(list); }), QStringLiteral("Cannot open file Data/sms.txt"));
    QCOMPARE(list.toList(), QStringList{"kept"});
}

// The file read ahead of the start-up is taken only where it is the file
// the load opens, unchanged since; after any change the load reads anew.
void TestDataFiles::loadTakesWhatWasReadAheadOnlyIfUnchanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("items"); // empty: the load fails
    const QStringList before{"jedna", "dva"};
    const QStringList after{"tri", "styri"};
    QTest::newRow("unchanged") << QString() << before;
    QTest::newRow("replaced, as another copy saves") << QStringLiteral("replace") << after;
    QTest::newRow("rewritten in place, same size") << QStringLiteral("rewrite") << after;
    QTest::newRow("grown") << QStringLiteral("append") << QStringList{"jedna", "dva", "tri"};
    QTest::newRow("removed") << QStringLiteral("remove") << QStringList();
}

void TestDataFiles::loadTakesWhatWasReadAheadOnlyIfUnchanged()
{
    QFETCH(QString, change);
    QFETCH(QStringList, items);
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, "jedna\r\ndva\r\n"));
    readMessagesAhead();
    waitForMessagesReadAhead();

    if (change == QLatin1String("replace")) {
        QVERIFY(writeBytes(QStringLiteral("Data/new.txt"), "tri\r\nstyri\r\n"));
        QCOMPARE(::rename("Data/new.txt", "Data/sms.txt"), 0);
    } else if (change == QLatin1String("rewrite")) {
        // The same length over the same bytes, and a time of its own (a
        // write within the same tick of the clock may keep the old one).
        QFile file(kMessages);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write("tri\r\nstyri\r\n"), qint64(12));
        file.close();
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, "Data/sms.txt", times, 0), 0);
    } else if (change == QLatin1String("append")) {
        QFile file(kMessages);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write("tri\r\n"), qint64(5));
    } else if (change == QLatin1String("remove")) {
        QCOMPARE(::unlink("Data/sms.txt"), 0);
    }

    TStrings list;
    list.assign({"old"});
    if (items.isEmpty()) {
        QCOMPARE(errorOf([&] { LoadMessages(list); }), QStringLiteral("Cannot open file Data/sms.txt"));
        QCOMPARE(list.toList(), QStringList{"old"});
        return;
    }
    LoadMessages(list);
    QCOMPARE(list.toList(), items);
    // What was loaded is what this copy knows of the file: no other copy's
    // save to take in.
    QVERIFY(!MessagesChangedOnDisk());
    // Saved back, byte for byte what was loaded.
    SaveMessages(list);
    QCOMPARE(readBytes(kMessages), QByteArray(items.join(QStringLiteral("\r\n")).toLatin1() + "\r\n"));
}

// The start-up's load takes what was read ahead, and a later load reads
// what another copy saved since.
void TestDataFiles::readAheadForTheFirstLoadAlone()
{
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, "a\r\nb\r\n"));
    QVERIFY(writeBytes(kLimit, "160\r\n"));
    QVERIFY(writeBytes(kButton, "x"));
    readMessagesAhead();
    TStrings messages;
    qint32 limit = 0;
    ButtonText text = {};
    EnsureDataFiles(messages, limit, text);
    QCOMPARE(messages.toList(), (QStringList{"a", "b"}));
    QCOMPARE(limit, 160);

    QVERIFY(writeBytes(QStringLiteral("Data/new.txt"), "c\r\n"));
    QCOMPARE(::rename("Data/new.txt", "Data/sms.txt"), 0);
    QVERIFY(MessagesChangedOnDisk());
    LoadMessages(messages);
    QCOMPARE(messages.toList(), QStringList{"c"});
}

// A program that ends while the file is still being read ahead (or before
// anything took it) ends as it should, not with an abort.
void TestDataFiles::programEndingWhileReadingAhead()
{
    QVERIFY(makeData());
    QByteArray many;
    for (int i = 0; i < 20000; ++i)
        many += "správa " + QByteArray::number(i) + "\r\n";
    QVERIFY(writeBytes(kMessages, many));
    QProcess program;
    program.start(QStringLiteral(POCITKO_READ_AHEAD), {});
    QVERIFY2(program.waitForFinished(30000), "the program did not end");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(readBytes(kMessages), many);
}

// --- SaveMessages ---------------------------------------------------------------

void TestDataFiles::saveMessages_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("empty list: 0 bytes") << QStringList() << QByteArray();
    QTest::newRow("x and an empty item: 5 bytes") << QStringList{"x", ""} << bytes("x\r\n\r\n");
    QTest::newRow("a, b") << QStringList{"a", "b"} << bytes("a\r\nb\r\n");
    QTest::newRow("LF in an item unchanged") << QStringList{"a\nb"} << bytes("a\nb\r\n");
    QTest::newRow("code page")
        << QStringList{QString::fromUtf8("Počítko"), QString::fromUtf8("€\u4e00")}
        << bytes("Po\xe8\xedtko\r\n\x80?\r\n");
}

void TestDataFiles::saveMessages()
{
    QFETCH(QStringList, items);
    QFETCH(QByteArray, data);
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, "something longer than what replaces it\r\n"));

    TStrings list;
    list.assign(items);
    SaveMessages(list);
    QCOMPARE(readBytes(kMessages), data);
    QCOMPARE(dataEntries(), QStringList{"sms.txt"});

    // An item with a line feed comes back as two.
    TStrings back;
    LoadMessages(back);
    QCOMPARE(back.toList(), wholedata::splitMessages(data));
}

void TestDataFiles::saveLeavesListAlone()
{
    QVERIFY(makeData());
    TStrings list;
    list.assign({"a", "b"});
    QSignalSpy changes(list.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(list.model(), &QAbstractItemModel::modelReset);
    SaveMessages(list);
    QCOMPARE(list.toList(), (QStringList{"a", "b"}));
    QCOMPARE(changes.count() + resets.count(), 0);
}

void TestDataFiles::crlfFileWrittenBackByteForByte()
{
    QVERIFY(makeData());
    QByteArray data;
    for (int b = 1; b < 256; ++b) {
        if (b == '\r' || b == '\n')
            continue;
        data.append(char(b));
        if (b % 11 == 0)
            data.append("\r\n\r\n");
    }
    data.append("\r\n");
    QVERIFY(writeBytes(kMessages, data));

    TStrings list;
    LoadMessages(list);
    SaveMessages(list);
    QCOMPARE(readBytes(kMessages), data);
}

void TestDataFiles::loadSaveLfFile()
{
    QVERIFY(makeData());
    QVERIFY(writeBytes(kMessages, "a\nb"));
    TStrings list;
    LoadMessages(list);
    QCOMPARE(list.toList(), (QStringList{"a", "b"}));
    SaveMessages(list);
    QCOMPARE(readBytes(kMessages), bytes("a\r\nb\r\n"));
}

// --- Limit file -----------------------------------------------------------------

void TestDataFiles::readLimit_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("found");
    QTest::addColumn<qint32>("value");

    QTest::newRow("160") << bytes("160") << true << 160;
    QTest::newRow("two blanks, -5") << bytes("  -5") << true << -5;
    QTest::newRow("+7") << bytes("+7") << true << 7;
    QTest::newRow("12abc") << bytes("12abc") << true << 12;
    QTest::newRow("160 CRLF") << bytes("160\r\n") << true << 160;
    QTest::newRow("CRs dropped: 1 CR 6 CR 0") << bytes("1\r6\r0") << true << 160;
    QTest::newRow("CRLF lines first") << bytes("\r\n\r\n 8") << true << 8;
    QTest::newRow("0x1A cuts the digits") << bytes("12\x1a" "34") << true << 12;
    QTest::newRow("0x1A before the digits") << bytes("  \x1a" "5") << false << 0;
    QTest::newRow("NUL after the digits") << bytes("42\0" "9") << true << 42;
    QTest::newRow("abc") << bytes("abc") << false << 0;
    QTest::newRow("blanks") << bytes(" \t \n ") << false << 0;
    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("beyond 32 bits") << bytes("99999999999") << true << INT_MAX;
    QTest::newRow("beyond 32 bits, negative") << bytes("-99999999999") << true << INT_MIN;
    QTest::newRow("2^32 + 160") << bytes("4294967456") << true << INT_MAX;
}

void TestDataFiles::readLimit()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, found);
    QFETCH(qint32, value);
    QVERIFY(makeData());
    QVERIFY(writeBytes(kLimit, data));

    qint32 limit = 4711;
    QVERIFY(ReadLimit(limit));
    QCOMPARE(limit, found ? value : 4711);
    QCOMPARE(readBytes(kLimit), data);
}

void TestDataFiles::readLimitUnopenable()
{
    qint32 limit = 4711;
    QVERIFY(!ReadLimit(limit)); // no folder
    QVERIFY(makeData());
    QVERIFY(!ReadLimit(limit)); // no file
    QVERIFY(QDir().mkdir(kLimit));
    QVERIFY(!ReadLimit(limit)); // a folder in its place
    QCOMPARE(limit, 4711);
}

void TestDataFiles::readLimitMillionDigits()
{
    QVERIFY(makeData());
    QVERIFY(writeBytes(kLimit, QByteArray(1000000, '7')));
    qint32 limit = 0;
    QVERIFY(ReadLimit(limit));
    QCOMPARE(limit, INT_MAX);

    QVERIFY(writeBytes(kLimit, "-" + QByteArray(1000000, '3')));
    QVERIFY(ReadLimit(limit));
    QCOMPARE(limit, INT_MIN);

    // A million zeros and then the number: every byte counts here.
    QVERIFY(writeBytes(kLimit, QByteArray(1000000, '0') + "160"));
    QVERIFY(ReadLimit(limit));
    QCOMPARE(limit, 160);

    QVERIFY(writeBytes(kLimit, QByteArray(1000000, ' ') + "-9"));
    QVERIFY(ReadLimit(limit));
    QCOMPARE(limit, -9);
}

void TestDataFiles::readLimitHugeFileReadsOnlyTheStart()
{
    // 64 GiB that take no room: whatever reads them whole runs out of memory
    // or time long before the end.
    QVERIFY(makeData());
    const qint64 size = qint64(64) << 30;
    struct Row {
        QByteArray prefix;
        qint32 value;
    };
    const Row rows[] = {{"99999999999", INT_MAX}, {"  -12", -12}, {"7", 7}};
    for (const Row &row : rows) {
        if (!makeSparseFile(kLimit, row.prefix, size))
            QSKIP("this file system has no sparse files");
        qint32 limit = 0;
        QVERIFY(ReadLimit(limit));
        QCOMPARE(limit, row.value);
    }
}

void TestDataFiles::writeLimit_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("0") << 0 << bytes("0");
    QTest::newRow("-12") << -12 << bytes("-12");
    QTest::newRow("160") << 160 << bytes("160");
    QTest::newRow("32766") << 32766 << bytes("32766");
    QTest::newRow("smallest") << INT_MIN << bytes("-2147483648");
}

void TestDataFiles::writeLimit()
{
    QFETCH(qint32, value);
    QFETCH(QByteArray, data);
    QVERIFY(makeData());
    QVERIFY(writeBytes(kLimit, "123456789 and more"));
    WriteLimit(value);
    QCOMPARE(readBytes(kLimit), data);
    qint32 back = 4711;
    QVERIFY(ReadLimit(back));
    QCOMPARE(back, value);

    // Deleted while the program runs: written again.
    QVERIFY(QFile::remove(kLimit));
    WriteLimit(value);
    QCOMPARE(readBytes(kLimit), data);
}

// --- Button-text file -----------------------------------------------------------

void TestDataFiles::readButtonText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("text");

    const QByteArray nineteen = "0123456789abcdefghi";
    QTest::newRow("5 letters") << bytes("Hallo") << bytes("Hallo");
    QTest::newRow("25 characters: the first 19") << nineteen + "jklmno" << nineteen;
    QTest::newRow("ab CRLF cd: ab LF") << bytes("ab\r\ncd") << bytes("ab\n");
    QTest::newRow("19 and LF: the 19") << nineteen + "\n" << nineteen;
    QTest::newRow("19 and CRLF: the 19") << nineteen + "\r\n" << nineteen;
    QTest::newRow("0 bytes: empty") << QByteArray() << QByteArray();
    QTest::newRow("only CRs: empty") << bytes("\r\r\r") << QByteArray();
    QTest::newRow("0x1A first: empty") << bytes("\x1a" "abc") << QByteArray();
    QTest::newRow("0x1A cuts") << bytes("ab\x1a" "cd") << bytes("ab");
    QTest::newRow("lone CR dropped") << bytes("a\rb") << bytes("ab");
    QTest::newRow("CRs do not count") << bytes("\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\rxyz") << bytes("xyz");
    QTest::newRow("high bytes") << bytes("\x8a\x81\xff") << bytes("\x8a\x81\xff");
}

void TestDataFiles::readButtonText()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, text);
    QVERIFY(makeData());
    QVERIFY(writeBytes(kButton, data));

    ButtonText buffer;
    std::memset(buffer, '#', sizeof buffer);
    QVERIFY(ReadButtonText(buffer));
    QCOMPARE(QByteArray(buffer, text.size()), text);
    QCOMPARE(buffer[text.size()], '\0');
    QCOMPARE(readBytes(kButton), data);
}

void TestDataFiles::readButtonTextUnopenable()
{
    ButtonText buffer;
    for (int i = 0; i < 20; ++i)
        buffer[i] = char(0xA0 + i); // no terminating zero at all
    const QByteArray before(buffer, sizeof buffer);

    QVERIFY(!ReadButtonText(buffer)); // no folder
    QVERIFY(makeData());
    QVERIFY(!ReadButtonText(buffer)); // no file
    QVERIFY(QDir().mkdir(kButton));
    QVERIFY(!ReadButtonText(buffer)); // a folder in its place
    QCOMPARE(QByteArray(buffer, sizeof buffer), before);
}

void TestDataFiles::readButtonTextHugeFiles()
{
    QVERIFY(makeData());
    ButtonText buffer = {};

    // 1 MB of text and a 64 GiB sparse file: only the start is read.
    QVERIFY(writeBytes(kButton, QByteArray(1024 * 1024, 'm')));
    QVERIFY(ReadButtonText(buffer));
    QCOMPARE(buttonTextOf(buffer), QByteArray(19, 'm'));

    if (!makeSparseFile(kButton, "Hi\r\nthere", qint64(64) << 30))
        QSKIP("this file system has no sparse files");
    QVERIFY(ReadButtonText(buffer));
    QCOMPARE(buttonTextOf(buffer), QByteArray("Hi\n"));
    // The hole reads as NULs, which are characters like any other.
    if (!makeSparseFile(kButton, "abc", qint64(64) << 30))
        QFAIL("could not make the file again");
    QVERIFY(ReadButtonText(buffer));
    QCOMPARE(QByteArray(buffer, 20), QByteArray("abc") + QByteArray(17, '\0'));
}

void TestDataFiles::writeButtonText_data()
{
    QTest::addColumn<QByteArray>("buffer"); // all 20 bytes
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("readBack");

    QTest::newRow("empty: 0 bytes") << QByteArray(20, '\0') << QByteArray() << QByteArray();
    QTest::newRow("the default")
        << QByteArray("Bixel :) ") + QByteArray(11, '\0') << bytes("Bixel :) ") << bytes("Bixel :) ");
    QTest::newRow("LF as CRLF")
        << QByteArray("a\nb\n") + QByteArray(16, '\0') << bytes("a\r\nb\r\n") << bytes("a\n");
    QTest::newRow("19 characters")
        << QByteArray("0123456789abcdefghi") + '\0' << bytes("0123456789abcdefghi")
        << bytes("0123456789abcdefghi");
    QTest::newRow("bytes after the zero are not written")
        << QByteArray("ab") + '\0' + QByteArray(17, 'z') << bytes("ab") << bytes("ab");
    QTest::newRow("no zero: 19 at most") << QByteArray(20, 'k') << QByteArray(19, 'k') << QByteArray(19, 'k');
    QTest::newRow("high bytes")
        << QByteArray("\x8a\xff") + QByteArray(18, '\0') << bytes("\x8a\xff") << bytes("\x8a\xff");
}

void TestDataFiles::writeButtonText()
{
    QFETCH(QByteArray, buffer);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, readBack);
    QCOMPARE(buffer.size(), 20);
    QVERIFY(makeData());
    QVERIFY(writeBytes(kButton, "a longer text than any of these\r\n"));

    ButtonText text;
    std::memcpy(text, buffer.constData(), sizeof text);
    WriteButtonText(text);
    QCOMPARE(readBytes(kButton), data);
    QCOMPARE(QByteArray(text, sizeof text), buffer); // the buffer is left alone

    ButtonText back;
    std::memset(back, '#', sizeof back);
    QVERIFY(ReadButtonText(back));
    QCOMPARE(buttonTextOf(back), readBack);
}

QTEST_GUILESS_MAIN(TestDataFiles)
#include "tst_datafiles.moc"
