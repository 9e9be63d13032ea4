#include "dialogtest.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dialogtest;

namespace {

// Removes the entry name of the folder dir with all it holds, by the
// system's calls alone: names that are no UTF-8 never become text.
bool removeTree(int dir, const char *name)
{
    struct stat st;
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dir, name, 0) == 0;
    const int fd = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *entries = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!entries)
        return false;
    bool ok = true;
    while (const struct dirent *e = ::readdir(entries)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            ok = removeTree(fd, e->d_name) && ok;
    }
    ::closedir(entries);
    return ::unlinkat(dir, name, AT_REMOVEDIR) == 0 && ok;
}

// The names a folder holds, sorted, as bytes.
QList<QByteArray> namesIn(const char *path)
{
    QList<QByteArray> names;
    DIR *entries = ::opendir(path);
    if (!entries)
        return {"<unreadable>"};
    while (const struct dirent *e = ::readdir(entries)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.append(e->d_name);
    }
    ::closedir(entries);
    std::sort(names.begin(), names.end());
    return names;
}

// The length of the working directory's path, in bytes.
qsizetype workingPathLength()
{
    char path[8192];
    return ::getcwd(path, sizeof path) ? qsizetype(std::strlen(path)) : -1;
}

} // namespace

// The program in a working folder whose path Qt cannot carry as text: a
// name that is not UTF-8 (Latin-2 bytes), and a path so long that a path
// rebuilt from the folder's name, with a file's name and a temporary suffix
// after it, is longer than the system takes. Every file of Data is read,
// created and replaced there all the same.
class TestWorkingFolders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        fixture.reset();
    }

    void everyWriteWorks_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("length"); // 0: one folder of that name; else folders in folders to that length
        QTest::newRow("Latin-2 name") << QByteArray("lat2\xe8\xe1p") << 0;
        // "Data/sms.txt" after it is longer than a path may be.
        QTest::newRow("4,090 bytes long") << QByteArray("long") << 4090;
        QTest::newRow("4,090 bytes long, Latin-2 names") << QByteArray("lat2\xe8\xe1p") << 4090;
    }
    void everyWriteWorks()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, length);
        fixture.reset(new MainWindowFixture);
        // Leaves the folder again before the scratch folder goes, which
        // could not remove these names itself.
        struct Leave
        {
            QByteArray first;
            QByteArray scratch;
            ~Leave()
            {
                if (::chdir(scratch.constData()) == 0)
                    removeTree(AT_FDCWD, first.constData());
            }
        } leave{QByteArray(), QFile::encodeName(fixture->folder.path())};
        do {
            const qsizetype room = length - workingPathLength() - 1;
            QByteArray folder = name;
            if (length > 0)
                folder = (name + QByteArray(240, 'x')).left(std::min<qsizetype>(240, room));
            if (leave.first.isEmpty())
                leave.first = folder;
            QVERIFY2(::mkdir(folder.constData(), 0700) == 0 && ::chdir(folder.constData()) == 0,
                     qPrintable(QString::fromLocal8Bit(::strerror(errno))));
        } while (length > 0 && workingPathLength() < length);
        QCOMPARE(workingPathLength() >= length, true);

        // The first run makes the folder and its three files.
        QVERIFY(fixture->create());
        QVERIFY(fixture->show());
        QCOMPARE(namesIn("Data"), (QList<QByteArray>{"sms.txt", "sms1.txt", "sms2.txt"}));
        QCOMPARE(bytesAtPath("Data/sms1.txt"), QByteArray("32766"));

        // Two saves and a deletion.
        Form1->Edit1->setText(QStringLiteral("one"));
        Form1->Button5Click(nullptr);
        Form1->Edit1->setText(QStringLiteral("two"));
        Form1->Button5Click(nullptr);
        QCOMPARE(bytesAtPath("Data/sms.txt"), QByteArray("one\r\ntwo\r\n"));
        Form1->ListBox1->setItemIndex(0);
        Form1->ListBox1Click(nullptr);
        whenModal([](QWidget *modal) {
            auto *form = qobject_cast<TForm2 *>(modal);
            QVERIFY(form);
            QTest::mouseClick(form->Button1, Qt::LeftButton);
        });
        Form1->Button7Click(nullptr);
        QCOMPARE(bytesAtPath("Data/sms.txt"), QByteArray("two\r\n"));
        QCOMPARE(Form1->ListBox1->Items->toList(), QStringList{"two"});

        // Both settings, through their dialogs' OK.
        fromMenu(Form1->Obmedzenie1, Form3, [&] {
            QTest::mouseClick(Form3->RadioButton3, Qt::LeftButton);
            retype(Form3->Edit1, QStringLiteral("20"));
            QTest::mouseClick(Form3->Button1, Qt::LeftButton);
        });
        QTRY_VERIFY(!Form3->isVisible());
        QCOMPARE(bytesAtPath("Data/sms1.txt"), QByteArray("20"));
        QCOMPARE(form1::obmedzenie, 20);
        fromMenu(Form1->Tlatko1, Form4, [&] {
            retype(Form4->Edit1, QStringLiteral("Ahoj "));
            QTest::mouseClick(Form4->Button1, Qt::LeftButton);
        });
        QTRY_VERIFY(!Form4->isVisible());
        QCOMPARE(bytesAtPath("Data/sms2.txt"), QByteArray("Ahoj "));
        QCOMPARE(buttonTextOf(form1::textik), QByteArray("Ahoj "));
        QCOMPARE(namesIn("Data"), (QList<QByteArray>{"sms.txt", "sms1.txt", "sms2.txt"}));

        // The next start reads it all back.
        fixture->destroy();
        QVERIFY(fixture->create());
        QCOMPARE(Form1->ListBox1->Items->toList(), QStringList{"two"});
        QCOMPARE(form1::obmedzenie, 20);
        QCOMPARE(buttonTextOf(form1::textik), QByteArray("Ahoj "));
        fixture->destroy();
    }

private:
    std::unique_ptr<MainWindowFixture> fixture;
};

POCITKO_TEST_MAIN(TestWorkingFolders)
#include "tst_workingfolders.moc"
