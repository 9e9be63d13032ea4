#pragma once

#include "../common/files.h"
#include "../common/modal.h"
#include "../common/typing.h"
#include "../mainwindow/mainwindowfixture.h"

#include <QAction>
#include <QMessageBox>

#include <functional>

namespace dialogtest {

// Replaces a field's text the way a user does: select all, then type.
inline void retype(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    type(field, text);
}

// Runs act inside the next modal window, which must be form, then the
// command that shows it.
inline void during(QWidget *form, std::function<void()> act, const std::function<void()> &command)
{
    whenModal([form, act](QWidget *modal) {
        QVERIFY2(modal == form, qPrintable(QStringLiteral("%1 opened instead").arg(modal->objectName())));
        act();
    });
    command();
}

// Runs act inside the window that the menu command opens.
inline void fromMenu(QAction *command, QWidget *form, std::function<void()> act)
{
    during(form, std::move(act), [command] { command->trigger(); });
}

// Each showing comes back where the last one was left, with the focus on
// the control that had it (the button the last showing was closed with),
// and closing gives the main window its focus back.
inline void keepsItsPlaceAndFocus(QAction *command, TForm *dialog, QPushButton *closeWith, QPoint movedTo)
{
    fromMenu(command, dialog, [closeWith] { QTest::mouseClick(closeWith, Qt::LeftButton); });
    dialog->move(movedTo);
    QWidget *focus = nullptr;
    QPoint pos;
    fromMenu(command, dialog, [&] {
        focus = QApplication::focusWidget();
        pos = dialog->pos();
        pressKey(dialog, Qt::Key_Escape);
    });
    QCOMPARE(focus, closeWith);
    QCOMPARE(pos, movedTo);
    QTRY_COMPARE(QApplication::activeWindow(), Form1);
    QCOMPARE(QApplication::focusWidget(), Form1->Edit1);
}

// Shows form modally with act run inside; the result of its ShowModal.
inline int showModal(TForm *form, std::function<void()> act)
{
    int result = -1;
    during(form, std::move(act), [form, &result] { result = form->ShowModal(); });
    return result;
}

// The keys both settings dialogs answer alike, as the columns focus (the
// control's name), key and result (the ShowModal result): Enter in the
// field presses "OK" (Button1), Escape presses "Storno" (Button2) wherever
// the focus is, and Enter on a button presses that one.
inline void enterEscapeRows()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter in the field") << "Edit1" << int(Qt::Key_Return) << int(mrOk);
    QTest::newRow("keypad Enter in the field") << "Edit1" << int(Qt::Key_Enter) << int(mrOk);
    QTest::newRow("Enter on Storno") << "Button2" << int(Qt::Key_Return) << int(mrCancel);
    QTest::newRow("Escape in the field") << "Edit1" << int(Qt::Key_Escape) << int(mrCancel);
    QTest::newRow("Escape on OK") << "Button1" << int(Qt::Key_Escape) << int(mrCancel);
}

} // namespace dialogtest
