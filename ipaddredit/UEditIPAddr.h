#pragma once
// TIPEdit: a field for typing one IPv4 address in four octet boxes with dots between them.
//
// Layout (child widgets, all created by the constructor and named for lookups):
//   "Panel"  the sunken inner frame that fills the field and carries the parts below
//   "Octet0".."Octet3"  the octet boxes (QLineEdit, digits only, at most 3 characters)
//   "Dot0".."Dot2"      the dot labels; dot i stands between box i and box i + 1
//
// Keyboard: digits (also from the keypad) type, period or space in a non-empty box moves to the
// next box with its text selected, Left/Right at a box's edge move to the neighbour box, Backspace
// at the start of a box moves to the previous box and removes its last character, a third digit
// moves on to the next box. Every other key types nothing. Enter raises OnKeyPress.
// A box value above 255 is corrected to 255 and reported through OctetRangeError.
//
// Mouse: a click into a box focuses it with the caret where clicked; a click on a dot focuses
// the box left of it with the caret at the end; a click on the panel's frame above or below a
// box counts as a click into that box, one anywhere else on the panel focuses box 0.
// Only the focused box shows a caret. Each box is wide enough for "255" in the field's font.
//
// Focus: the field is box 0's focus proxy and takes the tab focus only. Setting the field's
// focus policy afterwards would pass that policy on to box 0 (QWidget does so for a proxy);
// leave it as the field sets it.
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QKeyEvent;

namespace kestrane {

namespace ipedit_detail {
class OctetBox;
class OctetStyle;
class Panel;
class DotLabel;
} // namespace ipedit_detail

class TIPEdit : public QWidget {
    Q_OBJECT

public:
    explicit TIPEdit(QWidget *parent = nullptr);
    ~TIPEdit() override;

    // The address in dotted form. Reading gives the empty text when all four boxes are empty;
    // otherwise each box is normalised in place first (an empty box becomes "0"; with
    // AcceptOctal off a box shows its decimal value without leading zeros) and the four box
    // texts are joined by ".". Throws GeneralError when a box holds text that is not a number.
    QString Text();
    // Writing the empty text empties the boxes. Any other text must be a valid dotted address
    // (ValidateIPAddress); otherwise AssertionError "Bad IP address string given to component"
    // is thrown and the boxes stay as they were. Box 0's text is selected; focus does not move.
    void SetText(const QString &text);

    // With AcceptOctal on, reading Text keeps the boxes' texts as typed (010 stays 010).
    bool AcceptOctal() const { return FAcceptOctal; }
    void SetAcceptOctal(bool accept) { FAcceptOctal = accept; }

    // The field's own enabled state. Disabling disables the four boxes and three dots and shows
    // them in the button colour; the field widget and its panel stay enabled, and clicks on the
    // panel or the dots then do nothing. Use these, not QWidget::setEnabled, for the field's state.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);

    // Focuses box 0 and selects all of its text (also when box 0 already has the focus).
    // QWidget::setFocus() on the field reaches box 0 as well: box 0 is the field's focus proxy.
    void SetFocus();

    // The inner parts, for the window's walks (help cursors) and for tests.
    QLineEdit *OctetEdit(int index) const;
    QLabel *DotLabel(int index) const;
    QWidget *Panel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The message for a box that held `previousText`, a value above 255.
    static QString OctetRangeMessage(const QString &previousText);

signals:
    // A box held a value above 255 and now shows "255", selected. The field shows no box of its
    // own: its owner tells the user `message` (the program: an error box, "Error", one OK
    // button), while the focus stays in the box.
    void OctetRangeError(const QString &message);

    // Enter in any octet box, whatever modifiers are held. `key` is the carriage return.
    // The key itself is not consumed by the field.
    void OnKeyPress(kestrane::TIPEdit *sender, QChar key);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class ipedit_detail::OctetBox;
    friend class ipedit_detail::Panel;
    friend class ipedit_detail::DotLabel;

    void CreateOctetEdit(int index);
    void CreateDotLabel(int index);

    // Event handlers of the inner parts.
    // A key went down in `box`: moves between the boxes, raises OnKeyPress for Enter. True when
    // the key may edit the box (a digit, Backspace or Delete, without Shift, Ctrl or Alt).
    bool OctetKeyDown(ipedit_detail::OctetBox *box, const QKeyEvent *event);
    void OctetChange(ipedit_detail::OctetBox *box);
    void OctetFocusIn(ipedit_detail::OctetBox *box, Qt::FocusReason reason);
    void PanelClick(QPoint pos);
    void DotLabelClick(int index);
    void PanelExit();
    void FocusChanged(QWidget *old, QWidget *now);

    // Sets a box's text from the program (which never moves on to the next box).
    void SetBoxText(int index, const QString &text);
    // Focuses a box from inside the field (no select-all on box 0).
    void FocusBox(int index);
    void LayoutParts();
    void ApplyColours();
    bool ContainsFocus() const;

    bool FEnabled = true;
    bool FAcceptOctal = false;
    ipedit_detail::OctetBox *FOctetEdits[4] = {};
    ipedit_detail::DotLabel *FDotLabels[3] = {};
    ipedit_detail::Panel *FPanel = nullptr;
    ipedit_detail::OctetStyle *m_octetStyle = nullptr;

    bool m_internalFocus = false; // a box is being focused by the field itself
};

} // namespace kestrane
