#pragma once

#include "toolkit/fonts.h"

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

// What every control adds to the Qt widget beneath it, set from the window
// designs (mainwindow/tform1.ui, dialogs/tformN.ui):
// - a hint that is shown as the tooltip only while the control's own
//   showHint switch is on (also while the control is disabled), and is the
//   control's description for screen readers once it has been shown;
// - a design font: face, pixel height, style and colour.
template <class Base>
class TControl : public Base
{
public:
    using Base::Base;

    QString hint() const { return m_hint; }
    void setHint(const QString &hint)
    {
        m_hint = hint;
        updateToolTip();
    }

    bool showHint() const { return m_showHint; }
    void setShowHint(bool on)
    {
        if (m_showHint == on)
            return;
        m_showHint = on;
        updateToolTip();
    }

    void setFontName(const QString &face)
    {
        m_face = face;
        applyFont();
    }
    void setFontHeight(int pixels)
    {
        m_height = pixels;
        applyFont();
    }
    void setFontBold(bool bold)
    {
        m_bold = bold;
        applyFont();
    }
    void setFontItalic(bool italic)
    {
        m_italic = italic;
        applyFont();
    }
    // True from a design font property noted in a fonts::Batch until the
    // batch gives the control its font.
    bool fontPending() const { return m_fontPending; }

    void setFontColor(const QColor &color)
    {
        QPalette p = this->palette();
        p.setColor(QPalette::WindowText, color);
        p.setColor(QPalette::Text, color);
        this->setPalette(p);
    }

protected:
    // A control whose text is fixed in the design (see fonts::Text) says so
    // in its constructor; a later change gives the control its font anew.
    void setFixedText(bool fixed)
    {
        const fonts::Text text = fixed ? fonts::Text::Fixed : fonts::Text::Any;
        if (text == m_text)
            return;
        m_text = text;
        applyFont();
    }
    bool fixedText() const { return m_text == fonts::Text::Fixed; }

private:
    void updateToolTip()
    {
        this->setToolTip(m_showHint ? m_hint : QString());
        // A screen reader reads the hint as the control's description, also
        // while the tooltip is off (a disabled save button still says what
        // it would do). A hint that is never shown (the main window's) is
        // no description.
        if (m_showHint && this->accessibleDescription() != m_hint)
            this->setAccessibleDescription(m_hint);
    }

    void applyFont()
    {
        if (m_face.isEmpty())
            return;
        if (fonts::Batch::open()) {
            if (!m_fontPending) {
                m_fontPending = true;
                fonts::Batch::later(this, [this] {
                    m_fontPending = false;
                    setDesignFont();
                });
            }
            return;
        }
        setDesignFont();
    }
    void setDesignFont() { this->setFont(fonts::designFont(m_face, m_height, m_bold, m_italic, m_text)); }

    QString m_hint;
    bool m_showHint = false;
    QString m_face;
    int m_height = 0;
    bool m_bold = false;
    bool m_italic = false;
    bool m_fontPending = false;
    fonts::Text m_text = fonts::Text::Any;
};
