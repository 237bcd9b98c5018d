#pragma once
// A monospaced face the program can use: the one asked for when it is installed, else the face the
// system's fixed font resolves to (fontconfig's "monospace", DejaVu Sans Mono on a plain Debian).
// Needs the GUI application; without one the face asked for is returned as it is.

#include <QString>

// True when a font family of that name (any case) is installed; false in a program without a GUI
// application, which has no font database.
bool IsFontInstalled(const QString& family);

class InstalledFixedFace
{
public:
    static QString Or(const QString& face);
};
