// Stands in front of platform/ModalDialog.h for the engine's sources only: the engine runs no
// dialog itself. It asks the frame (SessionFrame) for the window.
#error "Termora's engine opens no window: ask the frame (SessionFrame) and let the shell open it"
