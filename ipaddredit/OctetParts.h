#pragma once
// The inner parts of TIPEdit: the octet boxes, the panel that carries them, the dot labels and
// the style of the boxes. Private to the IP field: nothing outside ipaddredit includes this.
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QWidget>

class QKeyEvent;
class QMouseEvent;

namespace kestrane {

class TIPEdit;

namespace ipedit_detail {

// A QLineEdit reserves 2 pixels on each side beyond its text margins; the octet boxes are
// narrow, so they give that room back to the text.
constexpr int LineEditInnerMargin = 2;

// The style of the octet boxes. A line edit whose text is selected shows its caret when the
// style says so, focused or not; the field selects box 0 from the program (leaving the field,
// writing Text), so without this an unfocused box would show a steady caret beside the one
// of the control that has the focus. Here only the focused box shows one.
class OctetStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override;
};

// One octet box. Its key handling asks the field first (moves between the boxes, Enter); a key
// that may not edit the box still moves the caret and the selection and copies, but what it
// would type or change never reaches the box.
class OctetBox : public QLineEdit {
public:
    OctetBox(TIPEdit *owner, int index, QWidget *parent);
    int Index() const { return m_index; }
    void MarkEdited() { m_edited = true; }
    bool TakeEdited();

    // Hides the selection while the box has no focus, as native edit boxes do.
    void UpdateHighlight();

    // Whether `event` leaves a box's text as it is: caret moves, selecting, copying, Enter.
    static bool KeepsTheText(const QKeyEvent &event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    TIPEdit *m_owner;
    int m_index;
    bool m_edited = false;
};

// Reports a click: a left-button press and release both on the widget.
class ClickTracker {
public:
    void Press(QMouseEvent *event);
    bool Release(QWidget *widget, QMouseEvent *event);

private:
    bool m_pressed = false;
};

// The sunken frame that fills the field and carries the boxes and the dots.
class Panel : public QWidget {
public:
    Panel(TIPEdit *owner, QWidget *parent);
    int FrameWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void InitOption(class QStyleOptionFrame *option) const;

    TIPEdit *m_owner;
    ClickTracker m_click;
};

// The dot between box `index` and box `index` + 1.
class DotLabel : public QLabel {
public:
    DotLabel(TIPEdit *owner, int index, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TIPEdit *m_owner;
    int m_index;
    ClickTracker m_click;
};

} // namespace ipedit_detail
} // namespace kestrane
