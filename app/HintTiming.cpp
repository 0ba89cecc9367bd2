/*
 * Sets how long the pointer must rest before a hint appears, through a proxy style, and how long
 * the hint stays, through an application-wide event filter that shows each hint itself;
 * InstallHintTiming puts both in place.
 */
#include "HintTiming.h"

#include <QApplication>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QToolTip>
#include <QWidget>

namespace kestrane {

namespace {

class HintStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return HintShowDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

bool HintTimer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        QString hint = widget->toolTip();
        if (!hint.isEmpty()) {
            // Hints are written with "\r\n" line breaks; the tooltip is given plain "\n".
            hint.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            const auto *help = static_cast<QHelpEvent *>(event);
            QToolTip::showText(help->globalPos(), hint, widget, QRect(), HintHideDelayMs);
            // Consuming the event keeps the default handling from showing the same hint again with
            // its own timeout; a control without a hint falls through to it.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void InstallHintTiming(QApplication &app)
{
    if (!dynamic_cast<HintStyle *>(QApplication::style()))
        QApplication::setStyle(new HintStyle(QApplication::style()->name()));
    // The filter is made as a direct child of the app, which is how a second call finds it and
    // adds no other.
    if (app.findChild<HintTimer *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new HintTimer(&app));
}

} // namespace kestrane
