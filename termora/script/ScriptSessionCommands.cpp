/*
 * Runs the script statements that choose and open sessions, secure a connection, set the printer
 * and transfer files. The handlers reach the program through ScriptSessionPort and keep in
 * ScriptAutomationState what must outlast one run. CmdSession leaves the slot it chose in
 * connectNumber, and CmdConnect opens its session there. CmdSslConnect and CmdFileTransfer take
 * more than one run: the first starts the work and sets the current statement back by one, and a
 * later run of the same statement finds the flag in the state and reads the outcome instead of
 * starting again.
 */
#include "termora/script/ScriptSessionCommands.h"

#include "common/CTermoraCodePage.h"
#include "termora/engine/ports/SessionAutomation.h"
#include "termora/engine/filetransfer/TransferRequest.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/script/ScriptAutomationState.h"
#include "termora/script/ScriptCommandHelpers.h"
#include "termora/script/ScriptFrame.h"
#include "termora/script/ScriptHost.h"
#include "termora/script/ScriptSessionPort.h"

using namespace scriptids;
using namespace scriptcommand;

namespace {

// Sooner than the later polls, so a short transfer holds the script up less.
constexpr std::uint32_t kTransferFirstPollMs = 200;
constexpr std::uint32_t kTransferPollMs = 500;

// One row of a keyword table. The codes are cast to enums of the transfer or passed on as they
// are, so they must agree with what the receiver expects.
struct CodeWord
{
    const char16_t* word;
    int code;
};

// The code of a keyword's value (without regard to case); false when it has none.
template <std::size_t N>
bool Code(const CodeWord (&table)[N], const QString& value, int& code)
{
    for (const CodeWord& row : table)
        if (value.compare(QStringView(row.word), Qt::CaseInsensitive) == 0) {
            code = row.code;
            return true;
        }
    return false;
}

constexpr CodeWord kOpsys[] = {{u"vm/cms", 0}, {u"mvs/tso", 1}, {u"cics", 2}};
// The empty word is what a keyword left out gives, so its row sets the default.
constexpr CodeWord kPcOptions[] = {{u"replace", 0}, {u"", 0}, {u"append", 1}, {u"prompt", 2}};
constexpr CodeWord kRecfm[] = {{u"default", 0}, {u"", 0}, {u"fixed", 1}, {u"variable", 2},
                               {u"undefined", 3}};
// These codes are not an enum but bits, added to the transfer's flags.
constexpr CodeWord kMode[] = {{u"wsf", 0}, {u"", 0}, {u"screenimage", transfer::ScreenImage}};

// Why a transfer did not start: the session's own message when it gave one.
QString TransferRefusal(transfer::StartResult result, const QString& message)
{
    if (!message.isEmpty())
        return message;
    switch (result) {
    case transfer::StartResult::ReplaceDeclined:
        return LoadResourceString(IDS_TRANSFER_NOT_REPLACED);
    case transfer::StartResult::PcFileNotFound:
        return LoadResourceString(IDS_TRANSFER_PC_FILE_MISSING);
    case transfer::StartResult::PcFileError:
        return LoadResourceString(IDS_TRANSFER_PC_FILE_ERROR);
    case transfer::StartResult::CommandRefused:
        return LoadResourceString(IDS_TRANSFER_COMMAND_REFUSED);
    case transfer::StartResult::Busy:
        return LoadResourceString(IDS_TRANSFER_BUSY);
    default:
        return LoadResourceString(IDS_TRANSFER_NOT_AVAILABLE);
    }
}

// Whether the transfer's host code page file loads (one without a folder is in the data folder,
// as the session reads it); its faults are shown as the file is read.
bool CodePageLoads(CTermoraScript& script, const QString& file)
{
    // Only a trial: the page loaded here is thrown away, and the request carries just the file
    // name. Without a settings store the name is used as it stands.
    const CTermoraPersistentData* store = script.Frame().SettingsStore();
    const QString path = store ? CTermoraSessionProfile::CodePagePath(*store, file) : file;
    CTermoraCodePage codePage(true);
    return codePage.LoadFile(path);
}

// A number from `least` to `most` in a keyword's value; false otherwise.
bool NumberBetween(const QString& value, int least, int most, int& number)
{
    // The whole value must be a number, so 120x is refused; the caller's number keeps its old
    // value then.
    bool ok = false;
    const int read = value.trimmed().toInt(&ok);
    if (!ok || read < least || read > most)
        return false;
    number = read;
    return true;
}

} // namespace

// Opens the named profile in the slot an earlier "session" chose, or in a free one when
// connectNumber is -1. The profile is looked up first, so a wrong name uses up no slot.
ScriptResult ScriptSessionCommands::CmdConnect(CTermoraScript& script, ScriptStatement& statement)
{
    ScriptResult result = ScriptContinue;
    if (!CountOk(script, statement, 1, 1, result))
        return result;
    ScriptSessionPort& port = script.Frame().Sessions();
    ScriptAutomationState& state = script.Automation();
    const QString name = Value(script, statement, statement.parameters[0]);
    QString startupScript;
    if (!port.FindSessionProfile(name, startupScript))
        return ReportId(script, statement, IDS_SESSION_NOT_FOUND, name);
    if (state.connectNumber == -1) {
        const int free = port.FindFreeSessionNumber();
        if (free <= 0)
            return ReportId(script, statement, IDS_MAX_SESSIONS);
        state.connectNumber = free;
    } else if (port.SessionInSlot(state.connectNumber)) {
        // An occupied slot is reported, not replaced; the number stays chosen.
        return ReportId(script, statement, IDS_SESSION_CONNECTED, state.connectNumber);
    }
    SessionAutomation* session = port.OpenSession(state.connectNumber, name);
    if (!session)
        return ScriptCancelled;
    // The choice is used up, so the next "connect" looks for a free slot again.
    state.connectNumber = -1;
    // A session with a start-up script of its own runs it; the script stays where it was.
    if (startupScript.isEmpty())
        script.SetSession(session);
    return ScriptContinue;
}

// Moves the script to the slot with the given number or session name. Moving to an empty slot
// leaves the script without a session and the number in connectNumber, so a following "connect"
// opens there.
ScriptResult ScriptSessionCommands::CmdSession(CTermoraScript& script, ScriptStatement& statement)
{
    ScriptResult result = ScriptContinue;
    if (!CountOk(script, statement, 1, 1, result))
        return result;
    ScriptSessionPort& port = script.Frame().Sessions();
    ScriptAutomationState& state = script.Automation();
    const QString value = Value(script, statement, statement.parameters[0]);
    long long number = LeadingNumber(value);
    // A value that reads as 0 is looked up as a session name.
    if (number == 0)
        number = port.FindSessionByName(value);
    const int limit = port.MaxSessions();
    if (number < 1 || number > limit)
        return ReportId(script, statement, IDS_BAD_SESSION_NUMBER, value, limit);
    const int n = int(number);
    state.connectNumber = n;
    // A script with no session yet only notes the number for the next "connect".
    if (!script.Session())
        return ScriptContinue;
    SessionAutomation* target = port.SessionInSlot(n);
    if (target == script.Session()) {
        state.connectNumber = -1;
        return ScriptContinue;
    }
    if (!script.WaitForSessionFree(target))
        return ScriptCancelled;
    // The question's loop may have closed the slot's session.
    target = port.SessionInSlot(n);
    if (target) {
        state.connectNumber = -1;
        port.ActivateSession(*target);
    }
    // Null for an empty slot: the script then has no session until a "connect" gives it one.
    script.SetSession(target);
    return ScriptContinue;
}

// Takes two runs: the first starts the handshake and suspends, the callback stores the outcome and
// resumes, and the same statement then ends in the tlsDone branch. That branch comes before the
// other checks, so the outcome is reported even when the connection has closed meanwhile.
ScriptResult ScriptSessionCommands::CmdSslConnect(CTermoraScript& script, ScriptStatement& statement)
{
    ScriptAutomationState& state = script.Automation();
    if (state.tlsDone) {
        // The handshake has ended: a failure is reported, never passed over, and ends the script
        // whatever the answer, so that nothing meant for a secured connection is typed.
        state.tlsDone = false;
        const QString error = state.tlsError;
        state.tlsError.clear();
        if (error.isEmpty())
            return ScriptContinue;
        const ScriptResult reported = Report(script, statement, error);
        // A closing program must still be told to the run loop; other answers become a cancel.
        return reported == ScriptDestroyed ? reported : ScriptCancelled;
    }
    ScriptResult result = ScriptContinue;
    if (!CountOk(script, statement, 1, 1, result))
        return result;
    SessionAutomation* session = script.Session();
    if (!session || session->Connection() != ConnectionState::Connected)
        return ReportId(script, statement, IDS_NOT_ACTIVE);
    static const CodeWord versions[] = {
        {u"TLSv1", 3}, {u"TLSv1.1", 4}, {u"TLSv1.2", 5}, {u"TLSv1.3", 6}};
    int code = 0;
    if (!Code(versions, Value(script, statement, statement.parameters[0]), code))
        return ReportId(script, statement, IDS_INVALID, 1);
    // The same statement runs again once the handshake has ended; the window runs meanwhile.
    state.tlsPending = true;
    state.tlsDone = false;
    script.SetCurrentStatement(script.CurrentStatement() - 1);
    ScriptHost& host = script.Host();
    const std::uint32_t id = script.Id();
    // The callback carries the script's number, not its pointer: the script may end during the
    // handshake, and Find then gives null. The host is held by reference and must outlive the
    // callback.
    script.Frame().Sessions().StartTls(*session, code, [&host, id](const QString& error) {
        CTermoraScript* waiting = host.Find(id);
        // Also ignores a second call, since the first one clears tlsPending.
        if (!waiting || !waiting->Automation().tlsPending)
            return;
        ScriptAutomationState& outcome = waiting->Automation();
        outcome.tlsPending = false;
        outcome.tlsDone = true;
        outcome.tlsError = error;
        waiting->Resume();
    });
    return ScriptSuspended;
}

// The checks come before the first change, so a refused statement leaves the session's printer as
// it was. The first successful one saves the settings in use, and "restore" or "reset" puts those
// back.
ScriptResult ScriptSessionCommands::CmdSetPrt(CTermoraScript& script, ScriptStatement& statement)
{
    ScriptResult result = ScriptContinue;
    if (!CountOk(script, statement, 1, 3, result))
        return result;
    SessionAutomation* session = script.Session();
    if (!session)
        return ReportId(script, statement, IDS_NOT_ACTIVE);
    ScriptSessionPort& port = script.Frame().Sessions();
    ScriptAutomationState& state = script.Automation();
    const QStringList& parameters = statement.parameters;
    const QString printer = Value(script, statement, parameters[0]);
    if (printer.compare(u"restore", Qt::CaseInsensitive) == 0
        || printer.compare(u"reset", Qt::CaseInsensitive) == 0) {
        if (parameters.size() > 1)
            return ReportId(script, statement, IDS_TOO_MANY);
        // While this is false no "setprt" has changed anything, so the statement does nothing. The
        // saved settings stay for another restore.
        if (state.printerSaved)
            port.SetPrinter(*session, state.savedPrinter);
        return ScriptContinue;
    }
    bool landscape = false;
    QString tray;
    int trayParameter = 0;
    // Orientation and tray may come in any order; when one is repeated, the last counts.
    for (int i = 1; i < parameters.size(); ++i) {
        const QString& parameter = parameters[i];
        if (IsOption(parameter, u"TRAY(")) {
            const qsizetype open = parameter.indexOf(u'(');
            // Drops the opening part and the closing bracket: TRAY(Upper) has 11 characters with
            // the opening bracket at 4, so 5 are taken from index 5.
            QString inner = parameter.mid(open + 1, parameter.size() - open - 2);
            tray = script.TakeToken(inner);
            if (!inner.trimmed().isEmpty())
                return ReportId(script, statement, IDS_INVALID, i + 1);
            // Kept for the report below, since the tray can be checked only when the printer is
            // known.
            trayParameter = i + 1;
            continue;
        }
        const QString orientation = Value(script, statement, parameter);
        if (orientation.compare(u"P", Qt::CaseInsensitive) == 0)
            landscape = false;
        else if (orientation.compare(u"L", Qt::CaseInsensitive) == 0)
            landscape = true;
        else
            return ReportId(script, statement, IDS_INVALID, i + 1);
    }
    ScriptSessionPort::PrinterSettings settings;
    settings.landscape = landscape;
    // "application default" leaves the name unset, and an empty name skips the test for an
    // installed printer.
    if (printer.compare(u"application default", Qt::CaseInsensitive) != 0) {
        if (!printer.isEmpty() && !port.IsInstalledPrinter(printer))
            return ReportId(script, statement, IDS_PRINTER_MISSING);
        settings.name = printer;
    }
    if (!tray.isEmpty()) {
        std::vector<ScriptSessionPort::PaperBin> bins;
        bool found = false;
        // Bins that cannot be read leave found false, so a tray asked for is reported and not
        // silently ignored.
        if (port.PrinterBins(settings.name, bins))
            for (const ScriptSessionPort::PaperBin& bin : bins)
                if (bin.name.trimmed().compare(tray, Qt::CaseInsensitive) == 0) {
                    settings.tray = bin.number;
                    found = true;
                    break;
                }
        if (!found)
            return ReportId(script, statement, IDS_INVALID, trayParameter);
    }
    // Only the first change saves; a second would otherwise overwrite the earlier settings with
    // the script's own.
    if (!state.printerSaved) {
        state.savedPrinter = port.Printer(*session);
        state.printerSaved = true;
    }
    port.SetPrinter(*session, settings);
    return ScriptContinue;
}

// The first run reads the keywords, fills a TransferRequest and starts the transfer; later runs
// come from the timer and only poll it until it is over. transferActive tells the two apart.
ScriptResult ScriptSessionCommands::CmdFileTransfer(CTermoraScript& script,
                                                    ScriptStatement& statement)
{
    SessionAutomation* session = script.Session();
    if (!session)
        return ReportId(script, statement, IDS_NOT_ACTIVE);
    ScriptAutomationState& state = script.Automation();
    if (state.transferActive) {
        const SessionAutomation::TransferState transfer = session->Transfer();
        if (transfer.active) {
            script.SetCurrentStatement(script.CurrentStatement() - 1);
            return script.StartTimer(statement, kTransferPollMs);
        }
        // Cleared before the outcome is reported, so the next "filetransfer" starts a new
        // transfer.
        state.transferActive = false;
        // The outcome: a PC file that failed here, or the host's message when it is not its
        // completion message.
        if (!transfer.error.isEmpty())
            return Report(script, statement, transfer.error);
        if (!transfer.message.isEmpty() && !transfer::IsCompletionMessage(transfer.message))
            return Report(script, statement, transfer.message);
        return ScriptContinue;
    }
    // The order must match the keywords array, as one index serves both that and values.
    enum { Operation, HostFile, PcFile, Opsys, Lrecl, Recfm, PcOptions, Blksize, Language, Program,
           Options, Mode, BufferSize, KeywordCount };
    static const char16_t* const keywords[KeywordCount] = {
        u"Operation", u"HostFile", u"PCFile", u"Opsys", u"Lrecl", u"Recfm", u"PCOptions",
        u"Blksize", u"Language", u"Program", u"Options", u"Mode", u"BufferSize"};
    QString values[KeywordCount];
    QString invalid;
    for (const QString& parameter : statement.parameters) {
        // Split at the first equals sign, so a value may hold others.
        const qsizetype equals = parameter.indexOf(u'=');
        const QString keyword = equals < 0 ? QString() : parameter.left(equals).trimmed();
        const QString value = equals < 0 ? parameter.trimmed() : parameter.mid(equals + 1).trimmed();
        int index = 0;
        while (index < KeywordCount
               && keyword.compare(QStringView(keywords[index]), Qt::CaseInsensitive) != 0)
            ++index;
        if (index == KeywordCount) {
            invalid += keyword + u'\n';
            continue;
        }
        if (!values[index].isEmpty())
            return ReportId(script, statement, IDS_KEYWORD_TWICE,
                            QString::fromUtf16(keywords[index]));
        values[index] = value;
    }
    QString missing;
    // The missing names go into one report, and it comes before the one for unknown keywords.
    for (int index : {Operation, HostFile, PcFile, Opsys})
        if (values[index].isEmpty())
            missing += QString::fromUtf16(keywords[index]) + u'\n';
    if (!missing.isEmpty())
        return ReportId(script, statement, IDS_KEYWORDS_REQUIRED, missing);
    if (!invalid.isEmpty())
        return ReportId(script, statement, IDS_KEYWORDS_INVALID, invalid);
    // Evaluated only after the split, so an equals sign or keyword name that comes from evaluation
    // is taken as plain text.
    for (QString& value : values)
        value = Value(script, statement, value);

    TransferRequest request;
    const QString operation = values[Operation].toLower();
    if (operation != u"send" && operation != u"receive")
        return ReportId(script, statement, IDS_BAD_OPERATION, QStringLiteral("Operation"));
    const bool receive = operation == u"receive";
    int code = 0;
    if (!Code(kOpsys, values[Opsys], code))
        return ReportId(script, statement, IDS_BAD_OPSYS, QStringLiteral("Opsys"), values[Opsys]);
    request.hostSystem = transfer::HostSystem(code);
    // Record settings count only when sending and PCOptions only when receiving; a value given for
    // the other direction is not checked.
    if (!receive) {
        if (!values[Lrecl].isEmpty() && !NumberBetween(values[Lrecl], 1, 32760, request.lrecl))
            return ReportId(script, statement, IDS_BAD_LRECL, QStringLiteral("Lrecl"));
        if (!Code(kRecfm, values[Recfm], code))
            return ReportId(script, statement, IDS_BAD_RECFM, QStringLiteral("Recfm"));
        request.recordFormat = transfer::RecordFormat(code);
        // Used for MVS/TSO only; with another host system a block size is passed over without a
        // report.
        if (request.hostSystem == transfer::HostSystem::MvsTso && !values[Blksize].isEmpty()
            && !NumberBetween(values[Blksize], 1, 32760, request.blksize))
            return ReportId(script, statement, IDS_BAD_BLKSIZE, QStringLiteral("Blksize"));
    } else if (!Code(kPcOptions, values[PcOptions], code)) {
        return ReportId(script, statement, IDS_BAD_PCOPTIONS, QStringLiteral("PCOptions"));
    } else {
        request.pcFileMode = transfer::PcFileMode(code);
    }
    // The option bits start as BINARY, NOCRLF and TRUNC; a later word wins.
    std::uint8_t flags = 0;
    QStringList extra;
    // ASCII CRLF XYZ sets two bits and leaves XYZ, in its own spelling, for request.options; ASCII
    // BINARY ends with the Ascii bit clear.
    for (const QString& word : values[Options].split(u' ', Qt::SkipEmptyParts)) {
        const QString upper = word.toUpper();
        if (upper == u"ASCII")
            flags |= transfer::Ascii;
        else if (upper == u"BINARY")
            flags &= std::uint8_t(~transfer::Ascii);
        else if (upper == u"CRLF")
            flags |= transfer::Crlf;
        else if (upper == u"NOCRLF")
            flags &= std::uint8_t(~transfer::Crlf);
        else if (upper == u"NOTRUNC")
            flags |= transfer::NoTrunc;
        else if (upper == u"TRUNC")
            flags &= std::uint8_t(~transfer::NoTrunc);
        else
            extra.append(word);
    }
    request.options = extra.join(u' ');
    if (!Code(kMode, values[Mode], code))
        return ReportId(script, statement, IDS_BAD_MODE, QStringLiteral("Mode"));
    flags |= std::uint8_t(code);
    if (!values[BufferSize].isEmpty()
        && !NumberBetween(values[BufferSize], 512, 65535, request.bufferSize))
        return ReportId(script, statement, IDS_BAD_BUFFERSIZE, QStringLiteral("BufferSize"));
    if (receive)
        flags |= transfer::Download;
    // The script reports what goes wrong: the transfer shows no message boxes of its own.
    request.flags = flags | transfer::Quiet;
    request.pcFile = values[PcFile];
    request.hostFile = values[HostFile];
    request.codePageFile = values[Language];
    request.program = values[Program];

    // A code page that cannot be loaded: OK goes on with the built-in code page (the session
    // falls back to it by itself), Cancel ends the script.
    if (!request.codePageFile.isEmpty() && !CodePageLoads(script, request.codePageFile)) {
        const ScriptResult answer =
            ReportId(script, statement, IDS_CODE_PAGE_FAILED, request.codePageFile);
        if (answer != ScriptContinue)
            return answer;
    }
    const transfer::StartResult started = session->StartTransfer(request);
    if (started != transfer::StartResult::Started)
        return Report(script, statement, TransferRefusal(started, session->Transfer().message));
    state.transferActive = true;
    // The timer's next step runs this statement again, now in the polling branch above.
    script.SetCurrentStatement(script.CurrentStatement() - 1);
    return script.StartTimer(statement, kTransferFirstPollMs);
}
