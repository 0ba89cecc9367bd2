#include "StatusPanels.h"

#include <QLayout>
#include <QPainter>
#include <QStyle>

namespace kestrane {

StatusPanels::StatusPanels(QWidget *parent) : QStatusBar(parent)
{
    static const char *const initial[PanelCount] = {
        "search list # : 0000", "checked # : 0000", "selected # : 0000",
        "found # : 0000",       "not found #: 0000", "hostname: teal, ip: purple, not found: red",
    };
    setFixedHeight(Height);
    setSizeGripEnabled(true);
    setContentsMargins(0, 0, 0, 0);
    if (layout())
        layout()->setContentsMargins(0, 0, 0, 0);
    setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
    for (int i = 0; i < PanelCount; ++i) {
        auto *panel = new StatusPanel(QString::fromLatin1(initial[i]), this);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setContentsMargins(1, 0, 0, 0);
        panel->setTextFormat(Qt::PlainText);
        if (i < PanelCount - 1) {
            panel->setFixedWidth(Widths[size_t(i)]);
            addWidget(panel);
        } else {
            panel->setMinimumWidth(Widths[size_t(i)]);
            addWidget(panel, 1);
        }
        m_panels[size_t(i)] = panel;
    }
}

void StatusPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);   // the sunken frame
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(2, 0, -1, 0);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), shown,
                          foregroundRole());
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
