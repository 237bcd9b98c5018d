#pragma once
// The Qt handler of message boxes (platform/MessageBox.h): a modal QMessageBox. Each program with
// windows installs it at its start:
//     platform::setMessageBoxHandler(platform::qtMessageBox);

#include "platform/MessageBox.h"

namespace platform {

// A modal QMessageBox with the style's buttons, icon and default button; the button pressed.
// Without a widget application nothing is shown and the answer is 0.
int qtMessageBox(const MessageBoxRequest& request);

} // namespace platform
