#pragma once

// Cases that only root can run (files given to another user, a file system
// mounted for the test, the program run as another user) end their names in
// "AsRoot" and are a test entry of their own, so that a run by a normal user
// says what it left out instead of passing quietly:
//
//   tst_x               every case but those
//   tst_x -root-cases   those alone; run by a normal user, they report why
//                       they need root as skips, and the program ends with
//                       kRootCasesSkipped, which CTest counts as skipped
//                       (SKIP_RETURN_CODE)
//
// With any other argument (a case named, an option), the arguments go to
// Qt Test as they are.

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaMethod>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <unistd.h>

inline constexpr int kRootCasesSkipped = 77;

inline bool isRootCase(const QByteArray &name)
{
    return name.endsWith("AsRoot");
}

// The cases of the test object as Qt Test finds them (private slots without
// parameters, but the set-up functions and the data tables), those that
// need root or those that do not.
inline QStringList testCases(const QObject &tests, bool rootCases)
{
    static const QByteArrayList setUp = {"initTestCase", "initTestCase_data", "cleanupTestCase", "init",
                                         "init_data", "cleanup"};
    QStringList cases;
    const QMetaObject *meta = tests.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QByteArray name = method.name();
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private
            || method.parameterCount() != 0 || name.endsWith("_data") || setUp.contains(name))
            continue;
        if (isRootCase(name) == rootCases)
            cases.append(QString::fromLatin1(name));
    }
    return cases;
}

inline int execWithRootCases(QObject *tests, int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const bool rootCases = arguments.size() == 2 && arguments.at(1) == u"-root-cases";
    if (arguments.size() == 1 || rootCases) {
        const QStringList cases = testCases(*tests, rootCases);
        if (cases.isEmpty()) {
            // Qt Test would run every case when none is named.
            qWarning("no %s cases in %s", rootCases ? "root" : "ordinary", tests->metaObject()->className());
            return 1;
        }
        arguments = QStringList{arguments.first()} + cases;
    }
    const int result = QTest::qExec(tests, arguments);
    if (rootCases && result == 0 && ::geteuid() != 0)
        return kRootCasesSkipped;
    return result;
}

// QTEST_GUILESS_MAIN with the root cases apart.
#define POCITKO_GUILESS_MAIN_WITH_ROOT_CASES(TestObject)                                                   \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QCoreApplication app(argc, argv);                                                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return execWithRootCases(&tc, argc, argv);                                                 \
    }
