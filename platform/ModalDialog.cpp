/*
 * Runs dialogs through a swappable handler, or their own exec when it is empty, counting nested
 * runs.
 */
#include "platform/ModalDialog.h"

#include <QDialog>

#include <mutex>
#include <utility>

namespace platform {

namespace {

std::mutex dialogHandlerMutex;
ModalDialogHandler dialogHandler; // empty: the dialog's own modal loop
int runningDialogs = 0;

} // namespace

int runModalDialog(QDialog& dialog)
{
    // A copy, called after the lock is released, so a handler can itself run dialogs or replace
    // the handler.
    ModalDialogHandler current;
    {
        std::lock_guard lock(dialogHandlerMutex);
        current = dialogHandler;
    }
    struct Running
    {
        Running() { ++runningDialogs; }
        // Also runs when a handler throws.
        ~Running() { --runningDialogs; }
    } running;
    return current ? current(dialog) : dialog.exec();
}

int modalDialogDepth()
{
    return runningDialogs;
}

ModalDialogHandler setModalDialogHandler(ModalDialogHandler replacement)
{
    std::lock_guard lock(dialogHandlerMutex);
    return std::exchange(dialogHandler, std::move(replacement));
}

} // namespace platform
