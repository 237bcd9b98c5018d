#pragma once
// The program-wide values of the settings section "Configuration", held by the settings store and
// read by their users directly (main frame, views, dialogs, profiles, scripts).
//
// Values live in the application's settings store (AppBase profile functions, no INI file). Two
// have a machine-wide fall-back: DefaultCodePage and MaximumSessions. Preferences is a policy value
// (user, then machine-wide). A value that is back at its default keeps the text last written:
// nothing is ever deleted here. DataPath belongs to the application and the preferences dialog.

#include "termora/model/PrinterChoice.h"

#include <QString>
#include <cstdint>
#include <optional>

class ProgramConfiguration
{
public:
    // The bits of Preferences.
    enum PreferenceBit : std::uint32_t {
        kShowConnectDialogAtStart = 0x1,
        kTerminateWithLastSession = 0x2,
        kWarnWhenHostCloses = 0x4,
        kConfirmSessionClose = 0x8,
        kConfirmTerminateWhileConnected = 0x10,
        kShowFullScreenInstructions = 0x20,
        kFullScreenKeepsSessionBars = 0x40,
        kFullScreenMenuBar = 0x80,
        kAlwaysOnTop = 0x100,
        kNoSessionTabs = 0x200,
        kSessionInNewWindow = 0x400,
        kDisableSessionChanges = 0x800,
        kSessionTabsAbove = 0x4000,
        kDisableMenuBar = 0x8000,
        kDisablePopupMenu = 0x10000,
    };

    static constexpr int kDefaultMaximumSessions = 99;   // also the most session slots there are
    static constexpr std::uint32_t kDefaultPreferences = 61;
    static inline const QString kDefaultScriptExtension = QStringLiteral("txt");
    static inline const QString kDefaultLogExtension = QStringLiteral("log");

    // Reads the section. Returns the printer the section names, for the application to make current
    // (nothing when the value is empty or names no printer).
    std::optional<PrinterChoice> ReadConfiguration();

    // Writes the section; printer is the application's current printer, if it holds one. Each
    // write goes on after a refused one (the application reports those).
    void WriteConfiguration(const std::optional<PrinterChoice>& printer) const;

    // "name,landscape,tray": a missing part reads as empty, an empty or non-numeric number as 0, the
    // tray is cut to 16 bits. Nothing when the name is empty.
    static std::optional<PrinterChoice> ParsePrinter(const QString& value);
    static QString FormatPrinter(const PrinterChoice& printer);

    QString sessionName;
    QString defaultCodePage;
    QString scriptExtension;
    QString logExtension;
    int maximumSessions = kDefaultMaximumSessions;   // 1-99
    std::uint32_t preferences = kDefaultPreferences;
};
