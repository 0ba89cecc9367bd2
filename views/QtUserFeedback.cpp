/*
 * Gives UserFeedback its real behaviour with Qt: application beeps, modal message boxes and the
 * application's override cursor. Most boxes go through ShowBox, which builds a modal QMessageBox
 * with a given icon, title, buttons and default button and blocks until it closes. ConfirmOpenMany
 * builds its own box because it has to tell a press of No apart from simply closing the box.
 * SetBusyCursor keeps a count of the wait cursors it has pushed, so it never restores more cursors
 * than it set.
 */
#include "QtUserFeedback.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace kestrane {

namespace {

// Runs the box modally and returns exec()'s result, which is the StandardButton code of the button
// that closed it. ConfirmBox compares that code against Yes.
int ShowBox(QWidget *owner, QMessageBox::Icon icon, const QString &title, const QString &text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, owner);
    box.setDefaultButton(defaultButton);
    box.setObjectName(QStringLiteral("MessageBox"));
    return box.exec();
}

} // namespace

void QtUserFeedback::WarningBeep()
{
    QApplication::beep();
}

void QtUserFeedback::ErrorBeep()
{
    QApplication::beep();
}

void QtUserFeedback::ErrorBox(const QString &text)
{
    // ErrorBox takes no owner, so it parents the box to whatever window is active at the moment.
    // When no window is active, that is null and the box has no parent.
    ShowBox(QApplication::activeWindow(), QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok,
            QMessageBox::Ok);
}

void QtUserFeedback::SetBusyCursor(bool busy)
{
    // Each call with true pushes one wait cursor onto Qt's override stack and counts it. A call
    // with false pops one only while the count is above zero, so an unmatched false does nothing.
    // For example, true, true, false still leaves one wait cursor showing.
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_busyDepth;
    } else if (m_busyDepth > 0) {
        QApplication::restoreOverrideCursor();
        --m_busyDepth;
    }
}

bool QtUserFeedback::ConfirmBox(QWidget *owner, const QString &caption, const QString &text)
{
    // No is the default button. Any result other than Yes, including closing the box, reads as
    // false.
    return ShowBox(owner, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void QtUserFeedback::InformationBox(QWidget *owner, const QString &text)
{
    ShowBox(owner, QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtUserFeedback::StopBox(QWidget *owner, const QString &title, const QString &text)
{
    ShowBox(owner, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtUserFeedback::ConfirmOpenMany(QWidget *owner, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    box.setObjectName(QStringLiteral("MessageBox"));
    // Only a press of No (or Esc, which presses it) stops; closing the box goes on.
    bool noPressed = false;
    // noPressed is overwritten on every click, so the last button pressed decides. The lambda
    // holds a reference to the local flag, which stays valid because the box lives only inside
    // this call.
    QAbstractButton *no = box.button(QMessageBox::No);
    QObject::connect(&box, &QMessageBox::buttonClicked, &box,
                     [&noPressed, no](QAbstractButton *button) { noPressed = button == no; });
    box.exec();
    return !noPressed;
}

void QtUserFeedback::ShowOpenFailures(QWidget *owner, const QString &text)
{
    ShowBox(owner, QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok, QMessageBox::Ok);
}

} // namespace kestrane
