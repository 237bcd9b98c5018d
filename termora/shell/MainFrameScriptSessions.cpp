/*
 * Answers the script commands that concern session slots, profiles, input state, TLS and printers
 * by passing them to the main frame, its store or the session. Methods that are given a session
 * first look it up with Open among the frame's open sessions; when it is gone they do nothing or
 * return false or defaults, and StartTls reports an error. Numbers count from 1, and 0 stands for
 * no session.
 */
#include "termora/shell/MainFrameScriptSessions.h"

#include "common/printing/Printers.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/TypeAheadRing.h"
#include "termora/engine/connection/TlsUpgrade.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/shell/CMainFrame.h"

namespace {

// The landscape bit in a profile's PrintOptions. The other bits belong to other options and must
// survive a change of this one.
constexpr std::uint32_t kLandscape = 0x40;

} // namespace

// Compares addresses only, after casting to the shared base, so the session passed in is not read
// before it is known to be open.
CTermoraSession* MainFrameScriptSessions::Open(const SessionAutomation& session) const
{
    for (CTermoraSession* open : m_frame.Slots().OpenSessions())
        if (static_cast<const SessionAutomation*>(open) == &session)
            return open;
    return nullptr;
}

int MainFrameScriptSessions::MaxSessions() const
{
    return m_frame.Slots().Capacity();
}

SessionAutomation* MainFrameScriptSessions::SessionInSlot(int number) const
{
    // Numbers below 1 never reach the slots, so a script's 0 gives null.
    return number >= 1 ? m_frame.Slots().At(number) : nullptr;
}

int MainFrameScriptSessions::FindFreeSessionNumber() const
{
    // A negative answer from the frame becomes 0, the value for no session.
    return std::max(m_frame.FindFreeSessionNumber(), 0);
}

int MainFrameScriptSessions::FindSessionByName(const QString& name) const
{
    const CTermoraSession* session = m_frame.FindSessionByName(name);
    return session ? session->GetSessionNumber() : 0;
}

// When no profile has the name, startupScript is left as the caller set it.
bool MainFrameScriptSessions::FindSessionProfile(const QString& name, QString& startupScript) const
{
    const auto profile = m_frame.Store().FindSessionProfile(name);
    if (!profile)
        return false;
    startupScript = profile->ScriptFile;
    return true;
}

SessionAutomation* MainFrameScriptSessions::OpenSession(int number, const QString& profile)
{
    const auto found = m_frame.Store().FindSessionProfile(profile);
    // An unknown profile gives null without the frame being asked to open anything.
    return found ? m_frame.OpenSession(number, found) : nullptr;
}

void MainFrameScriptSessions::ActivateSession(SessionAutomation& session)
{
    if (CTermoraSession* open = Open(session))
        m_frame.ActivateSession(open);
}

bool MainFrameScriptSessions::TypeAheadWaiting(SessionAutomation& session) const
{
    const CTermoraSession* open = Open(session);
    // Keys still in the ring do not count as waiting while they are being replayed.
    return open && !open->Keys().TypeAhead().IsEmpty() && !open->Keys().IsReplayingTypeAhead();
}

bool MainFrameScriptSessions::HostRecordPending(SessionAutomation& session) const
{
    const CTermoraSession* open = Open(session);
    return open && open->Telnet().RecordLength() > 0;
}

void MainFrameScriptSessions::SetSelection(SessionAutomation& session, const QRect& cells)
{
    // A rectangle with negative width or height, as from corners given in reverse, is turned into
    // one of positive size before the cells are selected.
    if (CTermoraSession* open = Open(session))
        open->Selection().SelectCells(cells.normalized());
}

void MainFrameScriptSessions::FrameCommand(int commandId, bool post)
{
    if (post)
        m_frame.PostCommand(std::uint32_t(commandId), 0);
    else
        m_frame.SendCommand(std::uint32_t(commandId), 0);
}

void MainFrameScriptSessions::StartTls(SessionAutomation& session, int versionCode,
                                       std::function<void(const QString& error)> done)
{
    CTermoraSession* open = Open(session);
    if (!open) {
        // For a closed session done runs before StartTls returns, so the caller must be ready for
        // the answer by then. It must hold a callable, since calling an empty std::function
        // throws.
        done(QStringLiteral("TLS: the session is not connected."));
        return;
    }
    TlsUpgrade::Start(*open, versionCode, std::move(done));
}

ScriptSessionPort::PrinterSettings MainFrameScriptSessions::Printer(SessionAutomation& session) const
{
    PrinterSettings settings;
    if (const CTermoraSession* open = Open(session)) {
        const CTermoraSessionProfile& profile = open->Profile();
        settings.name = profile.PrinterName;
        settings.landscape = (profile.PrintOptions & kLandscape) != 0;
        settings.tray = profile.PaperTray;
    }
    return settings;
}

void MainFrameScriptSessions::SetPrinter(SessionAutomation& session, const PrinterSettings& settings)
{
    CTermoraSession* open = Open(session);
    if (!open)
        return;
    CTermoraSessionProfile& profile = open->Profile();
    profile.PrinterName = settings.name;
    // Sets or clears only the landscape bit: options 0x01 become 0x41 with landscape on, and 0x41
    // become 0x01 with it off.
    profile.PrintOptions = settings.landscape ? profile.PrintOptions | kLandscape
                                              : profile.PrintOptions & ~kLandscape;
    // The tray is cut to 16 signed bits, so it must lie between -32768 and 32767 to be read back
    // unchanged by Printer.
    profile.PaperTray = std::int16_t(settings.tray);
}

bool MainFrameScriptSessions::IsInstalledPrinter(const QString& name) const
{
    // The leading :: reaches the global function; without it the name would find this method,
    // which would call itself without end.
    return ::IsInstalledPrinter(name);
}

bool MainFrameScriptSessions::PrinterBins(const QString& printer, std::vector<PaperBin>& bins) const
{
    QStringList names;
    QList<std::uint16_t> numbers;
    if (GetPrinterBinNames(printer, QString(), names, numbers) != 0)
        return false;
    // Names and numbers belong together by index, and the loop stops at the shorter list: three
    // names with two numbers give two bins. Bins are appended to what the caller's vector already
    // holds, and a failure adds none.
    for (qsizetype i = 0; i < names.size() && i < numbers.size(); ++i)
        bins.push_back(PaperBin {names[i], int(numbers[i])});
    return true;
}
