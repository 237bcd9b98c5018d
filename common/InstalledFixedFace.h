#pragma once
// A monospaced face the program can use: the one asked for when it is installed, else the face the
// system's fixed font resolves to (fontconfig's "monospace", DejaVu Sans Mono on a plain Debian).
// Needs the GUI application; without one the face asked for is returned as it is.

#include <QString>

class InstalledFixedFace
{
public:
    static QString Or(const QString& face);
};
