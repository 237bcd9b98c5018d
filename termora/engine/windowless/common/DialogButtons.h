// Stands in front of common/DialogButtons.h for the engine's sources only: the engine makes no
// dialog, so it names no dialog button either.
#error "Termora's engine opens no window: the shell's dialogs (termora/dialogs) make their buttons"
