#pragma once
// What a session profile needs from the program around it: the settings store's data folder,
// defaults and name tables, and a few facts about the machine. The settings store provides one;
// profile operations that need it take it as an argument, so a profile holds no pointer into the
// store and stays valid (and copyable) however long a session or dialog keeps it.

#include "termora/model/ProfileFont.h"

#include <QString>

class CTermoraTerminalTypes;

class SessionProfileEnvironment
{
public:
    virtual ~SessionProfileEnvironment() = default;

    // The data folder, ending with a path separator.
    virtual QString DataFolder() const = 0;
    // The name of the default host code page file.
    virtual QString DefaultCodePage() const = 0;
    // The extension of session log files, without the point.
    virtual QString LogExtension() const = 0;
    // The program's list of terminal models (which grows by custom sizes).
    virtual CTermoraTerminalTypes& TerminalTypes() = 0;
    virtual bool HasKeyboardMap(const QString& name) const = 0;
    virtual bool HasColorScheme(const QString& name) const = 0;
    virtual bool HasToolbar(const QString& name) const = 0;
    // The application's default screen font and its size in points.
    virtual ProfileFont DefaultScreenFont(int& points) const = 0;
    virtual bool IsFontInstalled(const QString& face) const = 0;
    virtual bool IsPrinterInstalled(const QString& printer) const = 0;
    // The computer's name, the remote-desktop client's name preferred.
    virtual QString ClientComputerName() const = 0;
};
