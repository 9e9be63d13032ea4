#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <functional>

namespace {

// A unit is a header and its source together ("toolkit/tform" for
// toolkit/tform.h and toolkit/tform.cpp): a reader takes in the two as one,
// so a header that includes nothing of another unit whose source includes
// it back still ties the two together.
using Graph = QHash<QString, QSet<QString>>;

QString unitOf(const QString &path)
{
    const int dot = path.lastIndexOf(u'.');
    return dot < 0 ? path : path.left(dot);
}

// Every unit of the layers' folders with the units its files include by
// their folder ("toolkit/tform.h"); an include of a file that is not in the
// source tree (a generated design, Qt's) is no tie.
Graph readIncludes(const QDir &root, const QStringList &layers)
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    Graph graph;
    for (const QString &layer : layers) {
        const QStringList files =
            QDir(root.filePath(layer)).entryList({QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files);
        for (const QString &name : files) {
            const QString path = layer + u'/' + name;
            const QString unit = unitOf(path);
            QSet<QString> &uses = graph[unit];
            QFile file(root.filePath(path));
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            while (!file.atEnd()) {
                const QRegularExpressionMatch m = include.match(QString::fromUtf8(file.readLine()));
                if (!m.hasMatch())
                    continue;
                const QString included = m.captured(1);
                if (QFile::exists(root.filePath(included)) && unitOf(included) != unit)
                    uses.insert(unitOf(included));
            }
        }
    }
    return graph;
}

// The first circle found, as the units along it with the first one again at
// the end; empty where there is none.
QStringList findCircle(const Graph &graph)
{
    enum State { Unseen, OnPath, Done };
    QHash<QString, State> state;
    QStringList path;
    std::function<QStringList(const QString &)> visit = [&](const QString &unit) -> QStringList {
        state[unit] = OnPath;
        path.append(unit);
        QStringList next(graph.value(unit).cbegin(), graph.value(unit).cend());
        next.sort();
        for (const QString &used : std::as_const(next)) {
            if (state.value(used, Unseen) == OnPath)
                return path.mid(path.indexOf(used)) << used;
            if (state.value(used, Unseen) == Unseen) {
                const QStringList circle = visit(used);
                if (!circle.isEmpty())
                    return circle;
            }
        }
        path.removeLast();
        state[unit] = Done;
        return {};
    };
    QStringList units = graph.keys();
    units.sort();
    for (const QString &unit : std::as_const(units)) {
        if (state.value(unit, Unseen) == Unseen) {
            const QStringList circle = visit(unit);
            if (!circle.isEmpty())
                return circle;
        }
    }
    return {};
}

} // namespace

class TestIncludes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The finder itself: a circle through a header of one unit and the
    // source of another is found, and a tree of uses is none.
    void circleFound_data()
    {
        QTest::addColumn<QStringList>("edges");
        QTest::addColumn<QString>("circle");
        QTest::newRow("none") << QStringList{"a>b", "a>c", "b>c"} << "";
        QTest::newRow("two") << QStringList{"a>b", "b>a"} << "a b a";
        QTest::newRow("three") << QStringList{"a>b", "b>c", "c>a", "c>d"} << "a b c a";
        QTest::newRow("below a start") << QStringList{"a>b", "b>c", "c>b"} << "b c b";
    }
    void circleFound()
    {
        QFETCH(QStringList, edges);
        QFETCH(QString, circle);
        Graph graph;
        for (const QString &edge : std::as_const(edges)) {
            const QStringList ends = edge.split(u'>');
            graph[ends[0]].insert(ends[1]);
            graph[ends[1]];
        }
        QCOMPARE(findCircle(graph).join(u' '), circle);
    }

    void layersIncludeInNoCircle()
    {
        const QDir root(QStringLiteral(POCITKO_SOURCE_DIR));
        const QStringList layers = QStringLiteral(POCITKO_LAYERS).split(u',', Qt::SkipEmptyParts);
        QVERIFY(layers.contains(QStringLiteral("toolkit")));
        const Graph graph = readIncludes(root, layers);
        // The reading itself: the main window's unit is read with its uses.
        QVERIFY(graph.value(QStringLiteral("mainwindow/tform1")).contains(QStringLiteral("toolkit/tform")));
        const QStringList circle = findCircle(graph);
        QVERIFY2(circle.isEmpty(), qPrintable(QStringLiteral("includes in a circle: ") + circle.join(u" -> ")));
    }
};

QTEST_GUILESS_MAIN(TestIncludes)
#include "tst_includes.moc"
