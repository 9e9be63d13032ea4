// keys: the time a typed character costs in the main window's message field,
// beside a bare line edit, with the fields holding long texts.
//
//   keys [-s 160,32766,65535] [-k keys_per_round] [-r rounds]
//
// Both windows live in this one process, on the program's application
// object: the main window as the program creates it (its limit lifted), and
// a plain Qt window of the same size with a QLineEdit of the same size and
// font, whose textChanged handler sets one QLabel's text. For each size both
// fields get the same text; then, round after round and taking turns which
// window goes first, the window is activated and gets keys: half of them
// Backspace, then as many letters, so the length stays at or just under the
// size; a size under 1000 characters gets four times the rounds. Every key
// is a real press and release (QTest::keyClick, which also sends the
// shortcut override as the platform does), and the events are then processed
// until the field has been painted again.
//
// Prints per size and window:
//   size=N who=form|bare keys=K total_ms=median key_ms=median p90_ms=... max_ms=... focus=1
// total is press to painted; key is press to the handlers done, before the
// repaint.

#include "mainwindowstart.h"
#include "mainwindow/tform1.h"
#include "toolkit/tapplication.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *w) : QObject(w) { w->installEventFilter(this); }
    long count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

struct Field
{
    const char *name;
    QWidget *window;
    QLineEdit *edit;
    PaintCounter *paints;
    std::vector<double> total, key;
    bool focused = true;
};

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Processes events until the field has been painted since `before`.
bool untilPainted(Field &f, long before)
{
    QElapsedTimer t;
    t.start();
    while (f.paints->count == before) {
        if (t.elapsed() > 2000)
            return false;
        QCoreApplication::processEvents();
    }
    return true;
}

void activate(Field &f)
{
    f.window->raise();
    f.window->activateWindow();
    f.edit->setFocus(Qt::ActiveWindowFocusReason);
    const bool ok = waitFor([&] { return QApplication::activeWindow() == f.window
                                      && QApplication::focusWidget() == f.edit; },
                            2000);
    f.focused = f.focused && ok;
    f.edit->deselect();
    f.edit->end(false);
    // Let the activation's own repaints pass.
    waitFor([] { return false; }, 30);
}

void typeRound(Field &f, int keys, int &letter)
{
    const int half = keys / 2;
    for (int i = 0; i < 2 * half; ++i) {
        const long before = f.paints->count;
        QElapsedTimer t;
        t.start();
        if (i < half)
            QTest::keyClick(f.edit, Qt::Key_Backspace);
        else
            QTest::keyClick(f.edit, char('a' + letter++ % 26));
        const qint64 k = t.nsecsElapsed();
        const bool painted = untilPainted(f, before);
        const qint64 all = t.nsecsElapsed();
        if (painted) {
            f.key.push_back(k / 1e6);
            f.total.push_back(all / 1e6);
        }
    }
}

double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const size_t lo = size_t(at);
    const size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - double(lo));
}

QString messageText(int length)
{
    const QString base = QStringLiteral("Ahoj, prídeš zajtra o štvrtej? Kúp cestou chlieb, mlieko a maslo. "
                                        "Žiadne ospravedlnenia :) ");
    QString text;
    text.reserve(length);
    while (text.size() < length)
        text += base;
    text.truncate(length);
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    std::vector<int> sizes = {160, 32766, 65535};
    int keys = 20;
    int rounds = 15;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc) {
            sizes.clear();
            for (const QString &s : QString::fromLatin1(argv[++i]).split(u',', Qt::SkipEmptyParts))
                sizes.push_back(s.toInt());
        } else if (std::strcmp(argv[i], "-k") == 0 && i + 1 < argc) {
            keys = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: keys [-s 160,32766,65535] [-k keys_per_round] [-r rounds]\n");
            return 64;
        }
    }
    if (keys < 2 || rounds < 1 || sizes.empty()) {
        std::fprintf(stderr, "keys: nothing to measure\n");
        return 64;
    }

    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    TApplication application(qtArgc, qtArgv);
    if (!createMainWindow("keys"))
        return 1;
    // No limit: the field takes up to its own maximum.
    form1::obmedzenie = 0;
    Form1->Edit1Change(nullptr);
    Form1->show();
    Form1->activateWindow();
    waitFor([] { return Form1->isActiveWindow(); }, 2000);

    // The floor: a window of the same size with a line edit of the same
    // geometry and font, and a label where the length panel is.
    QWidget bare;
    bare.setWindowTitle(QStringLiteral("bare"));
    QLineEdit bareEdit(&bare);
    bareEdit.setMaxLength(1 << 20);
    bareEdit.setFont(Form1->Edit1->font());
    bareEdit.setGeometry(QRect(Form1->Edit1->mapTo(Form1, QPoint(0, 0)), Form1->Edit1->size()));
    QLabel bareLabel(&bare);
    bareLabel.setFont(Form1->Panel2->font());
    bareLabel.setAlignment(Form1->Panel2->alignment());
    bareLabel.setGeometry(QRect(Form1->Panel2->mapTo(Form1, QPoint(0, 0)), Form1->Panel2->size()));
    QObject::connect(&bareEdit, &QLineEdit::textChanged, &bareLabel,
                     [&](const QString &text) { bareLabel.setText(QString::number(text.size())); });
    bare.setFixedSize(Form1->size());
    bare.move(Form1->pos());
    bare.show();

    Field form{"form", Form1, Form1->Edit1, new PaintCounter(Form1->Edit1), {}, {}};
    Field floor{"bare", &bare, &bareEdit, new PaintCounter(&bareEdit), {}, {}};
    Field *fields[] = {&form, &floor};

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int letter = 0;
    for (int size : sizes) {
        const QString text = messageText(size);
        Form1->Edit1->setText(text);
        bareEdit.setText(text);
        for (Field *f : fields) {
            f->total.clear();
            f->key.clear();
            f->focused = true;
            if (f->edit->text().size() != size)
                std::fprintf(stderr, "keys: the %s field holds %lld characters, not %d\n", f->name,
                             (long long)f->edit->text().size(), size);
            // A round not counted: caches, glyphs, the layout of this text.
            activate(*f);
            typeRound(*f, std::min(keys, 6), letter);
            f->total.clear();
            f->key.clear();
        }
        // A short text types fast and the figure is small: more rounds.
        const int sizeRounds = size < 1000 ? rounds * 4 : rounds;
        for (int r = 0; r < sizeRounds; ++r) {
            for (int i = 0; i < 2; ++i) {
                Field &f = *fields[(r + i) % 2];
                activate(f);
                typeRound(f, keys, letter);
            }
        }
        for (Field *f : fields) {
            const long long length = f->edit->text().size();
            std::printf("size=%d who=%s keys=%zu total_ms=%.4f key_ms=%.4f p90_ms=%.4f max_ms=%.4f "
                        "focus=%d length=%lld\n",
                        size, f->name, f->total.size(), quantile(f->total, 0.5),
                        quantile(f->key, 0.5), quantile(f->total, 0.9), quantile(f->total, 1.0),
                        f->focused ? 1 : 0, length);
        }
    }
    return 0;
}
