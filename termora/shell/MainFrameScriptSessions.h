#pragma once
// MainFrameScriptSessions: the frame's session slots, profiles, sessions' input state and
// selection, TLS and print-screen printer as the script commands reach them
// (ScriptSessionPort). Sessions are found among the open ones, never trusted as pointers.

#include "termora/script/ScriptSessionPort.h"

class CMainFrame;
class CTermoraSession;

class MainFrameScriptSessions : public ScriptSessionPort
{
public:
    explicit MainFrameScriptSessions(CMainFrame& frame) : m_frame(frame) {}

    int MaxSessions() const override;
    SessionAutomation* SessionInSlot(int number) const override;
    int FindFreeSessionNumber() const override;
    int FindSessionByName(const QString& name) const override;
    bool FindSessionProfile(const QString& name, QString& startupScript) const override;
    SessionAutomation* OpenSession(int number, const QString& profile) override;
    void ActivateSession(SessionAutomation& session) override;
    bool TypeAheadWaiting(SessionAutomation& session) const override;
    bool HostRecordPending(SessionAutomation& session) const override;
    void SetSelection(SessionAutomation& session, const QRect& cells) override;
    void FrameCommand(int commandId, bool post) override;
    void StartTls(SessionAutomation& session, int versionCode,
                  std::function<void(const QString& error)> done) override;
    PrinterSettings Printer(SessionAutomation& session) const override;
    void SetPrinter(SessionAutomation& session, const PrinterSettings& settings) override;
    bool IsInstalledPrinter(const QString& name) const override;
    bool PrinterBins(const QString& printer, std::vector<PaperBin>& bins) const override;

private:
    CTermoraSession* Open(const SessionAutomation& session) const;

    CMainFrame& m_frame;
};
