// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

// What assistive technology sees of the program's controls, where Qt's own
// reading of their base classes would mislead it: the form is a window, the
// panel a plain pane, the heading field a spin button with its text part's
// text, the paint box a picture that announces its description, the footer
// a link that can be pressed.
class QWidget;

namespace Accessibility {

// Installs the controls' accessibility factory and follows the desktop's
// accessibility bus (AccessibilityBus.h): once, where the application
// starts, before the first control is made.
void Install();

// Tells assistive technology of the control's new description as a
// notification of the control's, which a screen reader speaks whatever has
// the focus. Nothing where no assistive technology listens.
void AnnounceDescription(QWidget *control);

} // namespace Accessibility
