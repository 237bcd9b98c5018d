#pragma once
// Facts about the machine and the user.

#include <QString>

// The Windows version code (0 unknown ... 21 Windows 10): always 0 here, as this is not Windows.
int GetWindowsVersionCode();

// True: the programs take the code paths of the Windows NT family, the modern ones.
bool IsWindowsNT();

// With preferClient, the remote-desktop client's name from CLIENTNAME when it is set and is not
// "Console" (any case); otherwise the host name as a NetBIOS computer name: in upper case, at most
// 15 characters.
QString GetClientComputerName(bool preferClient);

// The login name of the user running the program, at most 256 characters.
QString GetLogonUserName();
