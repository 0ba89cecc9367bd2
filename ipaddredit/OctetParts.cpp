/*
 * Implements the inner widgets of TIPEdit. Each octet box hands every key to the field's
 * OctetKeyDown first, forwards it to the line edit only if that call or KeepsTheText allows, and
 * reports each focus gain back to the field. The panel paints a sunken line-edit frame that shows
 * focus while any widget inside it holds the focus. The panel and the dot labels turn a
 * left-button press and release into a click through a ClickTracker and pass it to PanelClick or
 * DotLabelClick.
 */
#include "OctetParts.h"

#include "UEditIPAddr.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFrame>

#include <algorithm>
#include <utility>

namespace kestrane::ipedit_detail {

// ---- OctetStyle -----------------------------------------------------------------------------

int OctetStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                          QStyleHintReturn *returnData) const
{
    // Answering 0 stops a box without focus from showing a caret beside its selection; every other
    // hint, and any focused widget, goes to the base style.
    if (hint == QStyle::SH_BlinkCursorWhenTextSelected && widget && !widget->hasFocus())
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// ---- OctetBox -------------------------------------------------------------------------------

OctetBox::OctetBox(TIPEdit *owner, int index, QWidget *parent) : QLineEdit(parent), m_owner(owner), m_index(index) {}

bool OctetBox::TakeEdited()
{
    // Reads and clears the flag in one step, so a single textEdited mark is consumed by the first
    // call that follows it.
    return std::exchange(m_edited, false);
}

void OctetBox::UpdateHighlight()
{
    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QPalette base = m_owner->palette();
        // With focus the box takes the field's highlight colours; without focus the highlight is
        // painted in the box's own Base and Text colours, so the selection stays but cannot be
        // seen.
        if (hasFocus()) {
            pal.setColor(group, QPalette::Highlight, base.color(group, QPalette::Highlight));
            pal.setColor(group, QPalette::HighlightedText, base.color(group, QPalette::HighlightedText));
        } else {
            pal.setColor(group, QPalette::Highlight, pal.color(group, QPalette::Base));
            pal.setColor(group, QPalette::HighlightedText, pal.color(group, QPalette::Text));
        }
    }
    setPalette(pal);
}

bool OctetBox::KeepsTheText(const QKeyEvent &event)
{
    static constexpr QKeySequence::StandardKey keeping[] = {
        QKeySequence::MoveToNextChar,     QKeySequence::MoveToPreviousChar, QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord, QKeySequence::MoveToStartOfLine,  QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToStartOfBlock, QKeySequence::MoveToEndOfBlock,   QKeySequence::SelectNextChar,
        QKeySequence::SelectPreviousChar, QKeySequence::SelectNextWord,     QKeySequence::SelectPreviousWord,
        QKeySequence::SelectStartOfLine,  QKeySequence::SelectEndOfLine,    QKeySequence::SelectStartOfBlock,
        QKeySequence::SelectEndOfBlock,   QKeySequence::SelectAll,          QKeySequence::Copy,
    };
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        return true;
    return std::any_of(std::begin(keeping), std::end(keeping),
                       [&event](QKeySequence::StandardKey key) { return event.matches(key); });
}

void OctetBox::keyPressEvent(QKeyEvent *event)
{
    // OctetKeyDown runs for every key, so box moves and the Enter signal happen even when the key
    // then goes no further; KeepsTheText is consulted only when the field refuses the key.
    if (m_owner->OctetKeyDown(this, event) || KeepsTheText(*event))
        QLineEdit::keyPressEvent(event);
    else
        event->ignore(); // what the key would type or change never reaches the box
}

void OctetBox::focusInEvent(QFocusEvent *event)
{
    // The base handler runs first so that hasFocus() is already true when UpdateHighlight reads
    // it.
    QLineEdit::focusInEvent(event);
    UpdateHighlight();
    m_owner->OctetFocusIn(this, event->reason());
}

void OctetBox::focusOutEvent(QFocusEvent *event)
{
    // As in focusInEvent, hasFocus() must already be false before the highlight is recomputed.
    QLineEdit::focusOutEvent(event);
    UpdateHighlight();
}

// ---- ClickTracker ---------------------------------------------------------------------------

void ClickTracker::Press(QMouseEvent *event)
{
    // A press of any other button clears the flag, so a right press followed by a left release is
    // not a click.
    m_pressed = event->button() == Qt::LeftButton;
}

bool ClickTracker::Release(QWidget *widget, QMouseEvent *event)
{
    // For example, a left press inside, a drag out and a release outside give false; the same
    // release back inside the rectangle gives true.
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && widget->rect().contains(event->position().toPoint());
    m_pressed = false;
    return click;
}

// ---- Panel ----------------------------------------------------------------------------------

Panel::Panel(TIPEdit *owner, QWidget *parent) : QWidget(parent), m_owner(owner) {}

int Panel::FrameWidth() const
{
    QStyleOptionFrame opt;
    InitOption(&opt);
    // Kept at 1 or more so the boxes are inset even when the style reports no frame.
    return std::max(1, style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, this));
}

void Panel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionFrame opt;
    InitOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
}

void Panel::mousePressEvent(QMouseEvent *event)
{
    m_click.Press(event);
    // Accepting the press keeps it from propagating to the field's parent.
    event->accept();
}

void Panel::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_click.Release(this, event))
        m_owner->PanelClick(event->position().toPoint());
    event->accept();
}

void Panel::InitOption(QStyleOptionFrame *opt) const
{
    opt->initFrom(this);
    opt->rect = rect();
    // Filled in after initFrom so the metric is asked with this panel's state and palette.
    opt->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, opt, this);
    opt->midLineWidth = 0;
    opt->state |= QStyle::State_Sunken;
    // Draw the frame as a focused line edit's while one of the boxes has the focus.
    if (m_owner->ContainsFocus())
        opt->state |= QStyle::State_HasFocus;
    else
        opt->state &= ~QStyle::State_HasFocus;
    opt->features = QStyleOptionFrame::None;
}

// ---- DotLabel -------------------------------------------------------------------------------

DotLabel::DotLabel(TIPEdit *owner, int index, QWidget *parent)
    : QLabel(QStringLiteral("."), parent), m_owner(owner), m_index(index)
{
}

void DotLabel::mousePressEvent(QMouseEvent *event)
{
    m_click.Press(event);
    event->accept();
}

void DotLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_click.Release(this, event))
        m_owner->DotLabelClick(m_index);
    event->accept();
}

} // namespace kestrane::ipedit_detail
