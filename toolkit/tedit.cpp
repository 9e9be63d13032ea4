#include "toolkit/tedit.h"

#include "toolkit/codepage.h"

#include <QFocusEvent>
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

TEdit::TEdit(QWidget *parent) : TControl<QLineEdit>(parent)
{
    // The field's own limit would cut text that the program puts in; the
    // validator keeps the user's limit instead.
    QLineEdit::setMaxLength(INT_MAX);
    setValidator(new TEditValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) { m_previous = text; });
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

void TEdit::focusInEvent(QFocusEvent *event)
{
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break;
    default:
        selectAll();
        break;
    }
    QLineEdit::focusInEvent(event);
}
