#pragma once
// The window's status bar: six text panels of fixed widths, the last one taking the rest.
#include <QLabel>
#include <QStatusBar>
#include <array>

namespace kestrane {

// A panel that ends a text too long for it with an ellipsis.
class StatusPanel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class StatusPanels : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int PanelCount = 6;
    static constexpr std::array<int, PanelCount> Widths = {100, 100, 100, 86, 102, 50};
    static constexpr int Height = 19;

    explicit StatusPanels(QWidget *parent = nullptr);

    void SetPanelText(int index, const QString &text);
    QString PanelText(int index) const;
    QLabel *Panel(int index) const;

private:
    std::array<QLabel *, PanelCount> m_panels{};
};

} // namespace kestrane
