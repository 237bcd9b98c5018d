#pragma once
// ScriptSessionPort: what the session commands of scripts need beyond SessionAutomation: the
// frame's session slots and profiles, the input state the "key" command waits on, the selection,
// the frame's commands, TLS on a connection and the print-screen printer. The frame implements it (termora/shell/MainFrameScriptSessions); the script tests give a fake.
// GUI thread only.

#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class SessionAutomation;

class ScriptSessionPort
{
public:
    virtual ~ScriptSessionPort() = default;

    // ---- Slots and profiles ----
    // The highest session number.
    virtual int MaxSessions() const = 0;
    // The open session with that number, or null.
    virtual SessionAutomation* SessionInSlot(int number) const = 0;
    // The lowest free session number, 0 when every one is in use.
    virtual int FindFreeSessionNumber() const = 0;
    // The number of the open session of that name (without regard to case), 0 when none.
    virtual int FindSessionByName(const QString& name) const = 0;
    // The stored profile of that name (without regard to case): false when there is none; its
    // start-up script file in `startupScript`.
    virtual bool FindSessionProfile(const QString& name, QString& startupScript) const = 0;
    // Opens the profile as session `number` without its start-up script; null when not opened.
    virtual SessionAutomation* OpenSession(int number, const QString& profile) = 0;
    virtual void ActivateSession(SessionAutomation& session) = 0;

    // ---- Input ----
    // Keys typed ahead wait and are not being replayed; part of a host record is still to be
    // processed.
    virtual bool TypeAheadWaiting(SessionAutomation& session) const = 0;
    virtual bool HostRecordPending(SessionAutomation& session) const = 0;
    // The selection: the cells from (row, column) to (row, column), 0-based, corners in any order.
    virtual void SetSelection(SessionAutomation& session, const QRect& cells) = 0;
    // A command of the main window by its id: run now, or posted (`post`, for Exit).
    virtual void FrameCommand(int commandId, bool post) = 0;

    // ---- TLS ----
    // Secures the session's connected plain connection with TLS, the highest version by its code
    // (3 TLS 1.0 to 6 TLS 1.3). `done` is called exactly once with the outcome: empty when the
    // connection is secured, else the error text (also when no handshake could start); it may be
    // called before this returns.
    virtual void StartTls(SessionAutomation& session, int versionCode,
                          std::function<void(const QString& error)> done) = 0;

    // ---- Print-screen printer of the running session's profile ----
    struct PrinterSettings
    {
        QString name; // empty: the application's default printer
        bool landscape = false;
        int tray = 0;
    };
    virtual PrinterSettings Printer(SessionAutomation& session) const = 0;
    virtual void SetPrinter(SessionAutomation& session, const PrinterSettings& settings) = 0;
    virtual bool IsInstalledPrinter(const QString& name) const = 0;
    // The printer's paper bins, names and numbers; false when they cannot be read.
    struct PaperBin
    {
        QString name;
        int number = 0;
    };
    virtual bool PrinterBins(const QString& printer, std::vector<PaperBin>& bins) const = 0;

protected:
    ScriptSessionPort() = default;
    ScriptSessionPort(const ScriptSessionPort&) = default;
    ScriptSessionPort& operator=(const ScriptSessionPort&) = default;
};
