// Stands in front of Qt's header of this name for the engine's sources only (with
// QtWidgets/qdialog.h, which every dialog header of Qt includes): a dialog reached from the
// engine, directly or through another header, stops the build here. The session asks its frame
// for every window (SessionFrame); the shell opens them with termora/dialogs.
#error "Termora's engine opens no window: ask the frame (SessionFrame) and let the shell open it"
