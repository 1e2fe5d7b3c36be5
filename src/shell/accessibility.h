#pragma once

class QWidget;

namespace quorv
{

// Makes the program's own controls known to assistive technology as what they
// are: a picture control as a push button or a check box that can be pressed,
// a borderless window as a frame named by its title. Installing again does
// nothing; every borderless window installs it when it is built.
void installAccessibility();

// Whether a control's focus mark is drawn: it has the focus and the user is working
// with the keyboard in its window (a key was pressed there, or Tab moved the
// focus). A mouse user, whose clicks give the focus, sees the window as it was.
bool focusShown(const QWidget *control);

// Repaints a control whose focus mark may have come or gone, the inside of a list
// included.
void showFocusChange(QWidget *control);

} // namespace quorv
