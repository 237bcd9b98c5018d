// Stands in front of platform/MessageBox.h for the engine's sources only: the engine shows no
// message box itself. It asks the frame (SessionFrame::Ask, Tell); the style bits and answers are
// in platform/MessageBoxStyle.h.
#error "Termora's engine opens no window: ask the frame (SessionFrame::Ask) for a message box"
