#include "../common/testmain.h"

#include "toolkit/activation.h"
#include "toolkit/modalkeeper.h"
#include "toolkit/tbutton.h"
#include "toolkit/tedit.h"
#include "toolkit/tform.h"
#include "../common/modal.h"

#include <QExposeEvent>
#include <QMessageBox>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

// A window with a field and three buttons: "&Alfa" the default, "&Beta" the
// cancel button and "&Gama", disabled.
class KeyForm : public TForm
{
public:
    explicit KeyForm(TApplication * = nullptr)
    {
        setCentralWidget(new QWidget);
        edit = new TEdit(centralWidget());
        edit->setGeometry(0, 0, 100, 21);
        alfa = addButton(QStringLiteral("&Alfa"), 30);
        alfa->setDefaultButton(true);
        beta = addButton(QStringLiteral("&Beta"), 60);
        beta->setCancelButton(true);
        gama = addButton(QStringLiteral("&Gama"), 90);
        gama->setEnabled(false);
        setClientWidth(200);
        setClientHeight(120);
        setBorderIcons(QStringLiteral("biSystemMenu,biMinimize"));
    }

    TButton *addButton(const QString &text, int top)
    {
        auto *b = new TButton(centralWidget());
        b->setText(text);
        b->setGeometry(110, top, 80, 25);
        return b;
    }

    TEdit *edit;
    TButton *alfa, *beta, *gama;
};


// A form that looks, while it is being built, at the reference that
// CreateForm fills, and then may fail as a form whose files are missing does.
class Watching : public TForm
{
public:
    static Watching **reference;
    static bool throws;
    static bool referenceWasThis;
    static Watching *built;
    explicit Watching(TApplication *)
    {
        referenceWasThis = *reference == this;
        built = this;
        if (throws)
            throw Exception(QStringLiteral("Cannot open file Data/sms.txt"));
        setCentralWidget(new QWidget);
    }
};
Watching **Watching::reference = nullptr;
bool Watching::throws = false;
bool Watching::referenceWasThis = false;
Watching *Watching::built = nullptr;

// Calls back with every size a window is given.
class ResizeWatch : public QObject
{
public:
    explicit ResizeWatch(std::function<void(const QSize &)> seen) : m_seen(std::move(seen)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_seen(static_cast<QResizeEvent *>(event)->size());
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(const QSize &)> m_seen;
};

class Plain : public TForm
{
public:
    explicit Plain(TApplication *) { setCentralWidget(new QWidget); }
};

// The program's first window, with a minimise box, and a dialog without
// border icons to show modally over it.
struct ModalPair
{
    Plain *main = nullptr;
    Plain *dialog = nullptr;

    ModalPair()
    {
        Application->CreateForm(main);
        Application->CreateForm(dialog);
        main->setBorderIcons(QStringLiteral("biSystemMenu,biMinimize"));
        dialog->setBorderIcons(QString());
    }
    ~ModalPair()
    {
        delete dialog;
        delete main;
    }
    ModalPair(const ModalPair &) = delete;
    ModalPair &operator=(const ModalPair &) = delete;

    // The main window shown and active.
    bool showMain() const
    {
        main->show();
        main->activateWindow();
        return QTest::qWaitForWindowActive(main);
    }
};

} // namespace

class TestForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        form = new KeyForm;
        clicked.clear();
        for (TButton *b : {form->alfa, form->beta, form->gama})
            connect(b, &QPushButton::clicked, this, [this, b] { clicked << b->text(); });
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->edit->setFocus();
        QTRY_VERIFY(form->edit->hasFocus());
    }
    void cleanup() { delete form; }

    void keys_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("typed");

        const int none = Qt::NoModifier, alt = Qt::AltModifier;
        QTest::newRow("escape from the field") << "edit" << int(Qt::Key_Escape) << none << "&Beta" << "";
        QTest::newRow("escape from a button") << "alfa" << int(Qt::Key_Escape) << none << "&Beta" << "";
        QTest::newRow("enter in the field: default") << "edit" << int(Qt::Key_Return) << none << "&Alfa" << "";
        QTest::newRow("keypad enter") << "edit" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "&Alfa" << "";
        QTest::newRow("enter on a button: that one") << "beta" << int(Qt::Key_Return) << none << "&Beta" << "";
        QTest::newRow("shift+enter does nothing") << "edit" << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "" << "";
        QTest::newRow("alt+letter") << "edit" << int(Qt::Key_B) << alt << "&Beta" << "";
        QTest::newRow("alt+letter of a disabled button") << "edit" << int(Qt::Key_G) << alt << "" << "";
        QTest::newRow("alt+letter nobody has") << "edit" << int(Qt::Key_X) << alt << "" << "";
        QTest::newRow("bare letter on a button") << "alfa" << int(Qt::Key_B) << none << "&Beta" << "";
        QTest::newRow("bare letter in the field types") << "edit" << int(Qt::Key_B) << none << "" << "b";
        QTest::newRow("bare letter of a disabled button") << "alfa" << int(Qt::Key_G) << none << "" << "";
    }
    void keys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, pressed);
        QFETCH(QString, typed);

        QWidget *target = focus == u"edit" ? static_cast<QWidget *>(form->edit)
                          : focus == u"alfa" ? form->alfa
                                             : form->beta;
        target->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clicked.join(u','), pressed);
        QCOMPARE(form->edit->text(), typed);
    }

    void disabledDefaultTakesNoEnter()
    {
        form->alfa->setEnabled(false);
        QTest::keyClick(form->edit, Qt::Key_Return);
        QVERIFY(clicked.isEmpty());
        form->beta->setEnabled(false);
        QTest::keyClick(form->edit, Qt::Key_Escape);
        QVERIFY(clicked.isEmpty());
    }

    void focusedButtonLooksDefault()
    {
        QVERIFY(form->alfa->isDefault());
        form->beta->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(form->beta->hasFocus());
        QVERIFY(form->beta->isDefault());
        QVERIFY(!form->alfa->isDefault());
        form->edit->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(form->alfa->isDefault());
        QVERIFY(!form->beta->isDefault());
    }

    // A field that has the focus when its window is first shown selects its
    // whole text. Coming back to the window, from another one or from
    // being hidden, leaves the selection as it was.
    void firstShowingSelectsTheField()
    {
        KeyForm other;
        other.edit->setText(QStringLiteral("Bixel :) "));
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(other.edit->hasFocus());
        QCOMPARE(other.edit->selectedText(), QStringLiteral("Bixel :) "));

        other.edit->setSelection(1, 2);
        QWidget stranger;
        stranger.show();
        stranger.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stranger));
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(other.edit->hasFocus());
        QCOMPARE(other.edit->selectedText(), QStringLiteral("ix"));

        other.hide();
        other.show();
        TActivationKeeper::activate(&other);
        QTRY_VERIFY(other.edit->hasFocus());
        QCOMPARE(other.edit->selectedText(), QStringLiteral("ix"));
    }

    void fixedSizeWithoutMaximize()
    {
        QCOMPARE(form->centralWidget()->size(), QSize(200, 120));
        QCOMPARE(form->minimumSize(), form->maximumSize());
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
    }

    void centredAtFirstShowingOnly()
    {
        KeyForm other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        // The window's middle is the screen's, as far as a frame that is
        // known only once the window is up allows.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect frame = other.frameGeometry();
        const int slack = frame.width() - other.width();
        QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= slack + 1);
        QVERIFY(qAbs(frame.center().y() - screen.center().y()) <= frame.height() - other.height() + 1);
        other.hide();
        other.move(7, 9);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QCOMPARE(other.pos(), QPoint(7, 9));
    }

    void exceptionText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Cannot open file Data/sms.txt" << "Cannot open file Data/sms.txt.";
        QTest::newRow("full stop") << "Done." << "Done.";
        QTest::newRow("bang sorts before .") << "Oops!" << "Oops!";
        QTest::newRow("hyphen sorts before .") << "a-" << "a-";
        QTest::newRow("slash sorts after .") << "a/" << "a/.";
        QTest::newRow("digit") << "Error 1" << "Error 1.";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("accented letter") << QStringLiteral("Zmazať") << QStringLiteral("Zmazať.");
    }
    void exceptionText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(TApplication::exceptionText(message), shown);
    }

    void errorBoxCaptionIsTheTitleOfTheMoment()
    {
        Application->setTitle(QStringLiteral("7"));
        ErrorBox answer;
        answer.arm();
        Application->ShowException(Exception(QStringLiteral("Cannot create file Data/sms.txt")));
        QCOMPARE(answer.caption, QStringLiteral("7"));
        QCOMPARE(answer.text, QStringLiteral("Cannot create file Data/sms.txt."));
        QCOMPARE(answer.icon, QMessageBox::Critical);
        QCOMPARE(answer.buttons, 1);
        // The window under the box has its focus back.
        QTRY_VERIFY(form->edit->hasFocus());
    }

    void handlerErrorIsShownAndTheRestSkipped()
    {
        ErrorBox answer;
        answer.arm();
        bool after = false;
        TApplication::guard([&] {
            throw Exception(QStringLiteral("Stream write error"));
            after = true;
        });
        QVERIFY(!after);
        QCOMPARE(answer.text, QStringLiteral("Stream write error."));
    }

    void createFormNamesTheFormWhileItIsBuilt_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("built") << false;
        QTest::newRow("failing") << true;
    }
    // The reference names the form already inside its constructor (a form
    // built at start-up reaches the others through their references), and
    // is reset when the constructor fails.
    void createFormNamesTheFormWhileItIsBuilt()
    {
        QFETCH(bool, throws);
        Watching *reference = nullptr;
        Watching::reference = &reference;
        Watching::throws = throws;
        Watching::referenceWasThis = false;
        QString error;
        try {
            Application->CreateForm(reference);
        } catch (const Exception &e) {
            error = e.message();
        }
        QVERIFY(Watching::referenceWasThis);
        if (throws) {
            QCOMPARE(error, QStringLiteral("Cannot open file Data/sms.txt"));
            QVERIFY(reference == nullptr);
        } else {
            QCOMPARE(error, QString());
            QVERIFY(reference != nullptr);
            QCOMPARE(reference, Watching::built);
            delete reference;
        }
    }

    void activatedOnceUntilAnotherFormIsFocused()
    {
        Plain *a = nullptr;
        Application->CreateForm(a);
        QSignalSpy spy(a, &TForm::activated);
        a->show();
        a->activateWindow();
        QTRY_COMPARE(spy.count(), 1);
        // Leaving for a window of another program and coming back: the
        // program's record still names this window.
        QWidget stranger;
        stranger.show();
        stranger.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stranger));
        a->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(a));
        QCOMPARE(spy.count(), 1);
        delete a;
    }

    // Where the window manager gives the focus late or never, the main
    // window's first activation is its first showing on the screen; the
    // focus that follows is no second one.
    void firstActivationAtFirstExposure()
    {
        Plain *main = nullptr;
        Application->CreateForm(main);
        Application->setFocusedForm(nullptr); // as at start-up
        QSignalSpy spy(main, &TForm::activated);
        Application->showMainForm();
        QCOMPARE(spy.count(), 0);
        QExposeEvent expose{QRegion(main->rect())};
        QCoreApplication::sendEvent(main->windowHandle(), &expose);
        QCOMPARE(spy.count(), 1);
        QVERIFY(QTest::qWaitForWindowActive(main));
        QCOMPARE(spy.count(), 1);
        delete main;
    }

    void noMaximisedWindowWithoutMaximiseBox_data()
    {
        QTest::addColumn<QString>("icons");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("kept");

        const int max = Qt::WindowMaximized, full = Qt::WindowFullScreen, none = Qt::WindowNoState;
        QTest::newRow("main window, maximised") << "biSystemMenu,biMinimize" << max << none;
        QTest::newRow("main window, full screen") << "biSystemMenu,biMinimize" << full << none;
        QTest::newRow("dialog, maximised") << "" << max << none;
        QTest::newRow("with a maximise box") << "biSystemMenu,biMinimize,biMaximize" << max << max;
    }
    void noMaximisedWindowWithoutMaximiseBox()
    {
        QFETCH(QString, icons);
        QFETCH(int, state);
        QFETCH(int, kept);
        form->setBorderIcons(icons);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->setWindowState(Qt::WindowStates(state));
        QTRY_COMPARE(int(form->windowState()), kept);
        // And it stays so once everything queued has run.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(int(form->windowState()), kept);
    }

    // A window of a fixed size made larger from outside gets its size back
    // at once; against a window system that insists it asks once, not
    // again and again.
    void fixedSizeKeptAgainstOutsideResize_data()
    {
        QTest::addColumn<bool>("insists");
        QTest::newRow("once") << false;
        QTest::newRow("insisting") << true;
    }
    void fixedSizeKeptAgainstOutsideResize()
    {
        QFETCH(bool, insists);
        const QSize fixed = form->size();
        QWindow *window = form->windowHandle();
        QVERIFY(window);
        int asked = 0; // resizes to the fixed size, the form's requests
        ResizeWatch watch([&](const QSize &size) {
            if (size != fixed)
                return;
            ++asked;
            if (insists)
                window->resize(600, 400);
        });
        window->installEventFilter(&watch);
        window->resize(600, 400);
        // Everything queued on either side runs, many times over.
        for (int i = 0; i < 50; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        window->removeEventFilter(&watch);
        QCOMPARE(asked, 1);
        QCOMPARE(form->size(), insists ? QSize(600, 400) : fixed);
    }

    // Either window of a modal pair minimised on its own takes the other one
    // along. The main window restored brings the modal window back, active,
    // above it; the modal window restored by the window system itself (a
    // window list, or a late word on a state it has already left) brings
    // the main window back.
    void modalWindowMinimisedAlone_data()
    {
        QTest::addColumn<bool>("minimiseMain");
        QTest::addColumn<bool>("restoreMain");
        QTest::newRow("main window restored") << false << true;
        QTest::newRow("modal window restored") << false << false;
        QTest::newRow("main window minimised, main window restored") << true << true;
        QTest::newRow("main window minimised, modal window restored") << true << false;
    }
    void modalWindowMinimisedAlone()
    {
        QFETCH(bool, minimiseMain);
        QFETCH(bool, restoreMain);
        const ModalPair pair;
        Plain *main = pair.main;
        Plain *dialog = pair.dialog;
        QVERIFY(pair.showMain());
        bool checked = false;
        whenModal([&](QWidget *w) {
            // A failed check returns early: the loop still ends.
            const auto closing = qScopeGuard([&] { dialog->Close(); });
            (minimiseMain ? static_cast<QWidget *>(main) : w)->setWindowState(Qt::WindowMinimized);
            QTRY_VERIFY(main->windowState() & Qt::WindowMinimized);
            QTRY_VERIFY(w->windowState() & Qt::WindowMinimized);
            (restoreMain ? static_cast<QWidget *>(main) : w)->setWindowState(Qt::WindowNoState);
            QTRY_VERIFY(!(w->windowState() & Qt::WindowMinimized));
            QTRY_VERIFY(!(main->windowState() & Qt::WindowMinimized));
            QVERIFY(w->isVisible());
            QTRY_COMPARE(QApplication::activeWindow(), w);
            // And so it stays once the window system has said all it had
            // to say.
            QTest::qWait(50);
            QVERIFY(!(main->windowState() & Qt::WindowMinimized));
            QVERIFY(!(w->windowState() & Qt::WindowMinimized));
            checked = true;
        });
        QCOMPARE(dialog->ShowModal(), int(mrCancel));
        QVERIFY(checked);
        QVERIFY(!(main->windowState() & Qt::WindowMinimized));
    }

    // ShowModal tells its steps in order, the window hidden before the first
    // and after the last; the program's focused window is the dialog while
    // it is up, and the main window again once it has gone, before the main
    // window is activated again: no new activation of it.
    void showModalTellsItsSteps()
    {
        const ModalPair pair;
        Plain *main = pair.main;
        Plain *dialog = pair.dialog;
        QVERIFY(pair.showMain());
        QTRY_COMPARE(Application->focusedForm(), main);
        QStringList told;
        const auto note = [&](const QString &step) {
            told << step + (dialog->isVisible() ? u'+' : u'-');
        };
        connect(dialog, &TForm::modalShowing, dialog, [&] { note(QStringLiteral("showing")); });
        connect(dialog, &TForm::modalLoopStarted, dialog, [&] { note(QStringLiteral("started")); });
        connect(dialog, &TForm::modalLoopEnded, dialog, [&] { note(QStringLiteral("ended")); });
        TForm *focusedWhenHidden = nullptr;
        connect(dialog, &TForm::modalHidden, dialog, [&] {
            note(QStringLiteral("hidden"));
            focusedWhenHidden = Application->focusedForm();
        });
        QSignalSpy mainActivations(main, &TForm::activated);
        TForm *focusedWhileUp = nullptr;
        whenModal([&](QWidget *) {
            focusedWhileUp = Application->focusedForm();
            dialog->Close();
        });
        QCOMPARE(dialog->ShowModal(), int(mrCancel));
        QCOMPARE(told.join(u' '), QStringLiteral("showing- started+ ended+ hidden-"));
        QCOMPARE(focusedWhileUp, dialog);
        QCOMPARE(focusedWhenHidden, main);
        QVERIFY(QTest::qWaitForWindowActive(main));
        QCOMPARE(Application->focusedForm(), main);
        QCOMPARE(mainActivations.count(), 0);
    }

    // What Qt hears of a window's state may come after the window has left
    // that state again (a window manager that minimises and restores a
    // window in one go): the keeper goes by the state the window is in now,
    // and minimises or restores nothing on an old word.
    void modalWindowStateHeardLate()
    {
        const ModalPair pair;
        Plain *main = pair.main;
        Plain *dialog = pair.dialog;
        ModalKeeper *keeper = Application->modalKeeper();
        const auto restore = qScopeGuard([&] { keeper->setIconicState({}); });
        // The window system's state of the dialog now; the main window's is
        // whatever Qt says.
        bool dialogIconic = false;
        keeper->setIconicState([&](TForm *f) {
            return f == dialog ? std::optional<bool>(dialogIconic) : std::nullopt;
        });
        QVERIFY(pair.showMain());
        bool checked = false;
        whenModal([&](QWidget *w) {
            const auto closing = qScopeGuard([&] { dialog->Close(); });
            // Heard as minimised, already restored.
            w->setWindowState(Qt::WindowMinimized);
            QTest::qWait(200);
            QVERIFY(!(main->windowState() & Qt::WindowMinimized));
            // Qt hears the restore: still nothing to do.
            w->setWindowState(Qt::WindowNoState);
            QTest::qWait(100);
            QVERIFY(!(main->windowState() & Qt::WindowMinimized));
            // Minimised for good: the main window goes along, as ever.
            dialogIconic = true;
            w->setWindowState(Qt::WindowMinimized);
            QTRY_VERIFY(main->windowState() & Qt::WindowMinimized);
            checked = true;
        });
        QCOMPARE(dialog->ShowModal(), int(mrCancel));
        QVERIFY(checked);
    }

    // A modal window and its main window stay on one workspace: the one sent
    // to another workspace takes the other along, the main window activated
    // brings the modal window to its own (but not while the window manager
    // still owes the answer to a request), and a request the window manager
    // turns down is not made again.
    void modalWindowKeptOnWorkspace_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("requests");
        QTest::addColumn<QString>("after");

        // The window manager obeys a request at once, later, or never.
        // Requests: window>workspace; after: main/modal.
        QTest::newRow("modal window sent away") << "modal sent to 3" << "obeys" << "main>3" << "3/3";
        QTest::newRow("main window sent away") << "main sent to 0" << "obeys" << "modal>0" << "0/0";
        QTest::newRow("main window activated") << "modal put on 1, main activated" << "obeys" << "modal>2"
                                               << "2/2";
        QTest::newRow("main window focused before the answer")
            << "modal sent to 3, main activated" << "later" << "main>3" << "3/3";
        QTest::newRow("turned down, not asked again") << "modal sent to 3, and again" << "never" << "main>3"
                                                      << "2/3";
    }
    void modalWindowKeptOnWorkspace()
    {
        QFETCH(QString, event);
        QFETCH(QString, manager);
        QFETCH(QString, requests);
        QFETCH(QString, after);
        const ModalPair pair;
        Plain *main = pair.main;
        Plain *dialog = pair.dialog;
        ModalKeeper *keeper = Application->modalKeeper();
        const auto restore = qScopeGuard([&] { keeper->setWorkspaces({}); });
        // A window manager of our own: both windows on workspace 2.
        QHash<TForm *, quint32> at{{main, 2}, {dialog, 2}};
        QList<QPair<TForm *, quint32>> owed;
        QStringList asked;
        auto name = [&](TForm *f) { return f == main ? QStringLiteral("main") : QStringLiteral("modal"); };
        auto put = [&](TForm *f, quint32 to) {
            if (at.value(f) != to) {
                at[f] = to;
                keeper->formMoved(f);
            }
        };
        keeper->setWorkspaces({[&](TForm *f) { return std::optional<quint32>(at.value(f)); },
                               [&](TForm *f, quint32 to) {
                                   asked << name(f) + u'>' + QString::number(to);
                                   if (manager == u"obeys")
                                       put(f, to);
                                   else if (manager == u"later")
                                       owed.append({f, to});
                               }});
        QVERIFY(pair.showMain());

        // What the window system does, the way the windows would report it.
        auto sendAway = [&](TForm *f, quint32 to) {
            at[f] = to;
            keeper->formMoved(f);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        };
        QString seen;
        whenModal([&](QWidget *) {
            const auto closing = qScopeGuard([&] { dialog->Close(); });
            if (event == u"modal sent to 3") {
                sendAway(dialog, 3);
            } else if (event == u"main sent to 0") {
                sendAway(main, 0);
            } else if (event == u"modal put on 1, main activated") {
                at[dialog] = 1; // by the window manager, unannounced
                keeper->formChanged(main);
            } else if (event == u"modal sent to 3, and again") {
                sendAway(dialog, 3);
                sendAway(dialog, 3);
            } else if (event == u"modal sent to 3, main activated") {
                sendAway(dialog, 3);
                keeper->formChanged(main);
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
                for (const auto &[f, to] : std::as_const(owed))
                    put(f, to);
            }
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            seen = QString::number(at.value(main)) + u'/' + QString::number(at.value(dialog));
        });
        QCOMPARE(dialog->ShowModal(), int(mrCancel));
        QCOMPARE(asked.join(u' '), requests);
        QCOMPARE(seen, after);
    }

private:
    KeyForm *form = nullptr;
    QStringList clicked;
};

POCITKO_TEST_MAIN(TestForm)
#include "tst_form.moc"
