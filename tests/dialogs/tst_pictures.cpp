// Each of the six windows, as a first run shows it, drawn pixel for pixel as
// its reference picture in tests/pictures/. A change meant to leave the
// windows as they are (how the fonts are found and set, the order in which
// the controls are built) must leave every pixel where it was.
//
// The references hold what this machine's fonts draw. fonts.png beside them
// is a line of text in each design face drawn by plain Qt, without the
// program: where the fonts here draw that line otherwise, the references
// cannot hold and the cases are skipped, saying so. To draw the references
// anew (after a change that is meant to show), run the test with
// POCITKO_WRITE_PICTURES set to the folder to write them to, look at them,
// and put them in tests/pictures/.

#include "dialogtest.h"

#include <QDir>
#include <QImage>
#include <QPainter>

using namespace dialogtest;

namespace {

QString referenceFolder()
{
    return QStringLiteral(POCITKO_PICTURES_DIR);
}

QString writeFolder()
{
    return qEnvironmentVariable("POCITKO_WRITE_PICTURES");
}

// A line with the accented letters of the windows' texts, in each face the
// designs name (as the families they are drawn with here) at the heights
// and styles they use, and in the desktop's own font.
QImage fontSample()
{
    struct Face
    {
        const char *family;
        int pixels;
        bool bold;
        bool italic;
    };
    static const Face faces[] = {
        {"Liberation Sans", 11, false, false}, {"Liberation Sans", 11, true, false},
        {"Liberation Sans", 13, true, false},  {"Liberation Sans", 16, true, false},
        {"DejaVu Sans", 13, false, false},     {"Liberation Serif", 12, true, false},
        {"Liberation Serif", 15, true, false}, {"Liberation Serif", 16, true, false},
        {"Liberation Serif", 19, true, false}, {"Liberation Serif", 20, true, true},
    };
    const QString text = QStringLiteral("Počítko Áno Vymaž Všetky Tlačítko Ulož + Kopíruj 0123456789 ( K ) :)");
    QImage image(520, 26 * (int(std::size(faces)) + 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    int y = 20;
    for (const Face &f : faces) {
        QFont font;
        font.setFamilies({QString::fromLatin1(f.family)});
        font.setPixelSize(f.pixels);
        font.setBold(f.bold);
        font.setItalic(f.italic);
        p.setFont(font);
        p.drawText(4, y, text);
        y += 26;
    }
    p.setFont(QApplication::font());
    p.drawText(4, y, text);
    return image;
}

// Where the two pictures differ: the count of pixels and the first one.
QString difference(const QImage &drawn, const QImage &reference)
{
    if (drawn.size() != reference.size())
        return QStringLiteral("%1x%2 instead of %3x%4")
            .arg(drawn.width())
            .arg(drawn.height())
            .arg(reference.width())
            .arg(reference.height());
    int count = 0;
    QPoint first;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixel(x, y) != reference.pixel(x, y)) {
                if (count++ == 0)
                    first = QPoint(x, y);
            }
        }
    }
    if (count == 0)
        return QString();
    return QStringLiteral("%1 pixels differ, the first at (%2, %3): %4 instead of %5")
        .arg(count)
        .arg(first.x())
        .arg(first.y())
        .arg(QColor(drawn.pixel(first)).name(), QColor(reference.pixel(first)).name());
}

QImage picture(QWidget *window)
{
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The caret stays drawn instead of blinking.
        QApplication::setCursorFlashTime(0);
        const QImage sample = fontSample();
        if (!writeFolder().isEmpty()) {
            QVERIFY(QDir().mkpath(writeFolder()));
            QVERIFY(sample.save(writeFolder() + QStringLiteral("/fonts.png")));
        } else {
            const QImage reference(referenceFolder() + QStringLiteral("/fonts.png"));
            QVERIFY2(!reference.isNull(), "tests/pictures/fonts.png is missing");
            const QString differs = difference(sample, reference.convertToFormat(QImage::Format_RGB32));
            if (!differs.isEmpty())
                QSKIP(qPrintable(QStringLiteral("the fonts here draw otherwise than where the references were drawn "
                                                "(%1); draw them anew with POCITKO_WRITE_PICTURES")
                                     .arg(differs)));
        }
        fixture.reset(new MainWindowFixture);
        QVERIFY(fixture->create());
        TimeFormat format;
        Form1->setClock([] { return QTime(9, 5, 7); }, format);
        QVERIFY(fixture->show());
        QTRY_COMPARE(Form1->Panel1->text(), QStringLiteral("9:05:07"));
    }
    void cleanupTestCase() { fixture.reset(); }

    void windows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("form"); // 1 the main window, 2-6 the dialogs
        QTest::newRow("main window") << "main-window" << 1;
        QTest::newRow("delete confirmation") << "delete-confirmation" << 2;
        QTest::newRow("limit dialog") << "limit-dialog" << 3;
        QTest::newRow("button text dialog") << "button-text-dialog" << 4;
        QTest::newRow("about the author") << "about-author" << 5;
        QTest::newRow("about the program") << "about-program" << 6;
    }
    void windows()
    {
        QFETCH(QString, name);
        QFETCH(int, form);
        QImage drawn;
        auto take = [&drawn](TForm *window) {
            QCoreApplication::processEvents();
            drawn = picture(window);
            window->Close();
        };
        switch (form) {
        case 1:
            QTRY_COMPARE(QApplication::focusWidget(), Form1->Edit1);
            drawn = picture(Form1);
            break;
        case 2:
            showModal(Form2, [&] { take(Form2); });
            break;
        case 3:
            fromMenu(Form1->Obmedzenie1, Form3, [&] { take(Form3); });
            break;
        case 4:
            fromMenu(Form1->Tlatko1, Form4, [&] { take(Form4); });
            break;
        case 5:
            fromMenu(Form1->A1, Form5, [&] { take(Form5); });
            break;
        default:
            fromMenu(Form1->Programe1, Form6, [&] { take(Form6); });
            break;
        }
        QVERIFY(!drawn.isNull());
        QTRY_COMPARE(QApplication::activeWindow(), Form1);
        const QString file = name + QStringLiteral(".png");
        if (!writeFolder().isEmpty()) {
            QVERIFY(drawn.save(writeFolder() + u'/' + file));
            QSKIP("written");
        }
        const QImage reference(referenceFolder() + u'/' + file);
        QVERIFY2(!reference.isNull(), qPrintable(QStringLiteral("tests/pictures/%1 is missing").arg(file)));
        const QString differs = difference(drawn, reference.convertToFormat(QImage::Format_RGB32));
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }

private:
    std::unique_ptr<MainWindowFixture> fixture;
};

POCITKO_TEST_MAIN(TestPictures)
#include "tst_pictures.moc"
