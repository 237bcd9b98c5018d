#pragma once
// Modal dialogs through one replaceable handler, as message boxes go through theirs.
//
// The programs run a dialog's own modal loop (QDialog::exec); tests install a handler that looks
// at the prepared dialog and answers for the user, so no test waits on a modal window.

#include <functional>

class QDialog;

namespace platform {

// Takes the prepared dialog and returns its result (QDialog::Accepted or QDialog::Rejected).
using ModalDialogHandler = std::function<int(QDialog&)>;

// Runs the dialog through the current handler and returns its result.
int runModalDialog(QDialog& dialog);

// Dialogs being run by runModalDialog (0 outside any); GUI thread only.
int modalDialogDepth();

// Replaces the handler; returns the previous one. An empty handler restores QDialog::exec.
ModalDialogHandler setModalDialogHandler(ModalDialogHandler handler);

} // namespace platform
