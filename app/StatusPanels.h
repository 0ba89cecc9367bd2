#pragma once
// The window's status bar: six text panels side by side, the last one taking the rest of the
// bar. The first five keep the proportions of their design widths and grow with the font, so
// that each shows its initial text and a four-digit count whole.
#include <QLabel>
#include <QStatusBar>
#include <array>

class QSizeGrip;

namespace kestrane {

// A panel that ends a text too long for it with an ellipsis.
class StatusPanel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // Pixels of the panel's width that its text cannot use (frame, margins, insets).
    int HorizontalPadding() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class StatusPanels : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int PanelCount = 6;
    // Widths the panels were designed with for a font whose digits are 5 pixels wide; the
    // last one is the least width of the panel that takes the rest.
    static constexpr std::array<int, PanelCount> Widths = {100, 100, 100, 86, 102, 50};
    static constexpr int Height = 19;

    explicit StatusPanels(QWidget *parent = nullptr);

    void SetPanelText(int index, const QString &text);
    QString PanelText(int index) const;
    QLabel *Panel(int index) const;

    // The widths of the first five panels for the bar's font: the design widths, all scaled by
    // one factor (at least 1) so that each panel holds its longest text.
    std::array<int, PanelCount - 1> FixedWidths() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Arrange();

    std::array<StatusPanel *, PanelCount> m_panels{};
    QSizeGrip *m_grip = nullptr;
};

} // namespace kestrane
