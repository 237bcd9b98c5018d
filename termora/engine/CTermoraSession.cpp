/*
 * Holds the state of one terminal session and ties its parts together. The constructor takes
 * names, files, screen size and family from the profile, and ApplySettings brings code pages,
 * colours, keyboard map, timers and proxy in line with it, again whenever the settings change.
 * InstallPersonality hands the session to the routines of a terminal family, which work on the
 * shared cells through the methods in the second half. Changes to the cells raise a flag and a
 * counter, and InvalidateView repaints only when the flag is set. Frame and view can be absent and
 * the session hidden, so calls to them are guarded.
 */
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/collaborators/SessionCollaborators.h"

#include "common/CSocketTrace.h"
#include "common/CTermoraCodePage.h"
#include "common/CodePageConverter.h"
#include "common/EnvironmentReferences.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/TextFiles.h"
#include "platform/MessagePump.h"
#include "platform/SecretWipe.h"
#include "termora/engine/ports/SessionFrame.h"
#include "termora/engine/connection/SessionSshClient.h"
#include "termora/engine/connection/HttpProxyReply.h"
#include "termora/engine/connection/ProxySettings.h"
#include "termora/engine/connection/SshTransport.h"
#include "termora/engine/keys/SessionKeyInputPort.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/presentation/SessionPresentationPort.h"
#include "termora/engine/screen/FontCodePages.h"
#include "termora/engine/ports/SessionView.h"
#include "termora/engine/ports/SessionObserver.h"
#include "termora/engine/personality/CharacterPersonality.h"
#include "termora/engine/personality/Personality3270.h"
#include "termora/engine/personality/Personality5250.h"
#include "termora/model/CTermoraColorScheme.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/ProgramConfiguration.h"


#include <openssl/ssl.h>

#include <algorithm>
#include <ctime>

// The presentation and the key input are built from their ports. Members are initialised in the
// order the class declares them, not in the order of this list, so each port has to be declared
// before the object that uses it.
CTermoraSession::CTermoraSession(std::uint16_t number,
                                 std::shared_ptr<CTermoraSessionProfile> profile,
                                 CTermoraPersistentData& store, SessionFrame* frame)
    : CMSocket(nullptr, ID_SOCKET_EVENT), m_store(store), m_frame(frame),
      m_profile(std::move(profile)), m_proxy(std::make_unique<ProxySettings>()),
      m_proxyReply(std::make_unique<HttpProxyReply>()), m_ssh(std::make_unique<SshTransport>()),
      m_presentationPort(std::make_unique<SessionPresentationPort>(*this)),
      m_presentation(std::make_unique<ScreenPresentation>(*m_presentationPort)),
      m_keyInputPort(std::make_unique<SessionKeyInputPort>(*this)),
      m_keyInput(std::make_unique<KeyInput>(*m_keyInputPort)),
      m_collaborators(MakeCollaborators())
{
    // The parameter was moved into m_profile and is empty by now, so the body reads the profile
    // through the member.
    CTermoraSessionProfile& p = *m_profile;
    // Paired with the decrement in the destructor, so the profile knows how many sessions use it.
    ++p.OpenSessionCount;
    m_sessionNumber = number;
    m_name = p.Name;
    m_hostList = p.Host;
    SelectNextHost();
    m_hostCodePageFile = p.GetHostCodePage(m_store);
    // ApplySettings compares these names with the profile's and acts on a difference, so with them
    // copied here a first call does not take the same log for a new one.
    m_files.logFile = p.LogFile;
    m_files.printerFile = p.PrinterFile;
    m_files.clipboardFile = p.ClipboardFile;
    m_files.logAppend = (p.HostOptions & hostopt::LogAppend) != 0;
    m_files.logFormat = p.LogFileFormat;
    m_files.printerFileFormat = p.PrinterFileFormat;
    m_files.clipboardFileFormat = p.ClipboardFileFormat;
    m_sendUnit = p.SoSndBuf;

    m_requestedFamily = p.Family;
    // A character family is current from the start. A session that requests another kind begins as
    // NVT, while m_requestedFamily keeps what was asked for.
    m_currentFamily = IsCharacterFamily(m_requestedFamily) ? m_requestedFamily : kFamilyNvt;

    // Before any family is installed the session answers with the character-family routines
    // and its own cursor placement.
    m_personality = CharacterPersonality::kBeforeInstall;

    InitScreenSize();
    ResetNegotiation();

    m_creationTick = platform::tickCount();
    m_title = FormatString(u"%d: %s", int(m_sessionNumber), m_name);
    // Session 3 named Host with short name a is titled "3[A]: Host". A blank or a digit as short
    // name leaves "3: Host".
    if (p.ShortName != u' ' && p.ShortName.isLetter())
        m_title = FormatString(u"%d[%c]: %s", int(m_sessionNumber), p.ShortName.toUpper(), m_name);
    // Stands in whenever NoteStatusMessage is given an empty text.
    m_defaultStatus = LoadResourceString(20500);
    m_ansiCodePage = p.ANSICodePage > 0 ? p.ANSICodePage : m_systemAnsiCodePage;
    m_reconnectDelay = p.ReconnectDelay;

    // The path receives plain addresses of the collaborators, which therefore have to stay in
    // place for as long as keys run through it.
    m_keyInput->Path().AddFilter(&m_collaborators->hllapi);
    m_keyInput->Path().AddFilter(&m_collaborators->reconnectFilter);
    m_keyInput->Path().AddFilter(&m_collaborators->recorder);
    m_collaborators->hllapi.Register();
}

CTermoraSession::~CTermoraSession()
{
    // Walks a copy, because an observer may take itself off m_observers while it is told of the
    // closing, which would upset a loop over the member itself.
    const std::vector<SessionObserver*> observers = m_observers;
    for (SessionObserver* observer : observers)
        observer->SessionClosing();
    m_observers.clear();
    m_ssh->Shutdown();
    // Done while m_hostCodePage still exists, since its table is what the trace has to let go of.
    ForgetTraceCharacterTable();
    // The screen goes to the log as the session ends, but only from a session that reached its
    // host: one that never did (a host name not found) has nothing of a host's to keep, and
    // leaves no log file of blank lines behind.
    if (!m_hasConnected)
        m_files.loggingEnabled = false;
    ScreenFiles().StopLogging();
    // Screens spooled for printing go to the printer now, or their file is removed.
    PrintScreens().FlushPrintScreens();
    // The Remove routine gets the whole session, so it runs here in the body, before the members
    // are destroyed.
    RemovePersonality();
    --m_profile->OpenSessionCount;
    if (m_tls.context)
        SSL_CTX_free(m_tls.context);
    m_tls.context = nullptr;
}

// Picks the smaller of the profile's two sizes, by number of cells, as the default and starts the
// session in it. Rows and Columns of 43 x 80 (3440 cells) with an alternate of 24 x 80 (1920) give
// a default of 24 x 80 and an alternate of 43 x 80. With equal areas the profile's alternate size
// becomes the default.
void CTermoraSession::InitScreenSize()
{
    const CTermoraSessionProfile& p = *m_profile;
    m_alternateRows = p.Rows;
    m_alternateColumns = p.Columns;
    m_defaultRows = p.AlternateRows;
    m_defaultColumns = p.AlternateColumns;
    if (int(p.Rows) * int(p.Columns) < int(p.AlternateRows) * int(p.AlternateColumns)) {
        m_defaultRows = p.Rows;
        m_defaultColumns = p.Columns;
    }
    m_rows = m_defaultRows;
    m_columns = m_defaultColumns;
    // PutChar and ClearScreen take their bounds from this product, so it must follow each change
    // of rows or columns. The cells themselves are not resized here.
    m_cellCount = m_rows * m_columns;
}

void CTermoraSession::ResetNegotiation()
{
    // The Telnet layer clears its state and loads the type and LU lists from the profile.
    m_telnet.Reset();
}

// Several families share one table of routines, and the table's Install does the actual switch. A
// family not listed leaves the present personality in place.
void CTermoraSession::InstallPersonality(TerminalFamily family)
{
    switch (family) {
    case kFamily3278:
    case kFamily3279:
    case kFamily3287:
        Personality3270::kTable.Install(*this);
        break;
    case kFamily5250:
    case kFamily5250Printer:
        Personality5250::kTable.Install(*this);
        break;
    case kFamilyNvt:
    case kFamilyAnsi:
    case kFamilyVt100:
    case kFamilyVt220:
        CharacterPersonality::kTable.Install(*this);
        break;
    default:
        break;
    }
}

void CTermoraSession::RemovePersonality()
{
    // A personality may come without a Remove routine, and then there is nothing to call.
    if (m_personality.Remove)
        m_personality.Remove(*this);
}

void CTermoraSession::ApplySettings()
{
    CTermoraSessionProfile& p = *m_profile;

    m_hostCodePageFile = p.GetHostCodePage(m_store);
    // Has to come before the next statement: assigning the new code page destroys the old one
    // together with the table the trace may still point to.
    ForgetTraceCharacterTable();
    m_hostCodePage = std::make_unique<CTermoraCodePage>(true);
    if (!m_hostCodePageFile.isEmpty()) {
        m_hostCodePage->LoadFile(CTermoraSessionProfile::CodePagePath(m_store, m_hostCodePageFile));
    }
    m_ansiCodePage = p.ANSICodePage > 0 ? p.ANSICodePage : m_systemAnsiCodePage;

    if (p.LogFile != m_files.logFile) {
        // The log kept open is closed: the next line opens the new one.
        ScreenFiles().SetLogFile(p.LogFile, (p.HostOptions & hostopt::LogAppend) != 0);
        // The format is read along with a new file name. Otherwise the one already settled stays.
        m_files.logFormat = p.LogFileFormat;
    }
    m_files.loggingEnabled = (p.HostOptions & hostopt::LoggingEnabled) != 0;
    // Logging turned off: the lines that wait go into the log, which is closed.
    if (!m_files.loggingEnabled)
        ScreenFiles().StopLogging();
    // Zero means that no format is set, so one is chosen from the code pages, which is why they
    // are settled first. The order counts: a double-byte host page gives UTF-16 even when the ANSI
    // page is 65001, which is UTF-8.
    if (m_files.logFormat == 0) {
        if (m_hostCodePage->IsDoubleByte())
            m_files.logFormat = TEXT_FILE_UTF16LE;
        else if (m_ansiCodePage == 65001)
            m_files.logFormat = TEXT_FILE_UTF8;
        else if (FontCodePages::IsDoubleByte(m_ansiCodePage))
            m_files.logFormat = TEXT_FILE_UTF16LE;
        else
            m_files.logFormat = TEXT_FILE_NO_BOM;
    }
    // Appending in another encoding than the file already has would mix two encodings in one
    // file: such a log starts afresh.
    // Only a regular file is read back, as the rule for what is read allows it; nothing waits
    // for a pipe's writer.
    if (m_files.loggingEnabled && m_files.logAppend && !m_files.logFile.isEmpty()) {
        const int found = DetectTextFileEncoding(m_files.logFile);
        // Only these three findings can stop the appending. With another result the setting stays
        // as it was.
        if ((found == TEXT_FILE_NO_BOM || found == TEXT_FILE_UTF8 || found == TEXT_FILE_UTF16LE)
            && found != m_files.logFormat)
            m_files.logAppend = false;
    }

    if (p.PrintOptions & printopt::ToDiskFile) {
        if (p.PrinterFile != m_files.printerFile) {
            m_files.printerFile = p.PrinterFile;
            m_files.printerFileFormat = p.PrinterFileFormat;
        }
    } else {
        // Clearing the name also makes a later return to disk printing look like a change, so the
        // profile's file and format are taken again.
        m_files.printerFile.clear();
    }
    // Falls back on the log's format, which must be settled by this point.
    if (m_files.printerFileFormat == 0)
        m_files.printerFileFormat = m_files.logFormat;
    // Checked after the fallback, so a 3 taken over from the log is changed as well.
    if (m_files.printerFileFormat == 3)
        m_files.printerFileFormat = 4;

    if (p.ClipboardFile != m_files.clipboardFile) {
        m_files.clipboardFile = p.ClipboardFile;
        m_files.clipboardFileFormat = p.ClipboardFileFormat;
    }
    if (m_files.clipboardFileFormat == 0)
        m_files.clipboardFileFormat = 2;

    // The session keeps its own copy of the scheme. If the name is not found, the colours it
    // already has remain.
    if (auto scheme = m_store.FindColorScheme(p.ColorSchemeName))
        m_colorScheme = std::make_unique<CTermoraColorScheme>(*scheme);
    m_keyboardMap = m_store.FindKeyboardMap(p.KeyboardMapName);

    // A negative size counts as 0.
    const int typeAheadSize = p.TypeAheadBufferSize > 0 ? p.TypeAheadBufferSize : 0;
    m_keyInput->SizeTypeAhead(typeAheadSize);
    if (p.KeyboardOptions & kbdopt::TypeAheadDisabled)
        m_keyInput->ClearTypeAhead();

    // The frame's status lines count only while the full-screen preference is off. The profile's
    // own option shows the row regardless of both.
    const bool framesShowStatus = m_frame && m_frame->ShowsStatusLines()
        && !(m_store.configuration.preferences & ProgramConfiguration::kFullScreenKeepsSessionBars);
    m_presentation->SetStatusRowShown(framesShowStatus
                                      || (p.DisplayOptions & dispopt::StatusLineInWindow) != 0);

    // The timer restarts only when the interval differs. Restarting it on each change of settings
    // would push the next keep-alive back.
    if (p.KeepAliveInterval != m_timers.keepAliveInterval) {
        m_timers.keepAliveInterval = p.KeepAliveInterval;
        m_timers.RestartKeepAlive(CurrentTime());
    }

    // The option can only turn blinking on. Without it the cursor is left as it is.
    if (p.TerminalOptions & termopt::NonBlinkCursorDisabled)
        m_presentation->SetCursorBlink(true);

    m_proxy->Load(p);

    if (p.SSHRekeyMinutes != m_timers.rekeyMinutes) {
        m_timers.rekeyMinutes = p.SSHRekeyMinutes;
        m_timers.RestartRekey(CurrentTime());
    }
}

void CTermoraSession::OnSettingsChanged()
{
    // Comes first, because the steps below rebuild the screen, fonts and bars from what it has
    // just taken over.
    ApplySettings();
    // A new WinHLLAPI short name is served at once.
    m_collaborators->hllapi.FollowShortName();
    // A character screen takes the profile's scroll-back lines at once: its history ring is
    // made anew at the same size (the newest lines kept).
    if (m_personalityInstalled && IsCharacterFamily(m_currentFamily) && !m_vt.Screen().Empty())
        m_vt.SetScreenSize(m_vt.Screen().Rows(), m_vt.Screen().Columns());
    // The profile's font may have changed.
    m_presentation->CreateFonts(0, 0);
    if (m_shown) {
        if (m_frame)
            m_frame->ApplySessionBars(*m_profile);
        if (m_view)
            m_view->UpdateLayout();
    }
}

void CTermoraSession::PutChar(int position, unsigned character)
{
    // Both limits are needed: InitScreenSize sets m_cellCount without sizing m_cells, so the count
    // can be ahead of the cells that exist.
    if (position < 0 || position >= m_cellCount || position >= int(m_cells.size()))
        return;
    // A double-byte character takes two cells, high byte first: 0x4E2D at 100 puts 0x4E in cell
    // 100 and 0x2D in 101. In the last cell it is dropped whole, so no half character stays
    // behind.
    if (character > 255) {
        if (position + 1 >= m_cellCount || position + 1 >= int(m_cells.size()))
            return;
        m_cells[position].character = std::uint8_t(character >> 8);
        m_cells[position + 1].character = std::uint8_t(character & 0xFF);
    } else {
        m_cells[position].character = std::uint8_t(character);
    }
    m_screenChanged = true;
    ++m_screenChanges;
}

void CTermoraSession::ShowStatusMessage(const QString& text)
{
    NoteStatusMessage(text);
    DisplayStatusMessage();
}

void CTermoraSession::NoteStatusMessage(const QString& text)
{
    // The text is kept even while the session is hidden, so DisplayStatusMessage can show it
    // later.
    m_statusText = text.isEmpty() ? m_defaultStatus : text;
    if (IsTracing())
        TraceText(';', "%s", m_statusText.toUtf8().constData());
}

void CTermoraSession::DisplayStatusMessage()
{
    if (m_shown && m_frame)
        m_frame->SetMessageText(m_statusText);
}

// ---- What the families ask of the session ----

int CTermoraSession::SendToHost(const std::uint8_t* bytes, int count)
{
    return SendRaw(bytes, count);
}

std::span<ScreenCell> CTermoraSession::ScreenCells()
{
    // The span points into m_cells. ClearScreen may reallocate them, so a span taken earlier must
    // not be used after it.
    return m_cells;
}

void CTermoraSession::ClearScreen(const ScreenCell& blank)
{
    // Sizes the cells to the current count as well as blanking them, so a new screen size reaches
    // the cells here. A negative count is raised to 0 before the cast, which would otherwise turn
    // it into a huge size.
    m_cells.assign(std::size_t(std::max(m_cellCount, 0)), blank);
    m_cursorAddress = 0;
    m_screenChanged = true;
    ++m_screenChanges;
}

// For code that writes through ScreenCells, which does not pass PutChar and so leaves flag and
// counter untouched.
void CTermoraSession::MarkScreenChanged()
{
    m_screenChanged = true;
    ++m_screenChanges;
}

void CTermoraSession::MoveCursor(int address)
{
    m_presentation->SetCursorAddress(address, 1);
}

void CTermoraSession::HideCaret()
{
    if (m_shown && m_view)
        m_view->DestroyCursor();
}

void CTermoraSession::InvalidateView()
{
    if (m_shown && m_view && m_screenChanged)
        m_view->InvalidateAll();
}

void CTermoraSession::Bell()
{
    if (m_frame)
        m_frame->PlayAlert(0);
}

int CTermoraSession::AskUser(const QString& text, unsigned style, const QString& caption)
{
    // With no frame there is nobody to ask, and the caller gets the same answer as from a user who
    // cancels.
    return m_frame ? m_frame->Ask(text, style, caption) : int(platform::IDCANCEL);
}

void CTermoraSession::TellUser(const QString& text, unsigned icon)
{
    if (m_frame)
        m_frame->Tell(text, icon);
}

void CTermoraSession::TraceLine(char kind, const QString& text)
{
    if (IsTracing())
        TraceText(kind, "%s", text.toUtf8().constData());
}

std::uint32_t CTermoraSession::TerminalOptions() const
{
    return m_profile->TerminalOptions;
}

int CTermoraSession::AnsiCodePage() const
{
    return m_ansiCodePage;
}

// Names the table by its address, so it has to be called before the code page is replaced or
// destroyed. Until a code page is loaded it does nothing.
void CTermoraSession::ForgetTraceCharacterTable()
{
    // The frame's trace may still show data through this session's host code page.
    if (m_hostCodePage)
        m_collaborators->traceWriter.ForgetCharacterTable(
            m_hostCodePage->GetHostToTextTable().data());
}

std::int64_t CTermoraSession::CurrentTime() const
{
    // Wall-clock time, handed to the keep-alive and rekey timers when they restart.
    return static_cast<std::int64_t>(std::time(nullptr));
}

void CTermoraSession::TransmitBytes(const char* bytes, int count)
{
    SendData(bytes, count);
}
