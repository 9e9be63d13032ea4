/*
 * Puts a TListBox and a QListView through the same actions and checks that they still agree. The
 * tests get the two from makePair, act on both, and call compareViews after a step or a group of
 * steps. Both read one item model, so a change made through the list's Items reaches the reference
 * too, while the current row, scroll position and row height belong to each view and have to be
 * set on both. The data functions supply the row counts, sizes, keys and scroll hints.
 */
#include "../common/testmain.h"

#include "toolkit/tlistbox.h"

#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <memory>

// The list box works out where its rows stand from their number, where
// QListView lays out every row. Beside a QListView set up the same way
// (uniform rows of the list's height, one column, one selected row) on the
// same items, it must be the same list: the same rows where the same
// points are, the same scroll bars, the same moves of the current row for
// every key, the same scrolling, and the same picture, pixel for pixel.

namespace {

// Gives the reference a fixed row height. The width still comes from the base delegate, so it
// follows the text, and the horizontal scroll bar has real widths to work from.
class RowHeightDelegate : public QStyledItemDelegate
{
public:
    RowHeightDelegate(int height, QObject *parent) : QStyledItemDelegate(parent), m_height(height) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(m_height);
        return size;
    }

private:
    int m_height;
};

// The two side by side in one window, so that both are drawn as active or
// both as inactive.
struct Pair
{
    // Owns both views as their parent widget: the two plain pointers below are valid as long as
    // this window lives and must not be deleted on their own.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TListBox *list = nullptr;
    QListView *reference = nullptr;
};

Pair makePair(const QStringList &items, const QSize &size)
{
    Pair pair;
    pair.list = new TListBox(pair.window.get());
    TListBox &list = *pair.list;
    // One font with a pixel size for both, so that text widths match and do not hang on the
    // screen's resolution.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    list.setFont(font);
    list.Items->assign(items);

    pair.reference = new QListView(pair.window.get());
    QListView &ref = *pair.reference;
    ref.setFont(font);
    // The same model, not a copy: indexes from the two views can then be compared directly. The
    // selection model stays separate, so a current row set in one view does not show in the other.
    ref.setModel(list.Items->model());
    ref.setUniformItemSizes(true);
    ref.setSelectionMode(QAbstractItemView::SingleSelection);
    ref.setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The height is read once, here. A later setItemHeight on the list does not reach this
    // delegate; a test that changes the height has to give the reference a new one.
    ref.setItemDelegate(new RowHeightDelegate(list.itemHeight(), &ref));
    ref.setTextElideMode(Qt::ElideNone);
    ref.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Neither takes the focus (which would make the first row current in
    // whichever window the platform activates): the keys are sent to each.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(&list), static_cast<QAbstractItemView *>(&ref)})
        view->setFocusPolicy(Qt::NoFocus);

    list.setGeometry(QRect(QPoint(0, 0), size));
    // Side by side with a gap of 10: for a width of 120 the list covers x 0 to 119, the reference
    // starts at 130 and the window is 250 wide.
    ref.setGeometry(QRect(QPoint(size.width() + 10, 0), size));
    pair.window->resize(2 * size.width() + 10, size.height());
    pair.window->show();
    QCoreApplication::processEvents();
    return pair;
}

// Puts the state of both bars, horizontal first, into one string, so that a single comparison
// covers it and a failure can print the two sides. A bar counts as shown only while the window
// itself is visible.
QString bars(const QAbstractItemView &view)
{
    QString out;
    for (const QScrollBar *bar : {view.horizontalScrollBar(), view.verticalScrollBar()})
        out += QStringLiteral("[%1..%2 page %3 step %4 at %5 %6] ")
                   .arg(bar->minimum())
                   .arg(bar->maximum())
                   .arg(bar->pageStep())
                   .arg(bar->singleStep())
                   .arg(bar->value())
                   .arg(bar->isVisible() ? "shown" : "hidden");
    return out;
}

QImage picture(QWidget &view)
{
    // QImage's comparison takes the format into account, so both pictures are brought to the same
    // one first.
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Everything the two show and say about their rows, compared.
void compareViews(TListBox &list, QListView &ref, const char *when)
{
    // Layout and repaint work that the last action left queued has to run before anything is read.
    QCoreApplication::processEvents();
    const QByteArray context = QByteArray("after ") + when;
    // The bars come first: row rectangles depend on the scroll offset, so a difference here
    // explains those that would follow.
    QVERIFY2(bars(list) == bars(ref), (context + ": " + bars(list).toUtf8() + " against " + bars(ref).toUtf8()).constData());
    QAbstractItemModel *model = list.model();
    // Goes through the whole model, rows scrolled out of view included; their rectangles lie
    // outside the viewport and must still agree.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        QVERIFY2(list.visualRect(index) == ref.visualRect(index), (context + ": row " + QByteArray::number(row)).constData());
    }
    // A grid of points that begins two pixels outside the viewport and can run past its far edges,
    // so that points on no row are asked about as well. The step down is finer than the step
    // across because rows change with y.
    for (int y = -2; y < list.viewport()->height() + 2; y += 2) {
        for (int x = -2; x < list.viewport()->width() + 2; x += 7) {
            const QPoint point(x, y);
            QVERIFY2(list.indexAt(point) == ref.indexAt(point),
                     (context + ": at " + QByteArray::number(x) + "," + QByteArray::number(y)).constData());
        }
    }
    // Checked before the focus is handed round below, since gaining the focus can itself make the
    // first row current.
    QCOMPARE(list.currentIndex(), ref.currentIndex());
    // The pictures without the focus, and each with it.
    list.clearFocus();
    ref.clearFocus();
    QVERIFY2(picture(list) == picture(ref), (context + ": the pictures differ").constData());
    // One widget at a time can have the focus, so the list's picture is taken and kept before the
    // reference gets its turn. The NoFocus policy keeps out clicks and Tab, not a direct setFocus.
    list.setFocus();
    QVERIFY(list.hasFocus());
    const QImage focused = picture(list);
    ref.setFocus();
    QVERIFY(ref.hasFocus());
    QVERIFY2(focused == picture(ref), (context + ": the pictures with the focus differ").constData());
    // Neither view is left with the focus, so the next action starts from the same state in both.
    ref.clearFocus();
}

// Makes count short rows, with the one numbered longRow replaced by a long text. With -1 no row
// matches and all are short; items(3, 2) gives "message 0", "message 1" and the long one.
QStringList items(int count, int longRow)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << (i == longRow ? QStringLiteral("a message long enough to need the scroll bar across the list, and more")
                             : QStringLiteral("message %1").arg(i));
    return out;
}

} // namespace

class TestListBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsTheView_data();
    void sameAsTheView();
    void keysMoveAsInTheView_data();
    void keysMoveAsInTheView();
    void scrollsAsTheView_data();
    void scrollsAsTheView();
    void changesAsTheView();
};

void TestListBox::sameAsTheView_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("longRow"); // -1: none
    QTest::addColumn<QSize>("size");

    // For one size the empty list gives one case and the six other counts three each, 19 in all,
    // so the three sizes make 57. The long row stands first or last because a view told that its
    // rows are uniform may measure one row for all.
    for (const QSize size : {QSize(120, 96), QSize(260, 91), QSize(90, 40)}) {
        const QByteArray at = QByteArray::number(size.width()) + "x" + QByteArray::number(size.height());
        for (const int count : {0, 1, 6, 7, 8, 50, 3000}) {
            QTest::addRow("%d rows, %s", count, at.constData()) << count << -1 << size;
            if (count > 0) {
                QTest::addRow("%d rows, the last long, %s", count, at.constData()) << count << count - 1 << size;
                QTest::addRow("%d rows, the first long, %s", count, at.constData()) << count << 0 << size;
            }
        }
    }
}

void TestListBox::sameAsTheView()
{
    QFETCH(int, count);
    QFETCH(int, longRow);
    QFETCH(QSize, size);
    Pair pair = makePair(items(count, longRow), size);
    compareViews(*pair.list, *pair.reference, "showing");
    // The middle row, such as 3 of 7 or 1500 of 3000. In the long lists it starts out of sight, so
    // any scrolling that selecting it causes is compared too.
    if (count > 2) {
        pair.list->setCurrentIndex(pair.list->model()->index(count / 2, 0));
        pair.reference->setCurrentIndex(pair.reference->model()->index(count / 2, 0));
        compareViews(*pair.list, *pair.reference, "selecting a row");
    }
}

void TestListBox::keysMoveAsInTheView_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");

    const QList<QPair<const char *, int>> keys = {
        {"Down", Qt::Key_Down},         {"Up", Qt::Key_Up},     {"PageDown", Qt::Key_PageDown},
        {"PageUp", Qt::Key_PageUp},     {"Home", Qt::Key_Home}, {"End", Qt::Key_End},
        {"Left", Qt::Key_Left},         {"Right", Qt::Key_Right}, {"Tab", Qt::Key_Tab},
    };
    // The heights of 14 and 30 leave little room for rows, which is where the page keys are
    // hardest to get right.
    for (const QSize size : {QSize(120, 96), QSize(120, 14), QSize(120, 30)}) {
        for (const int count : {1, 7, 40}) {
            // A start of -1 means no current row. For 7 rows the starts are -1, 0, 1, 3, 5 and 6;
            // for 40 they are -1, 0, 1, 20, 38 and 39, so both ends and their neighbours are
            // covered.
            for (const int start : {-1, 0, 1, count / 2, count - 2, count - 1}) {
                if (start >= count || (start == count - 2 && count < 3))
                    continue;
                for (const auto &[name, key] : keys)
                    QTest::addRow("%s from %d of %d, %dx%d", name, start, count, size.width(), size.height())
                        << count << size << start << key;
            }
        }
    }
}

void TestListBox::keysMoveAsInTheView()
{
    QFETCH(int, count);
    QFETCH(QSize, size);
    QFETCH(int, start);
    QFETCH(int, key);
    Pair pair = makePair(items(count, -1), size);
    // One view goes through the whole sequence and then the other, which works because their
    // current rows are independent. Down from row 5 of 7 reaches 6 on the first press and has
    // nowhere further to go on the next two.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(pair.list),
                                    static_cast<QAbstractItemView *>(pair.reference)}) {
        if (start >= 0)
            view->setCurrentIndex(view->model()->index(start, 0));
        // Three presses: each from where the last one left the row.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(view, Qt::Key(key));
    }
    compareViews(*pair.list, *pair.reference, "the keys");
}

void TestListBox::scrollsAsTheView_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("hint");

    // Rows 0, 3, 4 and 7 of the short list and 0, 3, 150 and 299 of the long one, with four hints
    // each: 32 cases.
    for (const int count : {8, 300}) {
        for (const int row : {0, 3, count / 2, count - 1}) {
            QTest::addRow("%d of %d, ensure visible", row, count) << count << row << int(QAbstractItemView::EnsureVisible);
            QTest::addRow("%d of %d, at the top", row, count) << count << row << int(QAbstractItemView::PositionAtTop);
            QTest::addRow("%d of %d, at the bottom", row, count) << count << row << int(QAbstractItemView::PositionAtBottom);
            QTest::addRow("%d of %d, at the centre", row, count) << count << row << int(QAbstractItemView::PositionAtCenter);
        }
    }
}

void TestListBox::scrollsAsTheView()
{
    QFETCH(int, count);
    QFETCH(int, row);
    QFETCH(int, hint);
    // The last row is the long one, so that the horizontal bar has somewhere to go in the last
    // step.
    Pair pair = makePair(items(count, count - 1), QSize(120, 96));
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(pair.list),
                                    static_cast<QAbstractItemView *>(pair.reference)})
        view->scrollTo(view->model()->index(row, 0), QAbstractItemView::ScrollHint(hint));
    compareViews(*pair.list, *pair.reference, "scrollTo");

    // Then the wheel, two notches down and one up, and the bars' own steps.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(pair.list),
                                    static_cast<QAbstractItemView *>(pair.reference)}) {
        // A delta of 120 is one notch, negative for down. The order matters at the end of the
        // list: there the downward notches are cut short, and the upward one still moves away from
        // the end.
        for (const int delta : {-120, -120, 120}) {
            const QPoint at = view->viewport()->rect().center();
            QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // Sent to the viewport, where a scroll area receives its wheel events.
            QCoreApplication::sendEvent(view->viewport(), &wheel);
        }
    }
    compareViews(*pair.list, *pair.reference, "the wheel");
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(pair.list),
                                    static_cast<QAbstractItemView *>(pair.reference)}) {
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        view->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
    compareViews(*pair.list, *pair.reference, "a page and a step");
}

// Rows added, removed and the list filled anew: laid out again the same.
void TestListBox::changesAsTheView()
{
    Pair pair = makePair(items(5, -1), QSize(120, 96));
    TListBox &list = *pair.list;
    QListView &ref = *pair.reference;
    // Added through the list's Items alone; the reference hears of it from the shared model. The 5
    // rows become 17.
    for (int i = 0; i < 12; ++i)
        list.Items->add(QStringLiteral("added %1").arg(i));
    compareViews(list, ref, "adding rows");
    list.scrollToBottom();
    ref.scrollToBottom();
    compareViews(list, ref, "scrolling to the bottom");
    // Added while both stand at the bottom, so the scroll range grows under a position that was
    // its maximum.
    list.Items->add(QStringLiteral("one more, a long one, as long as a message that needs the bar across"));
    compareViews(list, ref, "adding a long row");
    // Down from 18 rows to 3: the old scroll position no longer fits and has to come back into
    // range in both.
    list.Items->assign(items(3, -1));
    compareViews(list, ref, "filling it anew");
    list.Items->clear();
    compareViews(list, ref, "emptying it");
    list.setItemHeight(17);
    QAbstractItemDelegate *old = ref.itemDelegate();
    // The view does not own its delegate, so the old one is deleted by hand, and only once the new
    // one is in place: the view must not be left pointing at a deleted delegate.
    ref.setItemDelegate(new RowHeightDelegate(17, &ref));
    delete old;
    // Filled after both have the new height, so these rows are laid out at 17 pixels, with a long
    // last row to bring in the horizontal bar.
    list.Items->assign(items(30, 29));
    compareViews(list, ref, "a taller row");
}

POCITKO_TEST_MAIN(TestListBox)
#include "tst_listbox.moc"
