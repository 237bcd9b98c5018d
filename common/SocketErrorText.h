#pragma once
// Socket and TLS error codes in words.

#include <QString>

// String 20857 "Socket error %d (%s)." filled with the code and its symbolic name: the Windows
// Sockets name for codes 10000-10112 and 11001-11031, the OpenSSL error class name for 1-7,
// "WSAEUNDEFINED" for codes without a name. For the Windows Sockets ranges the system's text
// for the code follows after a blank when there is one (as GetSystemErrorText gives it, with its
// line break).
QString SocketErrorText(int code);
