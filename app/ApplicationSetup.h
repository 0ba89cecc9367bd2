#pragma once
// What the program sets up for the whole application, once, before its window exists: the
// hint timing (HintTiming.h) and Esc for a window's cancel button. main() calls it; the
// window's tests call it too. Calling it again does nothing.
class QAbstractButton;
class QApplication;

namespace kestrane {

void SetUpApplication(QApplication &app);

// Makes `button` its window's cancel button: Esc pressed anywhere in the window, with none of
// Shift, Ctrl and Alt held, clicks it while it is enabled; while it is disabled, Esc goes on to
// the focused control. Needs SetUpApplication.
void MarkCancelButton(QAbstractButton *button);

} // namespace kestrane
