#pragma once

#include "toolkit/tform.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Notes that a window was hidden.
class HideWatch : public QWidget
{
public:
    HideWatch(QWidget *window, std::shared_ptr<bool> hidden) : QWidget(window), m_hidden(std::move(hidden))
    {
        setAttribute(Qt::WA_DontShowOnScreen);
        hide();
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Hide)
            *m_hidden = true;
        return false;
    }

private:
    std::shared_ptr<bool> m_hidden;
};

// Answers the next modal window from inside its own loop: once it is the
// active modal window, act() runs on it. Queue it before the command that
// opens the window.
// Only a window that wanted() accepts is answered, when it is given.
inline void whenModal(std::function<void(QWidget *)> act, std::function<bool(QWidget *)> wanted = {})
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, wanted, tries] {
        if (++*tries > 1000) { // five seconds: nothing opened
            poll->stop();
            poll->deleteLater();
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || QApplication::activeWindow() != modal)
            return;
        if (wanted && !wanted(modal))
            return;
        poll->stop();
        poll->deleteLater();
        // A check that failed inside act() returns early: if this showing is
        // still up a moment later, close it, so that the test goes on to
        // report the failure.
        auto hidden = std::make_shared<bool>(false);
        auto *watch = new HideWatch(modal, hidden);
        act(modal);
        QTimer::singleShot(200, watch, [watch, hidden] {
            QWidget *w = watch->parentWidget();
            if (!*hidden && w->isVisible()) {
                if (auto *form = qobject_cast<TForm *>(w))
                    form->Close();
                else
                    w->close();
            }
            watch->deleteLater();
        });
    });
    poll->start();
}

// The key arrives at whatever has the focus in the modal window.
inline void pressKey(QWidget *modal, Qt::Key key)
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target ? target : modal, key);
}

// Notes what the next error box shows, and answers it.
struct ErrorBox
{
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool seen = false;

    void arm()
    {
        whenModal(
            [this](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                QVERIFY(box);
                seen = true;
                caption = box->windowTitle();
                text = box->text();
                icon = box->icon();
                buttons = int(box->buttons().size());
                box->accept();
            },
            [](QWidget *w) { return qobject_cast<QMessageBox *>(w) != nullptr; });
    }
};
