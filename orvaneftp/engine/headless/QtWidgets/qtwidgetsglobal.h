// Stands in front of Qt's own header of this name for the FTP engine's sources only: every widget
// header of Qt includes it first, so a widget reached from the engine, directly or through another
// header, stops the build here. Questions, messages and progress windows go through
// FtpUserInterface (app/FtpUserInterface.h), which the windows in orvaneftp/ui implement.
#error "the FTP engine opens no window: widgets belong in orvaneftp/ui, reached through FtpUserInterface"
