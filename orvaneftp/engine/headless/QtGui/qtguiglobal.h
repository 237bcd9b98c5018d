// Stands in front of Qt's own header of this name for the FTP engine's sources only: every QtGui
// header includes it first, so the clipboard, the desktop's services or anything else of the GUI
// reached from the engine stops the build here. The windows give them through FtpUserInterface
// (app/FtpUserInterface.h).
#error "the FTP engine opens no window: the clipboard and the desktop come through FtpUserInterface"
