#pragma once
// SessionServicesRecorder: the session as a terminal family sees it, for testing a family without
// a session or a socket. It holds a screen buffer, a cursor and the settings a family reads (set
// them directly), and writes one line into `log` for each call that reaches beyond the screen
// buffer:
//   send 1b 5b 41      SendToHost, the bytes in hex (SendHostData, SendHostRecord as they go)
//   clear              ClearScreen
//   cursor 1,5         MoveCursor, as row,column after wrapping into the screen
//   hide caret         HideCaret
//   invalidate         InvalidateView
//   status "text"      ShowStatusMessage
//   bell               Bell
//   trace ; text       TraceLine (the families' debug lines only while `tracing` is set)
//   line 41 42         WriteLineModeText, the bytes in hex ("line host 41 42" for host codes)
//   save history       SaveScreenHistory
//   clear history      ClearScreenHistory
//   alert 48           Alert, by kind
//   insert on          SetInsertMode (on or off)
//   changed 5 now      ScreenChanged, with the previous cursor ("later" when not at once)
//   suspend on         SuspendCursorUpdates (on or off)
//   unlocked           KeyboardUnlocked
//   clear tips         ClearFieldTips
//   tip 0 "text"       AddFieldTip, by address (the cell rectangle goes to `tipRects`)
//   push 2 32913       PushTypeAhead, kind and value (refused when `typeAheadRefused` is set)
//   clear type-ahead   ClearTypeAhead
//   key 32913          RunKeyFunction (the 3270 mouse actions' other functions)
//   clock start        StartResponseClock ("clock stop" for StopResponseClock)
//   flush              FlushOutput
//   message 20416 a b  ShowFormattedMessage, the text number and its two arguments
//   end selection      EndSelection
//   select 0,1 5x1     SelectCells, left,top widthxheight
//   select word 3,4    SelectWordAt, column,row
//   hotspot 3,4        OpenHotspot (answers `hotspot`)
//   paste position 5   AdvancePastePosition
// TypeKeyCharacter calls `typeKeyCharacter` (a test sets it to the family's TypeChar) and logs
// nothing itself.
// Reads (sizes, cells, clock, options, code page, shown) and PutChar write nothing;
// MarkScreenChanged sets `screenChanged`, which ClearScreen and PutChar also set.

#include "common/CTermoraCodePage.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/telnet/TelnetData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace testsupport {

class SessionServicesRecorder : public SessionServices
{
public:
    SessionServicesRecorder(int rows = 24, int columns = 80) : rows(rows), columns(columns) {}

    // The lines written since the last call.
    QStringList TakeLog() { return std::exchange(log, QStringList()); }
    // The "trace" lines of the log since the last take (the whole log is taken).
    QStringList TakeTraceLines()
    {
        QStringList lines;
        for (const QString& line : TakeLog())
            if (line.startsWith(QStringLiteral("trace")))
                lines.append(line);
        return lines;
    }

    int SendToHost(const std::uint8_t* bytes, int count) override
    {
        const QByteArray data(reinterpret_cast<const char*>(bytes), count);
        log.append(QStringLiteral("send ") + QString::fromLatin1(data.toHex(' ')));
        return count;
    }
    // Data as the session sends it: 0xFF doubled while `telnetOnConnection` is set.
    int SendHostData(const std::uint8_t* bytes, int count) override
    {
        const QByteArray data = HostData(bytes, count);
        return SendToHost(reinterpret_cast<const std::uint8_t*>(data.constData()), int(data.size()));
    }
    int SendHostRecord(const std::uint8_t* bytes, int count) override
    {
        const QByteArray record = HostData(bytes, count) + QByteArray("\xff\xef", 2);
        return SendToHost(reinterpret_cast<const std::uint8_t*>(record.constData()),
                          int(record.size()));
    }
    QByteArray HostData(const std::uint8_t* bytes, int count) const
    {
        QByteArray data;
        if (telnetOnConnection)
            telnet::AppendData(data, bytes, count);
        else
            data.append(reinterpret_cast<const char*>(bytes), count);
        return data;
    }
    int Rows() const override { return rows; }
    int Columns() const override { return columns; }
    std::span<ScreenCell> ScreenCells() override { return cells; }
    void ClearScreen(const ScreenCell& blank) override
    {
        cells.assign(std::size_t(rows * columns), blank);
        cursor = 0;
        screenChanged = true;
        ++screenChanges;
        log.append(QStringLiteral("clear"));
    }
    void MarkScreenChanged() override
    {
        screenChanged = true;
        ++screenChanges;
    }
    std::uint64_t ScreenChangeCount() const override { return screenChanges; }
    int CursorAddress() const override { return cursor; }
    void MoveCursor(int address) override
    {
        const int count = rows * columns;
        if (count <= 0)
            return;
        cursor = ((address % count) + count) % count;
        log.append(QStringLiteral("cursor %1,%2").arg(cursor / columns).arg(cursor % columns));
    }
    void HideCaret() override { log.append(QStringLiteral("hide caret")); }
    void InvalidateView() override { log.append(QStringLiteral("invalidate")); }
    void ShowStatusMessage(const QString& text) override
    {
        log.append(QStringLiteral("status \"%1\"").arg(text));
    }
    void Bell() override { log.append(QStringLiteral("bell")); }
    void TraceLine(char kind, const QString& text) override
    {
        log.append(QStringLiteral("trace %1 %2").arg(QChar(kind)).arg(text));
    }
    bool IsTracing() const override { return tracing; }
    bool tracing = false;
    int WriteLineModeText(const std::uint8_t* bytes, int count, bool hostCodes) override
    {
        const QByteArray data(reinterpret_cast<const char*>(bytes), count);
        log.append((hostCodes ? QStringLiteral("line host ") : QStringLiteral("line "))
                   + QString::fromLatin1(data.toHex(' ')));
        return count;
    }
    std::int64_t CurrentTime() const override { return now; }
    std::uint32_t TerminalOptions() const override { return terminalOptions; }
    int AnsiCodePage() const override { return ansiCodePage; }
    // The print jobs, logged:
    //   print 61 62           ReceivePrintData of text, the bytes in hex
    //   print data 41 42      ReceivePrintData of SCS data
    //   print data end        FinishPrintJob with its log line ("print end" without)
    //   print page 32767x80   SetJobPage
    //   print page profile    UseProfilePage
    //   printer log "line"    AddLogLine
    // A block is stored unless `printStores` is false; JobColumns is `printColumns`.
    class RecordingPrintJobs : public PrintJobSink
    {
    public:
        explicit RecordingPrintJobs(SessionServicesRecorder& owner) : m_owner(owner) {}
        void StartJob() override {}
        void SetJobPage(int lines, int columns) override
        {
            m_owner.log.append(QStringLiteral("print page %1x%2").arg(lines).arg(columns));
        }
        void UseProfilePage() override { m_owner.log.append(QStringLiteral("print page profile")); }
        int JobColumns() const override { return m_owner.printColumns; }
        bool KeepBlankLines() const override { return m_owner.printKeepsBlankLines; }
        bool ReceivePrintData(const QByteArray& data, PrintDataKind kind) override
        {
            m_owner.log.append((kind == PrintDataKind::Scs ? QStringLiteral("print data ")
                                                           : QStringLiteral("print "))
                               + QString::fromLatin1(data.toHex(' ')));
            return m_owner.printStores;
        }
        void FinishPrintJob(bool log) override
        {
            m_owner.log.append(log ? QStringLiteral("print data end") : QStringLiteral("print end"));
        }
        void AddLogLine(const QString& line) override
        {
            m_owner.log.append(QStringLiteral("printer log \"%1\"").arg(line));
        }

    private:
        SessionServicesRecorder& m_owner;
    };
    PrintJobSink& PrintJobs() override { return printJobs; }
    RecordingPrintJobs printJobs {*this};
    bool printStores = true;
    bool printKeepsBlankLines = false;
    int printColumns = 132;
    // The record families' services: the output buffer collects in `output` (0xFF doubled by
    // the escaped form); the sizes, TN3270E state and replies are fields set directly.
    void AppendOutput(const std::uint8_t* bytes, int count) override
    {
        output.append(reinterpret_cast<const char*>(bytes), count);
    }
    void AppendOutputEscaped(const std::uint8_t* bytes, int count) override
    {
        output.append(HostData(bytes, count));
    }
    int DefaultRows() const override { return defaultRows; }
    int DefaultColumns() const override { return defaultColumns; }
    int AlternateRows() const override { return alternateRows; }
    int AlternateColumns() const override { return alternateColumns; }
    void SetScreenSize(int newRows, int newColumns, int capacity) override
    {
        rows = newRows;
        columns = newColumns;
        const std::size_t needed = std::size_t(std::max(rows * columns, capacity));
        if (cells.size() < needed)
            cells.resize(needed);
    }
    void SetSendUnit(int bytes) override { sendUnit = bytes; }
    State3270E Get3270EState() const override { return state3270E; }
    void Set3270EState(State3270E state) override { state3270E = state; }
    std::uint32_t Functions3270E() const override { return functions3270E; }
    const QueryReplySet3270* QueryReplies() const override { return queryReplies; }
    std::pair<int, int> HostCodePageIds() const override { return hostCodePageIds; }
    bool DoubleByteMode() const override { return doubleByte; }
    std::pair<int, int> DbcsCodePageIds() const override { return dbcsCodePageIds; }
    // As the session does: a character above 255 fills two cells, high byte first.
    void PutChar(int position, unsigned character) override
    {
        const int count = std::min(rows * columns, int(cells.size()));
        const int width = character > 255 ? 2 : 1;
        if (position < 0 || position + width > count)
            return;
        if (width == 2)
            cells[std::size_t(position++)].character = std::uint8_t(character >> 8);
        cells[std::size_t(position)].character = std::uint8_t(character & 0xFF);
        screenChanged = true;
        ++screenChanges;
    }
    bool IsShown() const override { return shown; }
    // Through `codePage`, the built-in default unless a test loads another.
    char16_t FromHost(std::uint16_t hostCode) const override { return codePage.FromHost(hostCode); }
    std::uint8_t TextToHost(std::uint8_t textByte) const override
    {
        return codePage.GetTextToHostTable()[textByte];
    }
    IndFileTransfer* FileTransfer() override { return fileTransfer; }

    void SaveScreenHistory() override
    {
        historyEmpty = false;
        log.append(QStringLiteral("save history"));
    }
    void ClearScreenHistory() override
    {
        historyEmpty = true;
        log.append(QStringLiteral("clear history"));
    }
    bool ScreenHistoryEmpty() const override { return historyEmpty; }
    void Alert(unsigned kind) override { log.append(QStringLiteral("alert %1").arg(kind)); }
    bool InsertMode() const override { return insertMode; }
    void SetInsertMode(bool on) override
    {
        insertMode = on;
        log.append(on ? QStringLiteral("insert on") : QStringLiteral("insert off"));
    }
    void ScreenChanged(int previousCursor, bool updateNow) override
    {
        log.append(QStringLiteral("changed %1 %2")
                       .arg(previousCursor)
                       .arg(updateNow ? QStringLiteral("now") : QStringLiteral("later")));
    }
    void SuspendCursorUpdates(bool suspended) override
    {
        log.append(suspended ? QStringLiteral("suspend on") : QStringLiteral("suspend off"));
    }
    QRect SelectionRect() const override { return selection; }
    void KeyboardUnlocked() override { log.append(QStringLiteral("unlocked")); }
    void ClearFieldTips() override { log.append(QStringLiteral("clear tips")); }
    void AddFieldTip(int address, const QRect& cell, const QString& text) override
    {
        log.append(QStringLiteral("tip %1 \"%2\"").arg(address).arg(text));
        tipRects.push_back(cell);
    }
    bool PushTypeAhead(std::uint8_t kind, int value) override
    {
        log.append(QStringLiteral("push %1 %2").arg(kind).arg(value));
        return !typeAheadRefused;
    }
    bool TypeAheadWaiting() const override { return typeAheadWaiting; }
    void ClearTypeAhead() override { log.append(QStringLiteral("clear type-ahead")); }
    void ClearKeyMapped() override { keyMappedCleared = true; }
    void SetCursorBlink(bool on) override { cursorBlink = on; }
    std::uint32_t DisplayOptions() const override { return displayOptions; }
    std::uint32_t EditOptions() const override { return editOptions; }
    // The 3270 keyboard's services.
    std::uint32_t KeyboardOptions() const override { return keyboardOptions; }
    std::uint8_t HeldModifiers() const override { return heldModifiers; }
    QLocale::Language KeyboardLanguage() const override { return keyboardLanguage; }
    void RunKeyFunction(int functionId) override
    {
        log.append(QStringLiteral("key %1").arg(functionId));
    }
    int TypeKeyCharacter(char16_t character) override
    {
        return typeKeyCharacter ? typeKeyCharacter(character) : 0;
    }
    void StartResponseClock() override { log.append(QStringLiteral("clock start")); }
    void StopResponseClock() override { log.append(QStringLiteral("clock stop")); }
    void FlushOutput() override { log.append(QStringLiteral("flush")); }
    std::uint16_t CharacterToHost(char16_t character) const override
    {
        return codePage.ToHost(character);
    }
    QString AttentionKeyText(bool sysReq) const override
    {
        return sysReq ? sysreqKeyText : attnKeyText;
    }
    void ShowFormattedMessage(std::uint16_t textId, const QString& first,
                              const QString& second) override
    {
        log.append(QStringLiteral("message %1 %2 %3").arg(textId).arg(first, second));
    }
    void EndSelection() override { log.append(QStringLiteral("end selection")); }
    void SelectCells(const QRect& cells) override
    {
        log.append(QStringLiteral("select %1,%2 %3x%4")
                       .arg(cells.left())
                       .arg(cells.top())
                       .arg(cells.width())
                       .arg(cells.height()));
    }
    void SelectWordAt(int column, int row) override
    {
        log.append(QStringLiteral("select word %1,%2").arg(column).arg(row));
    }
    bool OpenHotspot(int column, int row) override
    {
        log.append(QStringLiteral("hotspot %1,%2").arg(column).arg(row));
        return hotspot;
    }
    void AdvancePastePosition(int count) override
    {
        log.append(QStringLiteral("paste position %1").arg(count));
    }

    // ---- Character families (VT): data stream ----
    //   history 25 +1      HistoryChanged: rows in use, lines added
    // The scroll-back capacity, logging and the answerback are the fields below.
    int ScrollBackCapacity() const override { return scrollBackCapacity; }
    void HistoryChanged(int rowsInUse, int linesAdded) override
    {
        log.append(QStringLiteral("history %1 +%2").arg(rowsInUse).arg(linesAdded));
    }
    bool LoggingOn() const override { return loggingOn; }
    QString AnswerbackText() const override { return answerback; }
    int scrollBackCapacity = 0;
    bool loggingOn = false;
    QString answerback;
    // -- end of VT data stream services --

    // ---- Character families (VT): command set ----
    //   title "text"       SetHostTitle
    //   host command "x"   RunHostCommand
    //   print screen       PrintScreen
    //   lay out            LayOutView
    void SetHostTitle(const QString& title) override
    {
        log.append(QStringLiteral("title \"%1\"").arg(title));
    }
    void RunHostCommand(const QString& command) override
    {
        log.append(QStringLiteral("host command \"%1\"").arg(command));
    }
    void PrintScreen() override { log.append(QStringLiteral("print screen")); }
    void LayOutView() override { log.append(QStringLiteral("lay out")); }
    // -- end of VT command set services --

    // ---- Character families (VT): keyboard and painting ----
    // Logs "scroll back 3" (ScrollBackTo, after clamping to 0..scrollBackCapacity), "live"
    // (ReturnToLiveScreen) and "log \"text\"" (LogText); the key sequences come from
    // `vtKeySequence` (none when unset).
    std::optional<QByteArray> VtKeySequence(int functionId, bool vt52) const override
    {
        return vtKeySequence ? vtKeySequence(functionId, vt52) : std::nullopt;
    }
    bool LocalEcho() const override { return localEcho; }
    bool TelnetOnConnection() const override { return telnetOnConnection; }
    bool SendsBinary() const override { return sendsBinary; }
    int ConfiguredFamily() const override { return configuredFamily; }
    int ScrollBackLines() const override { return scrollBack; }
    void ScrollBackTo(int lines) override
    {
        scrollBack = std::clamp(lines, 0, scrollBackCapacity);
        log.append(QStringLiteral("scroll back %1").arg(scrollBack));
    }
    void ReturnToLiveScreen() override
    {
        scrollBack = 0;
        log.append(QStringLiteral("live"));
    }
    bool FontHasLineDrawing() const override { return fontHasLineDrawing; }
    QString StatusText() const override { return statusText; }
    void LogText(const QString& text) override
    {
        log.append(QStringLiteral("log \"%1\"").arg(text));
    }
    std::function<std::optional<QByteArray>(int, bool)> vtKeySequence;
    bool localEcho = false;
    bool telnetOnConnection = true;
    bool sendsBinary = false;
    int configuredFamily = 259;
    int scrollBack = 0;
    bool fontHasLineDrawing = false;
    QString statusText;
    // -- end of VT keyboard and painting services --

    // ---- 5250 family ----
    //   pc command "x" wait   RunHostPcCommand ("nowait" when not waiting; answers `pcCommandRuns`)
    // The query response is `queryResponse5250` (empty: the model has none).
    std::span<const std::uint8_t> QueryResponse5250() const override { return queryResponse5250; }
    bool RunHostPcCommand(const QString& command, bool wait) override
    {
        log.append(QStringLiteral("pc command \"%1\" %2")
                       .arg(command, wait ? QStringLiteral("wait") : QStringLiteral("nowait")));
        return pcCommandRuns;
    }
    std::vector<std::uint8_t> queryResponse5250;
    bool pcCommandRuns = true;
    // -- end of 5250 family services --

    int rows;
    int columns;
    std::vector<ScreenCell> cells;
    int cursor = 0;
    bool screenChanged = false;
    std::uint64_t screenChanges = 0;
    std::int64_t now = 1'700'000'000;
    std::uint32_t terminalOptions = 0;
    int ansiCodePage = 1252;
    QStringList log;
    QByteArray output;
    int defaultRows = 24;
    int defaultColumns = 80;
    int alternateRows = 24;
    int alternateColumns = 80;
    int sendUnit = -1;
    State3270E state3270E = State3270EOff;
    // ClearKeyMapped was called.
    bool keyMappedCleared = false;
    // The caret's blink as SetCursorBlink left it.
    bool cursorBlink = true;
    std::uint32_t functions3270E = 0;
    const QueryReplySet3270* queryReplies = nullptr;
    // The session's transfer, when a test gives one.
    IndFileTransfer* fileTransfer = nullptr;
    std::pair<int, int> hostCodePageIds {0, 0};
    bool doubleByte = false;
    std::pair<int, int> dbcsCodePageIds {0, 0};
    bool shown = true;
    bool insertMode = false;
    // Set by SaveScreenHistory, cleared by ClearScreenHistory.
    bool historyEmpty = true;
    QRect selection;
    std::vector<QRect> tipRects;
    std::uint32_t displayOptions = 0;
    std::uint32_t editOptions = 0;
    bool typeAheadWaiting = false;
    bool typeAheadRefused = false;
    std::uint32_t keyboardOptions = 0;
    std::uint8_t heldModifiers = 0;
    QLocale::Language keyboardLanguage = QLocale::English;
    std::function<int(char16_t)> typeKeyCharacter;
    QString attnKeyText;
    QString sysreqKeyText;
    bool hotspot = false;
    CTermoraCodePage codePage;
};

} // namespace testsupport
