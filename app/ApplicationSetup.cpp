#include "ApplicationSetup.h"

#include "HintTiming.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kestrane {

namespace {

constexpr const char *CancelButtonProperty = "kestraneCancelButton";

// Watches the key presses of the whole application for the Esc of a window with a cancel
// button.
class CancelKeyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The modifiers are Shift, Ctrl and Alt; the Meta (Super) key is none of them.
        const auto modifiers = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (key->key() != Qt::Key_Escape || modifiers != Qt::NoModifier)
            return false;
        QWidget *window = static_cast<QWidget *>(watched)->window();
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (button->property(CancelButtonProperty).toBool() && button->window() == window) {
                if (!button->isEnabled())
                    return false;
                button->click();
                return true;
            }
        }
        return false;
    }
};

} // namespace

void SetUpApplication(QApplication &app)
{
    InstallHintTiming(app);
    if (!app.findChild<CancelKeyFilter *>(QString(), Qt::FindDirectChildrenOnly))
        app.installEventFilter(new CancelKeyFilter(&app));
}

void MarkCancelButton(QAbstractButton *button)
{
    button->setProperty(CancelButtonProperty, true);
}

} // namespace kestrane

#include "ApplicationSetup.moc"
