#include "UEditIPAddr.h"

#include "OctetParts.h"

#include "rules/KestraneError.h"
#include "rules/UIPAddrUtils.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace kestrane {

namespace {

// Sizes at 96 dpi, in logical pixels (high-dpi scaling multiplies them).
constexpr int FieldWidth = 100;
constexpr int FieldHeight = 21;
constexpr int BoxWidth = 21;
constexpr int DotWidth = 3;
constexpr qreal SmallestPointSize = 6.0;
// Room a box needs beside its three digits. A line edit reserves one pixel after the text for
// the caret and puts the odd pixel of a centred text on the left, so five pixels leave at
// least two blank ones on either side of "255".
constexpr int TextRoom = 5;

// The line the bad-text check of Text is known by in its message.
constexpr int BadTextLine = 185;

bool IsDecimalDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// Width of three of the widest digit in `font`, as a box must show "888".
qreal ThreeDigitsWidth(const QFont &font)
{
    const QFontMetricsF fm(font);
    qreal widest = 0;
    for (char c = '0'; c <= '9'; ++c)
        widest = std::max(widest, fm.horizontalAdvance(QLatin1Char(c)));
    return 3 * widest;
}

// The width a box wants for three digits in `font`.
int WantedBoxWidth(const QFont &font)
{
    return std::max(BoxWidth, static_cast<int>(std::ceil(ThreeDigitsWidth(font))) + TextRoom);
}

} // namespace

using ipedit_detail::OctetBox;

TIPEdit::TIPEdit(QWidget *parent) : QWidget(parent)
{
    FPanel = new ipedit_detail::Panel(this, this);
    FPanel->setObjectName(QStringLiteral("Panel"));
    FPanel->setCursor(Qt::IBeamCursor);
    m_octetStyle = new ipedit_detail::OctetStyle;
    m_octetStyle->setParent(this);
    for (int i = 0; i < 4; ++i)
        CreateOctetEdit(i);
    for (int i = 0; i < 3; ++i)
        CreateDotLabel(i);

    // Box 0 stands for the field: focusing the field focuses box 0, and only box 0 is in the
    // tab chain. The field itself takes no click focus, so a click on the panel does not
    // pass through box 0 on its way to the box that the click handler chooses. The policy is
    // set before the proxy: QWidget hands a policy set later on to the proxy, and box 0 would
    // then no longer take the focus from a click into it.
    setFocusPolicy(Qt::TabFocus);
    setFocusProxy(FOctetEdits[0]);

    resize(FieldWidth, FieldHeight);
    setMinimumWidth(FieldWidth);
    ApplyColours();
    LayoutParts();

    connect(qApp, &QApplication::focusChanged, this, &TIPEdit::FocusChanged);
    FEnabled = true;
}

TIPEdit::~TIPEdit()
{
    // The parts are destroyed after this body; the focus leaving them then must not reach
    // the half-destroyed field.
    disconnect(qApp, &QApplication::focusChanged, this, &TIPEdit::FocusChanged);
}

void TIPEdit::CreateOctetEdit(int index)
{
    auto *box = new OctetBox(this, index, FPanel);
    box->setObjectName(QStringLiteral("Octet%1").arg(index));
    box->setStyle(m_octetStyle);
    box->setFrame(false);
    box->setAlignment(Qt::AlignCenter);
    box->setMaxLength(3);
    box->setTextMargins(-ipedit_detail::LineEditInnerMargin, 0, -ipedit_detail::LineEditInnerMargin, 0);
    // Typing is filtered key by key (OctetKeyDown); this keeps pasted or dropped text to digits.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
    box->setFocusPolicy(index == 0 ? Qt::StrongFocus : Qt::ClickFocus);
    // textEdited (typing, pasting, dropping) comes just before the textChanged of the same edit.
    connect(box, &QLineEdit::textEdited, box, [box] { box->MarkEdited(); });
    connect(box, &QLineEdit::textChanged, this, [this, box] { OctetChange(box); });
    FOctetEdits[index] = box;
}

void TIPEdit::CreateDotLabel(int index)
{
    auto *dot = new ipedit_detail::DotLabel(this, index, FPanel);
    dot->setObjectName(QStringLiteral("Dot%1").arg(index));
    dot->setAlignment(Qt::AlignCenter);
    dot->setAutoFillBackground(true);
    dot->setBackgroundRole(QPalette::Base);
    FDotLabels[index] = dot;
}

QLineEdit *TIPEdit::OctetEdit(int index) const
{
    return (index >= 0 && index < 4) ? FOctetEdits[index] : nullptr;
}

QLabel *TIPEdit::DotLabel(int index) const
{
    return (index >= 0 && index < 3) ? FDotLabels[index] : nullptr;
}

QWidget *TIPEdit::Panel() const
{
    return FPanel;
}

// ---- Text -----------------------------------------------------------------------------------

QString TIPEdit::Text()
{
    const bool allEmpty = std::all_of(std::begin(FOctetEdits), std::end(FOctetEdits),
                                      [](const OctetBox *b) { return b->text().isEmpty(); });
    if (allEmpty)
        return {};

    QStringList octets;
    for (int i = 0; i < 4; ++i) {
        const QString text = FOctetEdits[i]->text();
        if (text.isEmpty()) {
            SetBoxText(i, QStringLiteral("0"));
        } else if (!FAcceptOctal) {
            if (!IsDecimalDigits(text))
                throw GeneralError(QStringLiteral("'%1' is not a valid integer value").arg(text));
            SetBoxText(i, QString::number(text.toInt()));
        }
        octets << FOctetEdits[i]->text();
    }
    return octets.join(QLatin1Char('.'));
}

void TIPEdit::SetText(const QString &text)
{
    if (text.isEmpty()) {
        for (int i = 0; i < 4; ++i)
            SetBoxText(i, QString());
        return;
    }
    try {
        ValidateIPAddress(text);
    } catch (...) {
        throw AssertionError(QStringLiteral("Bad IP address string given to component"), QStringLiteral("UEditIPAddr"),
                             BadTextLine);
    }
    for (int i = 0; i < 4; ++i)
        SetBoxText(i, QString::number(GetIPOctet(text, static_cast<uint8_t>(i + 1))));
    FOctetEdits[0]->selectAll();
}

void TIPEdit::SetBoxText(int index, const QString &text)
{
    OctetBox *box = FOctetEdits[index];
    if (box->text() != text)
        box->setText(text);
}

// ---- Enabled and focus ----------------------------------------------------------------------

void TIPEdit::SetEnabled(bool enabled)
{
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    // The colours follow the parts' own enabled state (see ApplyColours).
    for (OctetBox *box : FOctetEdits) {
        box->setEnabled(enabled);
        box->update();
    }
    for (QLabel *dot : FDotLabels) {
        dot->setEnabled(enabled);
        dot->update();
    }
}

void TIPEdit::SetFocus()
{
    OctetBox *box = FOctetEdits[0];
    if (!box->isEnabled())
        return;
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

void TIPEdit::FocusBox(int index)
{
    const bool was = m_internalFocus;
    m_internalFocus = true;
    FOctetEdits[index]->setFocus(Qt::OtherFocusReason);
    m_internalFocus = was;
}

bool TIPEdit::ContainsFocus() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && FPanel->isAncestorOf(focus);
}

void TIPEdit::OctetFocusIn(OctetBox *box, Qt::FocusReason reason)
{
    // The program focused the field: box 0 comes with all its text selected.
    if (box->Index() == 0 && reason == Qt::OtherFocusReason && !m_internalFocus)
        box->selectAll();
    FPanel->update();
}

void TIPEdit::FocusChanged(QWidget *old, QWidget *now)
{
    const bool wasInside = old && FPanel->isAncestorOf(old);
    const bool isInside = now && FPanel->isAncestorOf(now);
    if (wasInside != isInside)
        FPanel->update();
    // Leaving for another control of the same window; a message box or a deactivated window
    // does not count.
    if (wasInside && !isInside && now && now->window() == window())
        PanelExit();
}

void TIPEdit::PanelExit()
{
    FOctetEdits[0]->selectAll();
}

void TIPEdit::PanelClick(QPoint pos)
{
    if (!FEnabled)
        return;
    // On the frame above or below a box: that box, with the caret where the click was; above
    // or below a dot: as a click on the dot.
    for (OctetBox *box : FOctetEdits) {
        const QRect g = box->geometry();
        if (pos.x() >= g.left() && pos.x() <= g.right()) {
            FocusBox(box->Index());
            box->setCursorPosition(box->cursorPositionAt(QPoint(pos.x() - g.left(), box->height() / 2)));
            return;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const QRect g = FDotLabels[i]->geometry();
        if (pos.x() >= g.left() && pos.x() <= g.right()) {
            DotLabelClick(i);
            return;
        }
    }
    // Anywhere else (the panel's edges, the room right of the last box): box 0, so that an
    // address typed after the click starts with its first octet.
    FocusBox(0);
    FOctetEdits[0]->end(false);
}

void TIPEdit::DotLabelClick(int index)
{
    if (!FEnabled)
        return;
    FocusBox(index);
    FOctetEdits[index]->end(false);
}

// ---- Keys and changes -----------------------------------------------------------------------

bool TIPEdit::OctetKeyDown(OctetBox *box, const QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control)
        return false;

    const Qt::KeyboardModifiers mods = event->modifiers();
    // Keypad digits arrive as digit keys; the keypad decimal key acts as the period, also on
    // layouts where it gives a comma.
    const bool isDigit = key >= Qt::Key_0 && key <= Qt::Key_9;
    const bool isPeriod = key == Qt::Key_Period || (key == Qt::Key_Comma && (mods & Qt::KeypadModifier));

    const int i = box->Index();
    const QString text = box->text();
    const int selStart = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();

    if (key == Qt::Key_Right && i < 3 && selStart == text.length()) {
        FocusBox(i + 1);
        FOctetEdits[i + 1]->setCursorPosition(0);
    } else if (key == Qt::Key_Left && i > 0 && selStart == 0) {
        FocusBox(i - 1);
        FOctetEdits[i - 1]->end(false);
    } else if (key == Qt::Key_Backspace && i > 0 && selStart == 0 && !box->hasSelectedText()) {
        // With text selected, Backspace only deletes the selection in this box.
        OctetBox *prev = FOctetEdits[i - 1];
        FocusBox(i - 1);
        prev->end(false);
        if (!prev->text().isEmpty())
            prev->backspace();
        prev->end(false);
    } else if ((isPeriod || key == Qt::Key_Space) && !text.isEmpty() && i < 3) {
        FocusBox(i + 1);
        FOctetEdits[i + 1]->selectAll();
    }

    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        emit OnKeyPress(this, QLatin1Char('\r'));

    // Only plain digits, Backspace and Delete may edit the box. The modifiers are Shift, Ctrl
    // and Alt; the Meta (Super) key is none of them.
    const bool modifierHeld = mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool editKey = isDigit || key == Qt::Key_Backspace || key == Qt::Key_Delete;
    return editKey && !modifierHeld;
}

void TIPEdit::OctetChange(OctetBox *box)
{
    const bool edited = box->TakeEdited();
    const QString text = box->text();
    const int i = box->Index();
    if (IsDecimalDigits(text) && text.toInt() > 255) {
        SetBoxText(i, QStringLiteral("255"));
        box->selectAll();
        emit OctetRangeError(OctetRangeMessage(text));
        return;
    }
    // Only an edit moves on to the next box; a text set by the program never does.
    if (!edited)
        return;
    const int selStart = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
    if (i < 3 && text.length() == 3 && selStart == 3) {
        FocusBox(i + 1);
        FOctetEdits[i + 1]->setCursorPosition(0);
    }
}

QString TIPEdit::OctetRangeMessage(const QString &previousText)
{
    return previousText
        + QStringLiteral(" is not a valid entry. Please specify a value between 0 and 255 "
                         "for this field.");
}

// ---- Look -----------------------------------------------------------------------------------

void TIPEdit::ApplyColours()
{
    // Boxes and dots: the text-box colour while enabled, the button colour while disabled.
    // The panel keeps the text-box colour in both states.
    const QPalette own = palette();
    const QColor window = own.color(QPalette::Active, QPalette::Base);
    const QColor buttonFace = own.color(QPalette::Active, QPalette::Button);

    QPalette panelPal = FPanel->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        panelPal.setColor(group, QPalette::Base, window);
    FPanel->setPalette(panelPal);

    auto partPalette = [&](QPalette pal) {
        pal.setColor(QPalette::Active, QPalette::Base, window);
        pal.setColor(QPalette::Inactive, QPalette::Base, window);
        pal.setColor(QPalette::Disabled, QPalette::Base, buttonFace);
        return pal;
    };
    for (OctetBox *box : FOctetEdits) {
        box->setPalette(partPalette(box->palette()));
        box->UpdateHighlight();
    }
    for (QLabel *dot : FDotLabels)
        dot->setPalette(partPalette(dot->palette()));
}

void TIPEdit::LayoutParts()
{
    FPanel->setGeometry(rect());
    const int fw = FPanel->FrameWidth();
    const int innerWidth = std::max(0, width() - 2 * fw);
    const int innerHeight = std::max(0, height() - 2 * fw);

    // Boxes are 21 pixels wide, or wider when the field's font needs it and the field has the
    // room; any width left over stays empty at the right, as in a text box.
    const int boxWidth = std::max(0, std::min(WantedBoxWidth(font()), (innerWidth - 3 * DotWidth) / 4));

    // The boxes show the field's font, made smaller where three digits would not fit.
    QFont boxFont = font();
    while (ThreeDigitsWidth(boxFont) + TextRoom > boxWidth && boxFont.pointSizeF() - 0.5 >= SmallestPointSize) {
        boxFont.setPointSizeF(boxFont.pointSizeF() - 0.5);
    }
    if (boxFont.pointSizeF() <= 0) // a font given in pixels
        boxFont = font();

    int x = fw;
    for (int i = 0; i < 4; ++i) {
        FOctetEdits[i]->setFont(boxFont);
        FOctetEdits[i]->setGeometry(x, fw, boxWidth, innerHeight);
        x += boxWidth;
        if (i < 3) {
            FDotLabels[i]->setFont(boxFont);
            FDotLabels[i]->setGeometry(x, fw, DotWidth, innerHeight);
            x += DotWidth;
        }
    }
}

QSize TIPEdit::sizeHint() const
{
    const int fw = FPanel->FrameWidth();
    const int w = std::max(FieldWidth, 2 * fw + 4 * WantedBoxWidth(font()) + 3 * DotWidth);
    const int h = std::max(FieldHeight, fontMetrics().height() + 2 * fw + 2);
    return {w, h};
}

QSize TIPEdit::minimumSizeHint() const
{
    return {FieldWidth, FieldHeight};
}

void TIPEdit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutParts();
}

void TIPEdit::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        LayoutParts();
        updateGeometry();
        break;
    case QEvent::PaletteChange:
        ApplyColours();
        break;
    default:
        break;
    }
}

} // namespace kestrane
