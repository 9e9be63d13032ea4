// A save killed at any moment leaves the message file whole: the old list
// or the new one, never a mixture or a cut file.

#include "../common/fatmount.h"
#include "../common/diewithtest.h"
#include "../common/files.h"
#include "store/datafiles.h"
#include "store/fileerrors.h"
#include "store/twocopies.h"
#include "base/exceptions.h"
#include "toolkit/tstrings.h"

#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

namespace {
const QString kMessages = QStringLiteral("Data/sms.txt");
// How a saving child ends when it is not killed.
constexpr int kSaveFailed = 3;
constexpr int kOtherEnd = 1;
} // namespace

class TestSaveStress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<ScratchFolder>();
        QVERIFY(m_folder->entered());
    }
    void cleanup() { m_folder.reset(); }

    void killedSaveLeavesAWholeFile_data();
    void killedSaveLeavesAWholeFile();

private:
    std::unique_ptr<ScratchFolder> m_folder;
};

void TestSaveStress::killedSaveLeavesAWholeFile_data()
{
    QTest::addColumn<bool>("onFat"); // else in the test's own folder
    QTest::addColumn<int>("kills");
    QTest::addColumn<int>("largeCount"); // messages in the large list
    QTest::newRow("here") << false << 1000 << 20000;
    QTest::newRow("here, 100,000 messages") << false << 300 << 100000;
    // No hard links and no renames that replace nothing: the new file gets
    // its name by a plain rename under the lock.
    QTest::newRow("FAT through FUSE") << true << 300 << 100000;
}

void TestSaveStress::killedSaveLeavesAWholeFile()
{
    QFETCH(bool, onFat);
    QFETCH(int, kills);
    QFETCH(int, largeCount);
    std::unique_ptr<FatMount> fat;
    if (onFat) {
        fat = std::make_unique<FatMount>(128);
        if (!fat->mounted())
            QSKIP(qPrintable(fat->why()));
        QVERIFY(QDir::setCurrent(fat->path()));
    }
    struct Back {
        QString to;
        ~Back() { QDir::setCurrent(to); }
    } back{m_folder->path()};
    QVERIFY(makeData());
    auto makeList = [](char letter, int count) {
        QStringList items;
        QByteArray data;
        for (int i = 0; i < count; ++i) {
            const QByteArray item = letter + QByteArray::number(i).rightJustified(6, '0')
                                    + QByteArray(23, letter);
            items << QString::fromLatin1(item);
            data += item + "\r\n";
        }
        return std::make_pair(items, data);
    };
    const auto [itemsA, bytesA] = makeList('A', 1000);
    const auto [itemsB, bytesB] = makeList('B', largeCount);
    TStrings listA, listB;
    listA.assign(itemsA);
    listB.assign(itemsB);

    // How long one round of two saves takes here, to spread the kills over
    // a few rounds.
    QElapsedTimer timer;
    timer.start();
    // Each save under the lock, as the program makes them: that is where a
    // save clears what a cut-short one left.
    auto save = [](const TStrings &list) {
        const MessageFileLock lock;
        SaveMessages(list);
    };
    save(listA);
    save(listB);
    const qint64 roundUs = qMax<qint64>(timer.nsecsElapsed() / 1000, 1000);
    QCOMPARE(readBytes(kMessages), bytesB);

    // A fixed seed, so that a failure can be run again as it was; where the
    // kills land still depends on the machine's speed.
    const quint32 seed = 20030403;
    QRandomGenerator random(seed);
    int sawA = 0, sawB = 0, failedSaves = 0, leftovers = 0;
    const pid_t test = ::getpid();
    for (int i = 0; i < kills; ++i) {
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // Saving for ever otherwise, where the test is killed.
            xtest::dieWithTest(test);
            int code = kOtherEnd;
            try {
                for (;;) {
                    save(listA);
                    save(listB);
                }
            } catch (const EWriteError &e) {
                // Said on standard error, for whoever looks into the run.
                const QByteArray why = "the saving child: " + e.message().toUtf8() + " ("
                                       + e.cause().toUtf8() + ")\n";
                (void)!::write(STDERR_FILENO, why.constData(), size_t(why.size()));
                code = kSaveFailed;
            } catch (const Exception &e) {
                const QByteArray why = "the saving child: " + e.message().toUtf8() + "\n";
                (void)!::write(STDERR_FILENO, why.constData(), size_t(why.size()));
            } catch (...) {
            }
            ::_exit(code);
        }
        ::usleep(useconds_t(random.bounded(qint64(3 * roundUs))));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A save the system turned down (a disk that filled up for a moment
        // on a busy machine) is not what this is about, but it must leave a
        // whole file just the same; anything else is a fault.
        const bool saveFailed = WIFEXITED(status) && WEXITSTATUS(status) == kSaveFailed;
        QVERIFY2(saveFailed || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL),
                 qPrintable(QString("the saving child ended by itself, status %1").arg(status)));
        failedSaves += saveFailed;

        const QByteArray now = readBytes(kMessages);
        if (now == bytesA)
            ++sawA;
        else if (now == bytesB)
            ++sawB;
        else
            QFAIL(qPrintable(QString("kill %1 (seed %2): the file holds %3 bytes, neither version")
                                 .arg(i).arg(seed).arg(now.size())));

        // What may be left is the one temporary of the save that was cut
        // short, beside the target, never anything under another name; the
        // next save clears it.
        const QStringList others = dataEntries().filter(QRegularExpression("^(?!sms\\.txt$)"));
        for (const QString &name : others)
            QVERIFY2(name.startsWith("sms.txt."), qPrintable(name));
        QVERIFY2(others.size() <= 1, qPrintable(others.join(' ')));
        leftovers += int(others.size());
    }
    save(listA);
    QCOMPARE(dataEntries(), QStringList{"sms.txt"});
    QCOMPARE(readBytes(kMessages), bytesA);
    qInfo("%d kills (seed %u, one round %lld us): %d times the small list, %d times the large one; "
          "%d temporary files seen after a kill; %d saves turned down by the system",
          kills, seed, roundUs, sawA, sawB, leftovers, failedSaves);
    // The file started as the large list, so the small one proves that the
    // child's saves went through between kills. (A kill mostly lands while
    // the large list is being written, which leaves the small one; the large
    // one is seen only when it lands during the short save of the small.)
    QVERIFY(sawA > 0);
}

QTEST_GUILESS_MAIN(TestSaveStress)
#include "tst_savestress.moc"
