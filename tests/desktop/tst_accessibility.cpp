// The program as a screen reader sees it, over AT-SPI: the test runs under a
// private D-Bus session (dbus-run-session), whose accessibility bus
// (at-spi2-core) starts on demand. It announces a screen reader the way one
// does (org.a11y.Status.ScreenReaderEnabled), starts the built program under
// its own Xvfb, and reads the program's tree from the accessibility bus: the
// names, roles, descriptions and texts of the controls, the picture pressed
// through its action, and the dialogs opened through the menu's.

#include "../common/xsession.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

using namespace xtest;

// An object on the accessibility bus: the connection that serves it and its
// path.
struct AtspiRef
{
    QString service;
    QDBusObjectPath path;
};
Q_DECLARE_METATYPE(AtspiRef)
Q_DECLARE_METATYPE(QList<AtspiRef>)

QDBusArgument &operator<<(QDBusArgument &arg, const AtspiRef &ref)
{
    arg.beginStructure();
    arg << ref.service << ref.path;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, AtspiRef &ref)
{
    arg.beginStructure();
    arg >> ref.service >> ref.path;
    arg.endStructure();
    return arg;
}

// One action: its name, description and key binding.
struct AtspiAction
{
    QString name;
    QString description;
    QString keyBinding;
};
Q_DECLARE_METATYPE(AtspiAction)
Q_DECLARE_METATYPE(QList<AtspiAction>)

QDBusArgument &operator<<(QDBusArgument &arg, const AtspiAction &a)
{
    arg.beginStructure();
    arg << a.name << a.description << a.keyBinding;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, AtspiAction &a)
{
    arg.beginStructure();
    arg >> a.name >> a.description >> a.keyBinding;
    arg.endStructure();
    return arg;
}

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
constexpr int kStateFocused = 12; // ATSPI_STATE_FOCUSED
constexpr int kStateShowing = 25; // ATSPI_STATE_SHOWING

// What the test reads of one object.
struct Node
{
    AtspiRef ref;
    QString role;
    QString name;
    QString description;
    bool showing = false;
    bool focused = false;
};

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void mainWindowControls_data();
    void mainWindowControls();
    void shadowListIsLeftOut();
    void lengthAndClockTexts();
    void pressingThePicture();
    void dialogControls_data();
    void dialogControls();
    void aboutDialogCloses();
    void menuBarFromTheKeyboard();
    void bridgeOnlyForAScreenReader();

private:
    QDBusMessage call(const AtspiRef &ref, const QString &interface, const QString &method,
                      const QVariantList &args = {}) const;
    QVariant property(const AtspiRef &ref, const QString &interface, const QString &name) const;
    Node node(const AtspiRef &ref) const;
    QList<AtspiRef> children(const AtspiRef &ref) const;
    QList<Node> descendants(const AtspiRef &ref, int depth = 6) const;
    QString text(const AtspiRef &ref) const;
    QStringList actions(const AtspiRef &ref) const;
    bool doAction(const AtspiRef &ref, const QString &action, bool wait = true) const;
    uint pidOf(const QString &service) const;
    AtspiRef applicationOf(qint64 pid) const;
    AtspiRef waitForApplication(qint64 pid) const;
    // The first showing descendant with that role and name, searched from
    // the program's application object; an empty service when none.
    Node find(const QString &role, const QString &name) const;
    Node waitFor(const QString &role, const QString &name) const;
    QString waitForText(const AtspiRef &ref, const QString &expected) const;
    bool setScreenReader(bool on) const;

    XSession m_x;
    QDBusConnection m_bus = QDBusConnection(QString());
    QTemporaryDir m_folder;
    QProcess *m_program = nullptr;
    AtspiRef m_app;
};

QDBusMessage TestAccessibility::call(const AtspiRef &ref, const QString &interface, const QString &method,
                                     const QVariantList &args) const
{
    QDBusMessage m = QDBusMessage::createMethodCall(ref.service, ref.path.path(), interface, method);
    m.setArguments(args);
    return m_bus.call(m, QDBus::Block, kWaitMs);
}

QVariant TestAccessibility::property(const AtspiRef &ref, const QString &interface, const QString &name) const
{
    const QDBusMessage reply = call(ref, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return reply.arguments().first().value<QDBusVariant>().variant();
}

Node TestAccessibility::node(const AtspiRef &ref) const
{
    Node n;
    n.ref = ref;
    n.name = property(ref, kAccessible, QStringLiteral("Name")).toString();
    n.description = property(ref, kAccessible, QStringLiteral("Description")).toString();
    const QDBusMessage role = call(ref, kAccessible, QStringLiteral("GetRoleName"));
    if (role.type() == QDBusMessage::ReplyMessage && !role.arguments().isEmpty())
        n.role = role.arguments().first().toString();
    const QDBusMessage state = call(ref, kAccessible, QStringLiteral("GetState"));
    if (state.type() == QDBusMessage::ReplyMessage && !state.arguments().isEmpty()) {
        QList<uint> bits;
        state.arguments().first().value<QDBusArgument>() >> bits;
        n.showing = !bits.isEmpty() && (bits.first() & (1u << kStateShowing));
        n.focused = !bits.isEmpty() && (bits.first() & (1u << kStateFocused));
    }
    return n;
}

QList<AtspiRef> TestAccessibility::children(const AtspiRef &ref) const
{
    QList<AtspiRef> list;
    const QDBusMessage reply = call(ref, kAccessible, QStringLiteral("GetChildren"));
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        reply.arguments().first().value<QDBusArgument>() >> list;
    return list;
}

QList<Node> TestAccessibility::descendants(const AtspiRef &ref, int depth) const
{
    QList<Node> all;
    if (depth == 0)
        return all;
    for (const AtspiRef &child : children(ref)) {
        const Node n = node(child);
        all.append(n);
        // A menu's items and a list's rows are not searched.
        if (n.role != QLatin1String("menu bar") && n.role != QLatin1String("list"))
            all += descendants(child, depth - 1);
    }
    return all;
}

QString TestAccessibility::text(const AtspiRef &ref) const
{
    const QDBusMessage reply = call(ref, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QStringLiteral("<no text>");
    return reply.arguments().first().toString();
}

QStringList TestAccessibility::actions(const AtspiRef &ref) const
{
    QStringList names;
    const QDBusMessage reply = call(ref, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetActions"));
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        QList<AtspiAction> list;
        reply.arguments().first().value<QDBusArgument>() >> list;
        for (const AtspiAction &a : std::as_const(list))
            names.append(a.name);
    }
    return names;
}

// Runs the named action. A menu command that shows a dialog answers only
// once the dialog has closed: such an action is sent without waiting.
bool TestAccessibility::doAction(const AtspiRef &ref, const QString &action, bool wait) const
{
    const qsizetype index = actions(ref).indexOf(action);
    if (index < 0)
        return false;
    QDBusMessage m = QDBusMessage::createMethodCall(ref.service, ref.path.path(),
                                                    QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"));
    m.setArguments({int(index)});
    if (!wait)
        return m_bus.send(m);
    const QDBusMessage reply = m_bus.call(m, QDBus::Block, kWaitMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() && reply.arguments().first().toBool();
}

uint TestAccessibility::pidOf(const QString &service) const
{
    const QDBusReply<uint> pid = m_bus.interface()->servicePid(service);
    return pid.isValid() ? pid.value() : 0;
}

// The program's application object, among those that the registry lists.
AtspiRef TestAccessibility::applicationOf(qint64 pid) const
{
    const AtspiRef root{QStringLiteral("org.a11y.atspi.Registry"),
                        QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
    for (const AtspiRef &app : children(root)) {
        if (pidOf(app.service) == pid)
            return app;
    }
    return AtspiRef();
}

AtspiRef TestAccessibility::waitForApplication(qint64 pid) const
{
    return pollFor([&] { return applicationOf(pid); }, [](const AtspiRef &app) { return !app.service.isEmpty(); });
}

Node TestAccessibility::find(const QString &role, const QString &name) const
{
    for (const Node &n : descendants(m_app)) {
        if (n.showing && n.role == role && n.name == name)
            return n;
    }
    return Node();
}

Node TestAccessibility::waitFor(const QString &role, const QString &name) const
{
    return pollFor([&] { return find(role, name); }, [](const Node &n) { return !n.ref.service.isEmpty(); });
}

QString TestAccessibility::waitForText(const AtspiRef &ref, const QString &expected) const
{
    return pollFor([&] { return text(ref); }, [&](const QString &shown) { return shown == expected; });
}

// A screen reader comes or goes. The desktop's general accessibility switch
// (IsEnabled, which the bus may keep on from an earlier screen reader) is
// set off, so that the screen reader is the only one asking.
bool TestAccessibility::setScreenReader(bool on) const
{
    auto set = [](const QString &name, bool value) {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Set"));
        m.setArguments({QStringLiteral("org.a11y.Status"), name, QVariant::fromValue(QDBusVariant(value))});
        return QDBusConnection::sessionBus().call(m, QDBus::Block, kWaitMs).type() == QDBusMessage::ReplyMessage;
    };
    return set(QStringLiteral("ScreenReaderEnabled"), on) && set(QStringLiteral("IsEnabled"), false);
}

void TestAccessibility::initTestCase()
{
    qDBusRegisterMetaType<AtspiRef>();
    qDBusRegisterMetaType<QList<AtspiRef>>();
    qDBusRegisterMetaType<AtspiAction>();
    qDBusRegisterMetaType<QList<AtspiAction>>();
    QVERIFY2(QFileInfo(QStringLiteral(POCITKO_BINARY)).isExecutable(), POCITKO_BINARY " is not built");
    QVERIFY2(m_folder.isValid(), "no temporary folder");
    QVERIFY2(QDBusConnection::sessionBus().isConnected(),
             "no D-Bus session: run the test under dbus-run-session (package dbus-daemon)");

    // The accessibility bus, started by the session on the first request.
    const QDBusMessage address = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, kWaitMs);
    QVERIFY2(address.type() == QDBusMessage::ReplyMessage && !address.arguments().isEmpty(),
             "no accessibility bus (package at-spi2-core)");
    m_bus = QDBusConnection::connectToBus(address.arguments().first().toString(), QStringLiteral("a11y"));
    QVERIFY2(m_bus.isConnected(), "cannot connect to the accessibility bus");

    // The registry starts on the first request for it. A program whose
    // bridge asks before the registry is up may wait out its own timeout and
    // never be listed: the registry is made to run first.
    const QDBusReply<void> registry = m_bus.interface()->startService(QStringLiteral("org.a11y.atspi.Registry"));
    QVERIFY2(m_bus.interface()->isServiceRegistered(QStringLiteral("org.a11y.atspi.Registry")),
             qPrintable(QStringLiteral("the accessibility registry did not start: ") + registry.error().message()));

    QString why;
    QVERIFY2(m_x.start(&why), qPrintable(why));

    // A screen reader comes; then the program starts, in a new folder.
    QVERIFY(setScreenReader(true));
    m_program = m_x.startProgram(QStringLiteral(POCITKO_BINARY), {}, m_folder.path(), m_x.environment());
    QVERIFY2(m_program, "the program did not start");
    QVERIFY2(m_x.waitForWindow(QStringLiteral("^Počítko 7\\.1w \\(SMS\\): 0$")), "no main window");
    m_app = waitForApplication(m_program->processId());
    QVERIFY2(!m_app.service.isEmpty(), "the program is not on the accessibility bus");
}

void TestAccessibility::cleanupTestCase()
{
    m_x.stop();
}

void TestAccessibility::mainWindowControls_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    QTest::newRow("field") << "text" << "Správa" << "Tak píš!";
    QTest::newRow("length") << "label" << "Dĺžka správy" << "";
    QTest::newRow("clock") << "label" << "Čas" << "Ale ten čas letí ...";
    QTest::newRow("list") << "list" << "Uložené správy" << "";
    QTest::newRow("picture") << "push button" << "Farebné tlačítko" << ":)";
    // Disabled while the field is empty, still described.
    QTest::newRow("save") << "push button" << "Ulož + Kopíruj" << "Uloží správu dole, aj do súboru a nakopíruje ju";
    QTest::newRow("clear") << "push button" << "Vymaž" << "Vymaže editovací riadok";
    QTest::newRow("paste") << "push button" << "Vlož" << "Vloží nakopírovaný text";
    QTest::newRow("copy") << "push button" << "Kopíruj" << "Nakopíruje označený text";
    QTest::newRow("delete") << "push button" << "Vymaž" << "Vymaže označenú správu.";
    QTest::newRow("delete all") << "push button" << "Všetky" << "Vymaže všetky správy.";
    QTest::newRow("exit") << "push button" << "Koniec" << "Pa paaaaa!";
    QTest::newRow("date") << "label" << "3.4.2003" << "";
}

void TestAccessibility::mainWindowControls()
{
    QFETCH(QString, role);
    QFETCH(QString, name);
    QFETCH(QString, description);

    const Node frame = find(QStringLiteral("frame"), QStringLiteral("Počítko 7.1w (SMS): 0"));
    QVERIFY2(!frame.ref.service.isEmpty(), "no main window on the bus");
    QStringList seen;
    bool found = false;
    for (const Node &n : descendants(frame.ref)) {
        seen.append(QStringLiteral("%1 \"%2\" (%3)").arg(n.role, n.name, n.description));
        if (n.role == role && n.name == name && n.description == description && n.showing)
            found = true;
    }
    QVERIFY2(found, qPrintable(QStringLiteral("not among: ") + seen.join(QStringLiteral("; "))));
}

// The hidden shadow list is no control of the window's: one list only, and
// nothing on the bus that is not shown.
void TestAccessibility::shadowListIsLeftOut()
{
    const Node frame = find(QStringLiteral("frame"), QStringLiteral("Počítko 7.1w (SMS): 0"));
    QVERIFY(!frame.ref.service.isEmpty());
    int lists = 0;
    QStringList hidden;
    const QList<Node> all = descendants(frame.ref);
    for (const Node &n : all) {
        if (n.role == QLatin1String("list"))
            ++lists;
        // The menus' popups are not shown until opened; every control is.
        if (!n.showing && n.role != QLatin1String("popup menu") && n.role != QLatin1String("menu item"))
            hidden.append(n.role + QStringLiteral(" \"") + n.name + u'"');
    }
    QCOMPARE(lists, 1);
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QStringLiteral(", "))));
}

void TestAccessibility::lengthAndClockTexts()
{
    const Node length = find(QStringLiteral("label"), QStringLiteral("Dĺžka správy"));
    QVERIFY(!length.ref.service.isEmpty());
    QCOMPARE(text(length.ref), QStringLiteral("0"));
    const Node clock = find(QStringLiteral("label"), QStringLiteral("Čas"));
    QVERIFY(!clock.ref.service.isEmpty());
    const QRegularExpression time(QStringLiteral("^\\d{1,2}:\\d{2}:\\d{2}$"));
    QVERIFY2(time.match(text(clock.ref)).hasMatch(), qPrintable(text(clock.ref)));
}

// The picture pressed through its action runs Image1Click: the button text
// ("Bixel :) " on a first run) goes in front of the message.
void TestAccessibility::pressingThePicture()
{
    const Node picture = find(QStringLiteral("push button"), QStringLiteral("Farebné tlačítko"));
    QVERIFY(!picture.ref.service.isEmpty());
    QCOMPARE(actions(picture.ref), QStringList{QStringLiteral("Press")});
    QVERIFY(doAction(picture.ref, QStringLiteral("Press")));

    const Node length = find(QStringLiteral("label"), QStringLiteral("Dĺžka správy"));
    QCOMPARE(waitForText(length.ref, QStringLiteral("9")), QStringLiteral("9"));
    const Node field = find(QStringLiteral("text"), QStringLiteral("Správa"));
    QCOMPARE(text(field.ref), QStringLiteral("Bixel :) "));
    QVERIFY(m_x.waitForWindow(QStringLiteral("^Počítko 7\\.1w \\(SMS\\): 9$")));

    // Again: the text goes in front once more.
    QVERIFY(doAction(picture.ref, QStringLiteral("Press")));
    QCOMPARE(waitForText(length.ref, QStringLiteral("18")), QStringLiteral("18"));
    QCOMPARE(text(field.ref), QStringLiteral("Bixel :) Bixel :) "));
}

void TestAccessibility::dialogControls_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("controls"); // role "name" (description)

    QTest::newRow("limit") << "Obmedzenie" << "Obmedzenie"
                           << QStringList{QStringLiteral("radio button \"160 znakov\" ()"),
                                          QStringLiteral("radio button \"bez obmedzenia\" ()"),
                                          QStringLiteral("radio button \"iné\" ()"),
                                          QStringLiteral("text \"Iný počet znakov\" ()"),
                                          QStringLiteral("push button \"OK\" ()"),
                                          QStringLiteral("push button \"Storno\" ()")};
    QTest::newRow("button text") << "Tlačítko" << "Tlačítko"
                                 << QStringList{QStringLiteral("text \"Text tlačítka\" (Text, ktorý má vypisovať "
                                                               "farebné tlačítko.)"),
                                                QStringLiteral("push button \"OK\" ()"),
                                                QStringLiteral("push button \"Storno\" ()")};
}

// Each settings dialog, opened from the menu through the menu item's
// action, names its controls; "Storno" pressed through its action closes it.
void TestAccessibility::dialogControls()
{
    QFETCH(QString, command);
    QFETCH(QString, caption);
    QFETCH(QStringList, controls);

    // The menu items are there while their menus are closed, not shown.
    AtspiRef item;
    for (const AtspiRef &child : children(m_app)) {
        for (const Node &n : descendants(child, 8)) {
            if (n.role == QLatin1String("menu bar")) {
                for (const AtspiRef &top : children(n.ref)) {
                    for (const AtspiRef &popup : children(top)) {
                        for (const AtspiRef &entry : children(popup)) {
                            if (node(entry).name == command)
                                item = entry;
                        }
                    }
                }
            }
        }
    }
    QVERIFY2(!item.service.isEmpty(), "no such menu item");
    QVERIFY(doAction(item, QStringLiteral("Press"), false));
    QVERIFY2(m_x.waitForWindow(u'^' + caption + u'$'), "the dialog did not open");

    const Node dialog = pollFor(
        [&] {
            Node shown;
            for (const AtspiRef &child : children(m_app)) {
                const Node n = node(child);
                if (n.name == caption && n.showing)
                    shown = n;
            }
            return shown;
        },
        [](const Node &n) { return !n.ref.service.isEmpty(); });
    QVERIFY2(!dialog.ref.service.isEmpty(), "the dialog is not on the bus");
    QStringList seen;
    AtspiRef storno;
    for (const Node &n : descendants(dialog.ref)) {
        if (!n.showing)
            continue;
        seen.append(QStringLiteral("%1 \"%2\" (%3)").arg(n.role, n.name, n.description));
        if (n.name == QLatin1String("Storno"))
            storno = n.ref;
    }
    for (const QString &control : std::as_const(controls))
        QVERIFY2(seen.contains(control), qPrintable(control + QStringLiteral(" not among: ") + seen.join(QStringLiteral("; "))));

    QVERIFY(doAction(storno, QStringLiteral("Press")));
    QVERIFY2(m_x.waitForWindows(u'^' + caption + u'$', 0).isEmpty(), "the dialog did not close");
}

// The about dialog's "O.K." panel is a button; pressed, it closes the dialog.
void TestAccessibility::aboutDialogCloses()
{
    AtspiRef item;
    for (const Node &n : descendants(m_app, 8)) {
        if (n.role == QLatin1String("menu bar")) {
            for (const AtspiRef &top : children(n.ref)) {
                for (const AtspiRef &popup : children(top)) {
                    for (const AtspiRef &entry : children(popup)) {
                        if (node(entry).name == QLatin1String("Programe"))
                            item = entry;
                    }
                }
            }
        }
    }
    QVERIFY2(!item.service.isEmpty(), "no menu item \"Programe\"");
    QVERIFY(doAction(item, QStringLiteral("Press"), false));
    const Node ok = waitFor(QStringLiteral("push button"), QStringLiteral("O.K."));
    QVERIFY2(!ok.ref.service.isEmpty(), "no button \"O.K.\" on the bus");
    QStringList seen;
    for (const Node &n : descendants(m_app, 8))
        seen.append(QStringLiteral("%1 \"%2\" (%3)").arg(n.role, n.name, n.description));
    QVERIFY2(!find(QStringLiteral("graphic"), QStringLiteral("Otáznik")).ref.service.isEmpty(), qPrintable(seen.join(QStringLiteral("; "))));
    QVERIFY(!find(QStringLiteral("label"), QStringLiteral("verzia 7.1w")).ref.service.isEmpty());
    QVERIFY(doAction(ok.ref, QStringLiteral("Press")));
    QVERIFY2(m_x.waitForWindows(QStringLiteral("^O programe\\.$"), 0).isEmpty(), "the dialog did not close");
}

// Without a screen reader Qt's bridge stays unloaded: a copy started while
// none is announced does not come on the bus, while a copy started after
// it has (it started later, so the first had the longer time).
// F10 puts the keyboard on the menu bar: a screen reader reads the bar as
// focused and its first menu, "Nastavenie", as the focused item. F10 again
// gives the keyboard back to the field.
void TestAccessibility::menuBarFromTheKeyboard()
{
    const Wid window = m_x.waitForWindow(QStringLiteral("^Počítko 7\\.1w \\(SMS\\)"));
    QVERIFY2(window && m_x.waitForFocus(window), "the main window does not have the focus");
    AtspiRef bar;
    for (const Node &n : descendants(m_app, 8)) {
        if (n.role == QLatin1String("menu bar") && n.showing)
            bar = n.ref;
    }
    QVERIFY2(!bar.service.isEmpty(), "no menu bar on the bus");
    const QList<AtspiRef> menus = children(bar);
    QVERIFY(!menus.isEmpty());
    QCOMPARE(node(menus.first()).name, QStringLiteral("Nastavenie"));
    QVERIFY(!node(bar).focused);
    QVERIFY(!node(menus.first()).focused);

    QVERIFY(m_x.keys({QStringLiteral("F10")}));
    QVERIFY2(pollFor([&] { return node(bar).focused; }, [](bool focused) { return focused; }),
             "the menu bar did not get the keyboard");
    QVERIFY(node(menus.first()).focused);
    for (qsizetype i = 1; i < menus.size(); ++i)
        QVERIFY(!node(menus.at(i)).focused);

    QVERIFY(m_x.keys({QStringLiteral("F10")}));
    QVERIFY2(!pollFor([&] { return node(bar).focused; }, [](bool focused) { return !focused; }),
             "the menu bar kept the keyboard");
    QVERIFY(waitFor(QStringLiteral("text"), QStringLiteral("Správa")).focused);
}

void TestAccessibility::bridgeOnlyForAScreenReader()
{
    QTemporaryDir other;
    QVERIFY(setScreenReader(false));
    QProcess *quiet = m_x.startProgram(QStringLiteral(POCITKO_BINARY), {}, other.path(), m_x.environment());
    QVERIFY(quiet);
    // Its main window shown and activated: the bridge, had it loaded, would
    // have come on the bus by now as fast as the next copy's.
    QVERIFY(QTest::qWaitFor([&] {
        return m_x.search(QStringLiteral("--pid"), QString::number(quiet->processId())).size() == 1
            && m_x.windowsNamed(QStringLiteral("^Počítko 7\\.1w \\(SMS\\): 0$")).size() == 1;
    }, kWaitMs));

    QVERIFY(setScreenReader(true));
    QTemporaryDir third;
    QProcess *heard = m_x.startProgram(QStringLiteral(POCITKO_BINARY), {}, third.path(), m_x.environment());
    QVERIFY(heard);
    QVERIFY2(!waitForApplication(heard->processId()).service.isEmpty(), "the copy started with a screen reader is not on the bus");
    QVERIFY2(applicationOf(quiet->processId()).service.isEmpty(), "the copy started without a screen reader is on the bus");
}

QTEST_GUILESS_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
