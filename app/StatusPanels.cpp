#include "StatusPanels.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QSizeGrip>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace kestrane {

namespace {

const char *const InitialTexts[StatusPanels::PanelCount] = {
    "search list # : 0000", "checked # : 0000",  "selected # : 0000",
    "found # : 0000",       "not found #: 0000", "hostname: teal, ip: purple, not found: red",
};

// What the first five panels show once written: the text before a count.
const char *const CountTexts[StatusPanels::PanelCount - 1] = {
    "search list # : ", "checked # : ", "selected # : ", "found # : ", "not found # : ",
};

// Space left blank before and after a panel's text, inside its frame and margins.
constexpr int TextInsetLeft = 2;
constexpr int TextInsetRight = 1;

} // namespace

int StatusPanel::HorizontalPadding() const
{
    const QMargins margins = contentsMargins();
    return 2 * frameWidth() + margins.left() + margins.right() + TextInsetLeft + TextInsetRight;
}

void StatusPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event); // the sunken frame
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(TextInsetLeft, 0, -TextInsetRight, 0);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), shown,
                          foregroundRole());
}

StatusPanels::StatusPanels(QWidget *parent) : QStatusBar(parent)
{
    setFixedHeight(Height);
    // The panels are placed by Arrange, edge to edge over the whole bar; the bar's own layout
    // (which puts gaps between its items and a margin around them) holds nothing.
    setSizeGripEnabled(false);
    for (int i = 0; i < PanelCount; ++i) {
        auto *panel = new StatusPanel(QString::fromLatin1(InitialTexts[i]), this);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setContentsMargins(1, 0, 0, 0);
        panel->setTextFormat(Qt::PlainText);
        // Covers a status tip the bar may be asked to show underneath.
        panel->setAutoFillBackground(true);
        m_panels[size_t(i)] = panel;
    }
    m_grip = new QSizeGrip(this);
    m_grip->setObjectName(QStringLiteral("SizeGrip"));
    // The grip hides itself while the window is maximised; the last panel then takes its room.
    m_grip->installEventFilter(this);
    Arrange();
}

std::array<int, StatusPanels::PanelCount - 1> StatusPanels::FixedWidths() const
{
    const QFontMetricsF metrics(font());
    qreal widestDigit = 0;
    for (char c = '0'; c <= '9'; ++c)
        widestDigit = std::max(widestDigit, metrics.horizontalAdvance(QLatin1Char(c)));
    qreal scale = 1.0;
    for (int i = 0; i < PanelCount - 1; ++i) {
        const qreal text = std::max(metrics.horizontalAdvance(QString::fromLatin1(InitialTexts[i])),
                                    metrics.horizontalAdvance(QString::fromLatin1(CountTexts[i])) + 4 * widestDigit);
        const qreal needed = std::ceil(text) + m_panels[size_t(i)]->HorizontalPadding();
        scale = std::max(scale, needed / Widths[size_t(i)]);
    }
    std::array<int, PanelCount - 1> widths{};
    for (int i = 0; i < PanelCount - 1; ++i)
        widths[size_t(i)] = static_cast<int>(std::ceil(Widths[size_t(i)] * scale - 1e-9));
    return widths;
}

void StatusPanels::Arrange()
{
    const auto widths = FixedWidths();
    int x = 0;
    for (int i = 0; i < PanelCount - 1; ++i) {
        m_panels[size_t(i)]->setGeometry(x, 0, widths[size_t(i)], height());
        x += widths[size_t(i)];
    }
    const QSize grip = m_grip->sizeHint();
    m_grip->setGeometry(width() - grip.width(), height() - grip.height(), grip.width(), grip.height());
    const int right = m_grip->isVisibleTo(this) ? m_grip->x() : width();
    m_panels.back()->setGeometry(x, 0, std::max(Widths.back(), right - x), height());
}

void StatusPanels::resizeEvent(QResizeEvent *event)
{
    QStatusBar::resizeEvent(event);
    Arrange();
}

void StatusPanels::changeEvent(QEvent *event)
{
    QStatusBar::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        Arrange();
}

bool StatusPanels::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grip && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        Arrange();
    return QStatusBar::eventFilter(watched, event);
}

void StatusPanels::SetPanelText(int index, const QString &text)
{
    if (index >= 0 && index < PanelCount)
        m_panels[size_t(index)]->setText(text);
}

QString StatusPanels::PanelText(int index) const
{
    return index >= 0 && index < PanelCount ? m_panels[size_t(index)]->text() : QString();
}

QLabel *StatusPanels::Panel(int index) const
{
    return index >= 0 && index < PanelCount ? m_panels[size_t(index)] : nullptr;
}

} // namespace kestrane
