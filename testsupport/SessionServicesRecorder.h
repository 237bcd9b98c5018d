#pragma once
// SessionServicesRecorder: the session as a terminal family sees it, for testing a family without
// a session or a socket. It holds a screen buffer, a cursor and the settings a family reads (set
// them directly), and writes one line into `log` for each call that reaches beyond the screen
// buffer:
//   send 1b 5b 41      SendToHost, the bytes in hex
//   clear              ClearScreen
//   cursor 1,5         MoveCursor, as row,column after wrapping into the screen
//   hide caret         HideCaret
//   invalidate         InvalidateView
//   status "text"      ShowStatusMessage
//   bell               Bell
//   trace ; text       TraceLine
// Reads (sizes, cells, clock, options, code page) write nothing; MarkScreenChanged sets
// `screenChanged`, which ClearScreen also sets.

#include "termora/engine/SessionServices.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace testsupport {

class SessionServicesRecorder : public SessionServices
{
public:
    SessionServicesRecorder(int rows = 24, int columns = 80) : rows(rows), columns(columns) {}

    // The lines written since the last call.
    QStringList TakeLog() { return std::exchange(log, QStringList()); }

    int SendToHost(const std::uint8_t* bytes, int count) override
    {
        const QByteArray data(reinterpret_cast<const char*>(bytes), count);
        log.append(QStringLiteral("send ") + QString::fromLatin1(data.toHex(' ')));
        return count;
    }
    int Rows() const override { return rows; }
    int Columns() const override { return columns; }
    std::span<ScreenCell> ScreenCells() override { return cells; }
    void ClearScreen(const ScreenCell& blank) override
    {
        cells.assign(std::size_t(rows * columns), blank);
        cursor = 0;
        screenChanged = true;
        log.append(QStringLiteral("clear"));
    }
    void MarkScreenChanged() override { screenChanged = true; }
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
    std::int64_t CurrentTime() const override { return now; }
    std::uint32_t TerminalOptions() const override { return terminalOptions; }
    int AnsiCodePage() const override { return ansiCodePage; }

    int rows;
    int columns;
    std::vector<ScreenCell> cells;
    int cursor = 0;
    bool screenChanged = false;
    std::int64_t now = 1'700'000'000;
    std::uint32_t terminalOptions = 0;
    int ansiCodePage = 1252;
    QStringList log;
};

} // namespace testsupport
