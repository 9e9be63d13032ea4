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

#include "eventwait.h"
#include "mainwindowstart.h"
#include "mainwindow/tform1.h"
#include "toolkit/tapplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Field
{
    const char *name;
    QWidget *window;
    QLineEdit *edit;
    PaintCounter *paints;
    std::vector<double> total, key;
    bool focused = true;
};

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
        const bool painted = f.paints->paintedSince(before);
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

struct Options
{
    std::vector<int> sizes = {160, 32766, 65535};
    int keys = 20;
    int rounds = 15;
};

bool parseOptions(int argc, char *argv[], Options &o)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc) {
            o.sizes.clear();
            for (const QString &s : QString::fromLatin1(argv[++i]).split(u',', Qt::SkipEmptyParts))
                o.sizes.push_back(s.toInt());
        } else if (std::strcmp(argv[i], "-k") == 0 && i + 1 < argc) {
            o.keys = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
            o.rounds = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    return true;
}

// The floor: a window of the main window's size with a line edit of the
// same geometry and font, and a label where the length panel is.
struct BareWindow
{
    QWidget window;
    QLineEdit edit{&window};
    QLabel label{&window};

    BareWindow()
    {
        window.setWindowTitle(QStringLiteral("bare"));
        edit.setMaxLength(1 << 20);
        edit.setFont(Form1->Edit1->font());
        edit.setGeometry(QRect(Form1->Edit1->mapTo(Form1, QPoint(0, 0)), Form1->Edit1->size()));
        label.setFont(Form1->Panel2->font());
        label.setAlignment(Form1->Panel2->alignment());
        label.setGeometry(QRect(Form1->Panel2->mapTo(Form1, QPoint(0, 0)), Form1->Panel2->size()));
        QObject::connect(&edit, &QLineEdit::textChanged, &label,
                         [this](const QString &text) { label.setText(QString::number(text.size())); });
        window.setFixedSize(Form1->size());
        window.move(Form1->pos());
        window.show();
    }
};

// The main window as the program creates it, its limit lifted.
bool showMainWindow()
{
    if (!createMainWindow("keys"))
        return false;
    // No limit: the field takes up to its own maximum.
    form1::obmedzenie = 0;
    Form1->Edit1Change(nullptr);
    Form1->show();
    Form1->activateWindow();
    waitFor([] { return Form1->isActiveWindow(); }, 2000);
    return true;
}

// Both fields get the text of the size, a round not counted, then the
// rounds, the fields taking turns going first.
void measureSize(Field *fields[2], int size, const Options &o, int &letter)
{
    const QString text = messageText(size);
    for (int i = 0; i < 2; ++i)
        fields[i]->edit->setText(text);
    for (int i = 0; i < 2; ++i) {
        Field &f = *fields[i];
        f.focused = true;
        if (f.edit->text().size() != size)
            std::fprintf(stderr, "keys: the %s field holds %lld characters, not %d\n", f.name,
                         (long long)f.edit->text().size(), size);
        // A round not counted: caches, glyphs, the layout of this text.
        activate(f);
        typeRound(f, std::min(o.keys, 6), letter);
        f.total.clear();
        f.key.clear();
    }
    // A short text types fast and the figure is small: more rounds.
    const int sizeRounds = size < 1000 ? o.rounds * 4 : o.rounds;
    for (int r = 0; r < sizeRounds; ++r) {
        for (int i = 0; i < 2; ++i) {
            Field &f = *fields[(r + i) % 2];
            activate(f);
            typeRound(f, o.keys, letter);
        }
    }
}

void report(const Field &f, int size)
{
    const long long length = f.edit->text().size();
    std::printf("size=%d who=%s keys=%zu total_ms=%.4f key_ms=%.4f p90_ms=%.4f max_ms=%.4f "
                "focus=%d length=%lld\n",
                size, f.name, f.total.size(), quantile(f.total, 0.5), quantile(f.key, 0.5),
                quantile(f.total, 0.9), quantile(f.total, 1.0), f.focused ? 1 : 0, length);
}

} // namespace

int main(int argc, char *argv[])
{
    Options o;
    if (!parseOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: keys [-s 160,32766,65535] [-k keys_per_round] [-r rounds]\n");
        return 64;
    }
    if (o.keys < 2 || o.rounds < 1 || o.sizes.empty()) {
        std::fprintf(stderr, "keys: nothing to measure\n");
        return 64;
    }

    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    TApplication application(qtArgc, qtArgv);
    if (!showMainWindow())
        return 1;
    BareWindow bare;

    Field form{"form", Form1, Form1->Edit1, new PaintCounter(Form1->Edit1), {}, {}};
    Field floor{"bare", &bare.window, &bare.edit, new PaintCounter(&bare.edit), {}, {}};
    Field *fields[] = {&form, &floor};

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int letter = 0;
    for (int size : o.sizes) {
        measureSize(fields, size, o, letter);
        for (const Field *f : fields)
            report(*f, size);
    }
    return 0;
}
