#pragma once

#include "toolkit/tcontrol.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPalette>

class QValidator;

// A one-line edit field.
//
// - maxLength() is the program's limit on what the user enters: a positive N
//   lets the user type or paste at most N characters, 0 or less means the
//   field's own maximum (kMaximumLength). Unlike QLineEdit's limit it never
//   cuts text: what the program puts in with setText() stays whole, and text
//   longer than a new limit stays too; the user can then only remove.
// - Text entering the field keeps to the code page: a character outside it
//   becomes "?", so does U+0000, and a line break becomes one blank.
// - setText() with the text the field holds already does nothing at all.
// - The whole text is selected when the focus comes from another control,
//   other than by a mouse click, and when the field first gets the focus
//   (its window shown with the focus in it). A window that becomes active
//   again leaves the selection as it was, and so does the way back from a
//   menu or the menu bar.
// - The selection stays while another control has the focus (so a paste
//   from a button replaces it), drawn only while the field has the focus.
// - A paste reads the clipboard once, by every way in (paste(), the paste
//   keys, the middle button, the context menu), and changes nothing when
//   it holds no text. A pasted or dropped text is cut to the room left
//   before anything else is made of it, so a paste costs what the field
//   can hold, however large the clipboard; a text too large to be held at
//   all is not pasted.
// - Undo keeps one level, as the platform's one-line field does: Ctrl+Z
//   undoes the last change, and Ctrl+Z again takes that undo back (so does
//   the redo key, only then). A run of typing or erasing keys at one place
//   is one change; a paste, a cut, a drop each are one of their own. The
//   program's setText() and clear() leave nothing to undo. Nothing else is
//   kept: QLineEdit's own history, which holds every character of every
//   change, is dropped as each new change begins.
class TEdit : public TControl<QLineEdit>
{
    Q_OBJECT
public:
    // The longest text a user can enter when no limit is set. QLineEdit lays
    // out its whole text again on every key: about 12 ms a key at 32,766
    // characters with the repaint and 60 ms at 200,000, so 65,535 keeps the
    // field responsive while leaving room far beyond any message.
    static constexpr int kMaximumLength = 65535;

    explicit TEdit(QWidget *parent = nullptr);

    void setText(const QString &text);
    // Empties the field; nothing is left to undo.
    void clear() { setText(QString()); }

    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length);

    // The number of characters a user may reach by typing or pasting.
    int entryLimit() const { return m_maxLength > 0 ? m_maxLength : kMaximumLength; }

    // The clipboard's text in place of the selection, at the caret; nothing
    // at all when the clipboard holds no text.
    void paste();

    // The whole text selected, the caret at its end. QLineEdit's own lays
    // the whole text out again for it; the selection alone needs nothing
    // of the kind, as it is drawn from where it starts and ends.
    void selectAll();

    // The one level of undo: the last change undone, or the undo taken
    // back. redo() only takes an undo back.
    bool canUndo() const { return m_undo.valid && !isReadOnly(); }
    bool canRedo() const { return canUndo() && m_undone; }
    void undo();
    void redo();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    friend class TEditValidator;

    void showSelection(bool shown);
    void pasteFrom(QClipboard::Mode mode);
    // How many characters may enter in place of `removed` of a text of
    // `length`, under the limit; never below none.
    qsizetype roomLeft(qsizetype length, qsizetype removed) const;
    // What of a pasted text enters in place of `removed` characters: as much
    // as the room left holds, in the field's own characters.
    QString pastedText(QStringView text, qsizetype removed) const;
    // Where the caret and the selection stand; the selection's anchor is
    // the end away from the caret.
    struct Place
    {
        int caret = 0;
        int selectionStart = -1;
        int selectionLength = 0;
    };
    Place place() const;
    void restore(const Place &place);
    // What undo brings back: the text and its place before the last change.
    struct UndoStep
    {
        bool valid = false;
        QString text;
        Place place;
    };
    // Changes made inside one event (a key, a paste, a drop) are one step;
    // typing and erasing keys go on the step they follow.
    struct ChangeScope
    {
        TEdit *edit;
        bool typing;
        ChangeScope *outer;
        int changes = 0;
        ChangeScope(TEdit *e, bool t) : edit(e), typing(t), outer(e->m_scope) { e->m_scope = this; }
        ~ChangeScope();
    };
    void noteUserChange();
    void forgetUndo();
    // QLineEdit's own undo history, dropped while no input method composes.
    void dropOwnHistory();
    static bool isTypingKey(const QKeyEvent *event);
    // How many changes QLineEdit's history may gather in one run of typing.
    static constexpr int kOwnHistoryBound = 256;
    // Memory freed after a large paste goes back to the system.
    static void giveBackFreedMemory();
    static constexpr qsizetype kLargeText = 1 << 20;

    QString m_previous; // the text before the change being validated
    Place m_place;      // the caret and the selection before the change being made
    UndoStep m_undo;
    bool m_undone = false;  // the last step was an undo
    bool m_runOpen = false; // typing at m_runCaret goes on the last change
    int m_runCaret = 0;
    ChangeScope *m_scope = nullptr;
    int m_ownHistoryChanges = 0; // changes QLineEdit's history may hold
    bool m_dropQueued = false;
    bool m_composing = false;
    bool m_dropping = false;
    int m_maxLength = 0;
    bool m_settingText = false;
    bool m_focusedBefore = false;
    bool m_selectionHidden = false;
    bool m_settingPalette = false;
    QPalette m_highlightBefore;               // the selection's colours while it was shown
    QPalette::ResolveMask m_ownHighlight = 0; // of those, the ones set on the field itself
};
