#include "Details.h"

#include <QPoint>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace kestrane {

QString HintOfLines(const QStringList &lines)
{
    QString hint = lines.join(QLatin1Char('\n'));
    for (qsizetype i = 0; i < hint.size(); ++i) {
        const char16_t c = hint.at(i).unicode();
        if (c == u'\n')
            continue;
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            hint[i] = QChar(QChar::ReplacementCharacter);
    }
    return hint;
}

void ShowPlainHint(const QPoint &globalPos, const QString &hint, QWidget *widget, const QRect &rect, int showMs)
{
    // The toolkit shows a hint that looks like markup as markup; a peer's comment such as
    // "<img src=...>" must show as the text it is.
    const QString shown = Qt::mightBeRichText(hint) ? Qt::convertFromPlainText(hint, Qt::WhiteSpacePre) : hint;
    QToolTip::showText(globalPos, shown, widget, rect, showMs);
}

} // namespace kestrane
