#include "toolkit/tedit.h"

#include "base/codepage.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QValidator>

#include <algorithm>
#include <climits>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <new>

// Sees every change of the field's text before it is shown, and rewrites
// the part that the change inserted: into the code page, and cut to the room
// left under the limit. A validator is the one hook that typing, pasting,
// dropping and input methods all pass through.
class TEditValidator : public QValidator
{
public:
    explicit TEditValidator(TEdit *edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString &input, int &pos) const override
    {
        const QString &old = m_edit->m_previous;
        if (input == old)
            return Acceptable;

        // Find what the change replaced: old = head + removed + tail,
        // input = head + inserted + tail. The cursor stands right after
        // what was inserted, which settles where repeated letters make the
        // split ambiguous.
        const qsizetype oldLen = old.size();
        const qsizetype newLen = input.size();
        qsizetype tail = newLen - pos;
        if (tail < 0 || tail > oldLen || QStringView(input).right(tail) != QStringView(old).right(tail))
            tail = commonSuffix(old, input);
        qsizetype head = 0;
        const qsizetype headMax = std::min(oldLen - tail, newLen - tail);
        while (head < headMax && old[head] == input[head])
            ++head;

        const QStringView inserted = QStringView(input).mid(head, newLen - tail - head);
        QString kept = codepage::toFieldText(inserted);
        if (!m_edit->m_settingText) {
            const qsizetype removed = oldLen - tail - head;
            const qsizetype room = m_edit->roomLeft(oldLen, removed);
            // toFieldText leaves no surrogate pair, so no cut splits one.
            if (kept.size() > room)
                kept.truncate(room);
        }
        if (kept.size() == inserted.size() && kept == inserted)
            return Acceptable;

        input = input.left(head) + kept + input.right(tail);
        pos = int(head + kept.size());
        return Acceptable;
    }

private:
    static qsizetype commonSuffix(const QString &a, const QString &b)
    {
        qsizetype n = 0;
        const qsizetype max = std::min(a.size(), b.size());
        while (n < max && a[a.size() - 1 - n] == b[b.size() - 1 - n])
            ++n;
        return n;
    }

    TEdit *m_edit;
};

namespace {

constexpr QPalette::ColorGroup kColorGroups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

// The palette's own-setting bits of the two roles that draw a selection.
QPalette::ResolveMask selectionRoles()
{
    static const QPalette::ResolveMask roles = [] {
        QPalette p;
        p.setResolveMask(0);
        for (QPalette::ColorGroup group : kColorGroups) {
            p.setBrush(group, QPalette::Highlight, Qt::black);
            p.setBrush(group, QPalette::HighlightedText, Qt::black);
        }
        return p.resolveMask();
    }();
    return roles;
}

// The selection drawn as the rest of the text: invisible.
void hideSelectionIn(QPalette &p)
{
    for (QPalette::ColorGroup group : kColorGroups) {
        p.setBrush(group, QPalette::Highlight, p.brush(group, QPalette::Base));
        p.setBrush(group, QPalette::HighlightedText, p.brush(group, QPalette::Text));
    }
}

} // namespace

TEdit::TEdit(QWidget *parent) : TControl<QLineEdit>(parent)
{
    // The field's own limit would cut text that the program puts in; the
    // validator keeps the user's limit instead.
    QLineEdit::setMaxLength(INT_MAX);
    setValidator(new TEditValidator(this));
    // A user's change is seen before the text it replaced is forgotten;
    // the caret and the selection are signalled after the text, so m_place
    // still holds where they stood before it.
    connect(this, &QLineEdit::textEdited, this, [this] { noteUserChange(); });
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) { m_previous = text; });
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] { m_place = place(); });
    connect(this, &QLineEdit::selectionChanged, this, [this] { m_place = place(); });
    showSelection(false); // no focus yet
}

void TEdit::setText(const QString &text)
{
    if (text == QLineEdit::text())
        return;
    m_settingText = true;
    QLineEdit::setText(text);
    m_settingText = false;
    m_ownHistoryChanges = 0;
    forgetUndo();
}

void TEdit::setMaxLength(int length)
{
    m_maxLength = length;
}

void TEdit::selectAll()
{
    const int length = int(QLineEdit::text().size());
    if (length == 0)
        QLineEdit::selectAll();
    else
        setSelection(0, length);
}

void TEdit::paste()
{
    pasteFrom(QClipboard::Clipboard);
}

qsizetype TEdit::roomLeft(qsizetype length, qsizetype removed) const
{
    return std::max<qsizetype>(0, entryLimit() - (length - removed));
}

QString TEdit::pastedText(QStringView text, qsizetype removed) const
{
    const qsizetype room = roomLeft(QLineEdit::text().size(), removed);
    // A line break of two characters or a surrogate pair enters as one, so
    // twice the room and a little more always yields more than fits, and
    // the last character made of a piece cut in two falls beyond the room.
    QString kept = codepage::toFieldText(text.left(2 * room + 2));
    if (kept.size() > room)
        kept.truncate(room);
    return kept;
}

void TEdit::pasteFrom(QClipboard::Mode mode)
{
    QString kept;
    qsizetype read = 0;
    try {
        // The clipboard's owner is asked what it offers, once (an owner that
        // does not answer costs one wait), and then for its text, once.
        const QMimeData *data = QGuiApplication::clipboard()->mimeData(mode);
        if (!data || data->formats().isEmpty())
            return;
        const QString clip = data->text();
        if (clip.isEmpty())
            return;
        read = clip.size();
        kept = pastedText(clip, selectedText().size());
    } catch (const std::bad_alloc &) {
        // A text too large to be held: the paste changes nothing.
        return;
    }
    if (read > kLargeText)
        giveBackFreedMemory();
    if (kept.isEmpty() && !hasSelectedText())
        return;
    // One step of its own for undo, as a paste is: nothing typed before or
    // after it is undone together with it.
    {
        ChangeScope scope(this, false);
        insert(kept);
    }
    dropOwnHistory();
}

void TEdit::giveBackFreedMemory()
{
#ifdef __GLIBC__
    // The transfer of a large text leaves its freed pages with the
    // allocator, which keeps them once the first large block has raised its
    // thresholds; the program would go on holding many times what the field
    // does.
    ::malloc_trim(0);
#endif
}

TEdit::Place TEdit::place() const
{
    Place p;
    p.caret = cursorPosition();
    if (hasSelectedText()) {
        p.selectionStart = selectionStart();
        p.selectionLength = selectionLength();
    }
    return p;
}

void TEdit::restore(const Place &p)
{
    const int length = int(QLineEdit::text().size());
    if (p.selectionLength > 0 && p.selectionStart + p.selectionLength <= length) {
        if (p.caret == p.selectionStart)
            setSelection(p.selectionStart + p.selectionLength, -p.selectionLength);
        else
            setSelection(p.selectionStart, p.selectionLength);
    } else {
        setCursorPosition(std::min(p.caret, length));
    }
}

TEdit::ChangeScope::~ChangeScope()
{
    edit->m_scope = outer;
}

bool TEdit::isTypingKey(const QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cut))
        return false;
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        return true;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

void TEdit::noteUserChange()
{
    if (m_dropping)
        return;
    m_undone = false;
    const bool sameStep = m_scope && m_scope->changes > 0;
    const bool goesOn = m_scope && m_scope->typing && m_runOpen && m_place.selectionLength == 0
        && m_place.caret == m_runCaret;
    if (!sameStep && !goesOn) {
        // A new change: what it replaces is the one step undo keeps, and
        // QLineEdit's history of the changes before goes.
        m_undo.valid = true;
        m_undo.text = m_previous;
        m_undo.place = m_place;
        m_ownHistoryChanges = kOwnHistoryBound;
    }
    if (m_scope)
        ++m_scope->changes;
    m_runOpen = m_scope && m_scope->typing;
    m_runCaret = cursorPosition();
    if (++m_ownHistoryChanges >= kOwnHistoryBound && !m_scope && !m_dropQueued) {
        // A change from elsewhere (the context menu, an input method): the
        // history goes once the change is done.
        m_dropQueued = true;
        QMetaObject::invokeMethod(this, [this] { dropOwnHistory(); }, Qt::QueuedConnection);
    }
}

void TEdit::forgetUndo()
{
    m_undo = UndoStep();
    m_undone = false;
    m_runOpen = false;
}

void TEdit::dropOwnHistory()
{
    m_dropQueued = false;
    if (m_ownHistoryChanges < kOwnHistoryBound || m_composing)
        return;
    m_ownHistoryChanges = 0;
    // Setting the same text empties QLineEdit's history and moves the caret
    // to the end; nothing else changes, and no change is signalled.
    const Place p = place();
    m_dropping = true;
    m_settingText = true;
    QLineEdit::setText(QLineEdit::text());
    m_settingText = false;
    restore(p);
    m_dropping = false;
    m_place = place();
}

void TEdit::undo()
{
    if (!canUndo())
        return;
    const UndoStep step = m_undo;
    m_undo.text = QLineEdit::text();
    m_undo.place = place();
    m_runOpen = false;
    m_dropping = true;
    m_settingText = true;
    QLineEdit::setText(step.text);
    m_settingText = false;
    restore(step.place);
    m_dropping = false;
    m_place = place();
    m_ownHistoryChanges = 0;
    m_undone = !m_undone;
}

void TEdit::redo()
{
    if (canRedo())
        undo();
}

void TEdit::inputMethodEvent(QInputMethodEvent *event)
{
    {
        ChangeScope scope(this, false);
        QLineEdit::inputMethodEvent(event);
    }
    m_composing = !event->preeditString().isEmpty();
    dropOwnHistory();
}

void TEdit::keyPressEvent(QKeyEvent *event)
{
    // Only the keys that any desktop binds to paste are looked up.
    const int key = event->key();
    const bool pasteKey = key == Qt::Key_V || key == Qt::Key_Insert || key == Qt::Key_Paste || key == Qt::Key_F18;
    if (pasteKey && event->matches(QKeySequence::Paste) && !isReadOnly()) {
        // Ctrl+Shift+Insert pastes the X selection, as QLineEdit's own key
        // handling does; the other paste keys the clipboard.
        const bool selection = QGuiApplication::clipboard()->supportsSelection() && key == Qt::Key_Insert
            && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
        pasteFrom(selection ? QClipboard::Selection : QClipboard::Clipboard);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        // QLineEdit's own undo would go through its whole history.
        if (event->matches(QKeySequence::Undo))
            undo();
        else
            redo();
        event->accept();
        return;
    }
    {
        ChangeScope scope(this, isTypingKey(event));
        QLineEdit::keyPressEvent(event);
    }
    dropOwnHistory();
}

void TEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the X selection in place of the selection's
    // own replacement; QLineEdit would take the whole of it.
    if (event->button() == Qt::MiddleButton && !isReadOnly() && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        pasteFrom(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu's paste is the field's own, with its one read and its cut.
    // QLineEdit names its entries by their texts alone, in its own
    // translation context.
    // So are its undo and redo, with their one level.
    QMenu *menu = createStandardContextMenu();
    const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
    const QString undoText = QCoreApplication::translate("QLineEdit", "&Undo");
    const QString redoText = QCoreApplication::translate("QLineEdit", "&Redo");
    for (QAction *action : menu->actions()) {
        const QString text = action->text().section(u'\t', 0, 0);
        if (text == pasteText) {
            action->disconnect(this);
            connect(action, &QAction::triggered, this, &TEdit::paste);
        } else if (text == undoText) {
            action->disconnect(this);
            action->setEnabled(canUndo());
            connect(action, &QAction::triggered, this, &TEdit::undo);
        } else if (text == redoText) {
            action->disconnect(this);
            action->setEnabled(canRedo());
            connect(action, &QAction::triggered, this, &TEdit::redo);
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TEdit::dropEvent(QDropEvent *event)
{
    // Text dropped from another program enters cut to the room left, before
    // the field copies it. A drag within the field moves its own text.
    const QMimeData *data = event->mimeData();
    if (event->source() == this || isReadOnly() || !data || !data->hasText()) {
        {
            ChangeScope scope(this, false);
            QLineEdit::dropEvent(event);
        }
        dropOwnHistory();
        return;
    }
    QMimeData cut;
    try {
        const QString dropped = data->text();
        cut.setText(pastedText(dropped, 0));
        if (dropped.size() > kLargeText)
            giveBackFreedMemory();
    } catch (const std::bad_alloc &) {
        event->ignore();
        return;
    }
    QDropEvent kept(event->position(), event->possibleActions(), &cut, event->buttons(), event->modifiers());
    kept.setDropAction(event->dropAction());
    {
        ChangeScope scope(this, false);
        QLineEdit::dropEvent(&kept);
    }
    dropOwnHistory();
    event->setDropAction(kept.dropAction());
    event->setAccepted(kept.isAccepted());
}

void TEdit::focusInEvent(QFocusEvent *event)
{
    const bool first = !m_focusedBefore;
    m_focusedBefore = true;
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        // Back from a menu or the menu bar, the field is as it was.
        break;
    case Qt::ActiveWindowFocusReason:
        // A window shown for the first time gets the focus so, and so does
        // a window that becomes active again, which keeps the selection.
        if (first)
            selectAll();
        break;
    default:
        selectAll();
        break;
    }
    showSelection(true);
    QLineEdit::focusInEvent(event);
}

void TEdit::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() == Qt::PopupFocusReason) {
        // A menu over the field: the selection stays in sight.
        QLineEdit::focusOutEvent(event);
        return;
    }
    if (event->reason() == Qt::MenuBarFocusReason) {
        // The keyboard on the menu bar (F10, a lone Alt) leaves the field as
        // it is, its selection in sight, as a menu over it does.
        QFocusEvent kept(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QLineEdit::focusOutEvent(&kept);
        return;
    }
    // QLineEdit drops the selection unless the whole window lost the focus;
    // the platform's field keeps it, out of sight until the focus is back.
    QFocusEvent kept(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QLineEdit::focusOutEvent(event->reason() == Qt::ActiveWindowFocusReason ? event : &kept);
    showSelection(false);
}

void TEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    // New colours from the design or the desktop: the hidden selection
    // follows them.
    if (event->type() == QEvent::PaletteChange && m_selectionHidden && !m_settingPalette) {
        QPalette p = palette();
        hideSelectionIn(p);
        m_settingPalette = true;
        setPalette(p);
        m_settingPalette = false;
    }
}

void TEdit::showSelection(bool shown)
{
    if (shown != m_selectionHidden)
        return;
    QPalette p = palette();
    if (shown) {
        // The selection's own colours back: those set on the field itself
        // as they were, the others from the window again.
        for (QPalette::ColorGroup group : kColorGroups) {
            p.setBrush(group, QPalette::Highlight, m_highlightBefore.brush(group, QPalette::Highlight));
            p.setBrush(group, QPalette::HighlightedText, m_highlightBefore.brush(group, QPalette::HighlightedText));
        }
        p.setResolveMask((p.resolveMask() & ~selectionRoles()) | m_ownHighlight);
    } else {
        m_highlightBefore = p;
        m_ownHighlight = p.resolveMask() & selectionRoles();
        hideSelectionIn(p);
    }
    m_selectionHidden = !shown;
    m_settingPalette = true;
    setPalette(p);
    m_settingPalette = false;
}
