#include "toolkit/tedit.h"

#include "base/codepage.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QValidator>

#include <climits>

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
            const qsizetype room = std::max<qsizetype>(0, m_edit->entryLimit() - (oldLen - removed));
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
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) { m_previous = text; });
    showSelection(false); // no focus yet
}

void TEdit::setText(const QString &text)
{
    if (text == QLineEdit::text())
        return;
    m_settingText = true;
    QLineEdit::setText(text);
    m_settingText = false;
}

void TEdit::setMaxLength(int length)
{
    m_maxLength = length;
}

void TEdit::paste()
{
    // QLineEdit's paste deletes the selection even when there is nothing
    // to put in its place.
    if (QGuiApplication::clipboard()->text().isEmpty())
        return;
    QLineEdit::paste();
}

void TEdit::keyPressEvent(QKeyEvent *event)
{
    // Only the keys that any desktop binds to paste are looked up.
    const int key = event->key();
    const bool pasteKey = key == Qt::Key_V || key == Qt::Key_Insert || key == Qt::Key_Paste || key == Qt::Key_F18;
    if (pasteKey && event->matches(QKeySequence::Paste) && !isReadOnly()) {
        // Ctrl+Shift+Insert pastes the X selection, as QLineEdit's own key
        // handling does; the other paste keys the clipboard.
        QClipboard *clipboard = QGuiApplication::clipboard();
        const bool selection = clipboard->supportsSelection() && key == Qt::Key_Insert
            && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
        if (clipboard->text(selection ? QClipboard::Selection : QClipboard::Clipboard).isEmpty()) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TEdit::focusInEvent(QFocusEvent *event)
{
    const bool first = !m_focusedBefore;
    m_focusedBefore = true;
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::PopupFocusReason:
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
