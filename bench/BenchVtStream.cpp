// bench_vt_stream: how fast the character families take a host's terminal output, beside libvterm.
//
// Generates, from a fixed seed, 16 MB of what a host typically writes to a 24 x 80 terminal: lines
// of text (some with UTF-8 letters) ended by CR LF, so that the screen scrolls at the bottom;
// colours and renditions (SGR); cursor positioning (CUP) with erasing (EL, ED); a scroll region
// (DECSTBM) that scrolls on its own. The stream goes in 4 KiB chunks through a VT220 family (its
// cell ring with 1000 lines of scroll-back, UTF-8 as the code page, against the recorder of the
// session's services) and, in the same run, through libvterm (vterm_input_write on a 24 x 80 VTerm
// with a screen whose scrolled-off lines are copied into a history as large as the family's). It
// prints MB/s for each, the ratio, and how many of the final screen rows read the same in both, as
// a check that both did the work.
//
// The family runs twice: with the session's debug trace closed (as users run it: no trace line is
// formatted) and with it open (a line for each sequence, kept by the recorder until the chunk
// ends), so that the closed trace's cost shows beside the open one's and libvterm's.
//
// It measures and prints; it asserts nothing about time. Usage: bench_vt_stream [megabytes]
#include "termora/engine/vt/VtFamily.h"
#include "testsupport/SessionServicesRecorder.h"

#if TERMORA_HAVE_VTERM
#include <vterm.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

namespace {

constexpr int kRows = 24;
constexpr int kColumns = 80;
constexpr qsizetype kChunk = 4096;
constexpr int kRuns = 3;
constexpr int kScrollBack = 1000;

class StreamWriter
{
public:
    explicit StreamWriter(std::uint32_t seed) : m_random(seed) {}

    QByteArray Build(qsizetype size)
    {
        QByteArray stream;
        stream.reserve(size + 4096);
        stream += "\x1b[2J\x1b[H";
        while (stream.size() < size) {
            const unsigned kind = Below(100);
            if (kind < 55)
                TextLine(stream);
            else if (kind < 75)
                ColouredLine(stream);
            else if (kind < 88)
                PositionAndErase(stream);
            else if (kind < 96)
                ScrollRegion(stream);
            else
                stream += "\x1b[2J\x1b[H";
        }
        return stream;
    }

private:
    unsigned Below(unsigned limit) { return unsigned(m_random() % limit); }

    void Word(QByteArray& out)
    {
        static const char* const kWords[] = {
            "the",     "session", "host",   "terminal", "screen", "line",   "data",  "ready",
            "total",   "error",   "warning", "file",    "copied", "bytes",  "users", "load",
            "average", "process", "memory", "swap",     "kernel", "module", "done",  "failed",
            "grüße",   "straße",  "café",   "naïve",    "€100",   "—",      "日本",  "✓",
        };
        out += kWords[Below(std::size(kWords))];
        if (Below(6) == 0)
            out += QByteArray::number(Below(100000));
    }

    // Words up to about `width` columns.
    void Words(QByteArray& out, int width)
    {
        const qsizetype start = out.size();
        while (out.size() - start < width - 10) {
            Word(out);
            out += ' ';
        }
    }

    void TextLine(QByteArray& out)
    {
        Words(out, 20 + int(Below(60)));
        out += "\r\n";
    }

    void ColouredLine(QByteArray& out)
    {
        for (int part = 0, parts = 1 + int(Below(5)); part < parts; ++part) {
            out += "\x1b[";
            if (Below(3) == 0)
                out += "1;";
            out += QByteArray::number(30 + Below(8)) + ';' + QByteArray::number(40 + Below(8))
                + 'm';
            Words(out, 10 + int(Below(12)));
        }
        out += "\x1b[0m\r\n";
    }

    void PositionAndErase(QByteArray& out)
    {
        out += "\x1b[" + QByteArray::number(1 + Below(kRows)) + ';'
            + QByteArray::number(1 + Below(kColumns)) + 'H';
        static const char* const kErase[] = {"\x1b[K", "\x1b[1K", "\x1b[2K", "\x1b[J", "\x1b[1J"};
        out += kErase[Below(std::size(kErase))];
        Words(out, 10 + int(Below(30)));
        out += "\x1b[" + QByteArray::number(kRows) + ";1H";
    }

    void ScrollRegion(QByteArray& out)
    {
        const unsigned top = 2 + Below(8);
        const unsigned bottom = top + 4 + Below(unsigned(kRows) - top - 4);
        out += "\x1b[" + QByteArray::number(top) + ';' + QByteArray::number(bottom) + 'r';
        out += "\x1b[" + QByteArray::number(bottom) + ";1H";
        for (int line = 0, lines = 5 + int(Below(20)); line < lines; ++line)
            TextLine(out);
        out += "\x1b[r\x1b[" + QByteArray::number(kRows) + ";1H";
    }

    std::mt19937 m_random;
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QString Trimmed(QString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

struct VtRun {
    double seconds = 0;
    QStringList rows;
    int historyLines = 0;
    int scrollBackLimit = 0;
    // The trace lines the family wrote.
    qsizetype traceLines = 0;
};

VtRun RunFamily(const QByteArray& stream, bool tracing)
{
    testsupport::SessionServicesRecorder session(kRows, kColumns);
    session.tracing = tracing;
    session.ansiCodePage = 65001;
    session.scrollBackCapacity = kScrollBack;
    VtFamily vt(session);
    vt.Install(260);
    session.TakeLog();

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.constData());
    qsizetype traceLines = 0;
    const auto start = std::chrono::steady_clock::now();
    for (qsizetype chunk = 0; chunk < stream.size(); chunk += kChunk) {
        const int end = int(std::min(stream.size(), chunk + kChunk));
        for (int at = int(chunk); at < end;) {
            const int taken = vt.HostData(end - at, bytes + at);
            if (taken <= 0) {
                std::fprintf(stderr, "the family stopped taking data at byte %d\n", at);
                std::exit(1);
            }
            at += taken;
        }
        for (const QString& line : session.log)
            traceLines += line.startsWith(QLatin1String("trace ")) ? 1 : 0;
        session.log.clear();
    }
    VtRun run;
    run.seconds = SecondsSince(start);
    run.traceLines = traceLines;
    for (int row = 0; row < kRows; ++row)
        run.rows.append(Trimmed(vt.RowText(row)));
    run.historyLines = vt.Screen().HistoryLines();
    run.scrollBackLimit = vt.Screen().ScrollBackLimit();
    return run;
}

#if TERMORA_HAVE_VTERM
// libvterm's scrolled-off lines, copied as the family's ring keeps them.
struct VtermHistory {
    std::deque<std::vector<VTermScreenCell>> lines;
    std::size_t limit = 0;
};

int PushLine(int columns, const VTermScreenCell* cells, void* user)
{
    auto* history = static_cast<VtermHistory*>(user);
    if (history->limit == 0)
        return 1;
    if (history->lines.size() == history->limit)
        history->lines.pop_front();
    history->lines.emplace_back(cells, cells + columns);
    return 1;
}

void DropOutput(const char*, size_t, void*) {}

VtRun RunVterm(const QByteArray& stream, int scrollBackLimit)
{
    VTerm* terminal = vterm_new(kRows, kColumns);
    vterm_set_utf8(terminal, 1);
    vterm_output_set_callback(terminal, DropOutput, nullptr);
    VTermScreen* screen = vterm_obtain_screen(terminal);
    VtermHistory history;
    history.limit = std::size_t(std::max(scrollBackLimit, 0));
    VTermScreenCallbacks callbacks {};
    callbacks.sb_pushline = PushLine;
    vterm_screen_set_callbacks(screen, &callbacks, &history);
    vterm_screen_reset(screen, 1);

    const auto start = std::chrono::steady_clock::now();
    for (qsizetype chunk = 0; chunk < stream.size(); chunk += kChunk)
        vterm_input_write(terminal, stream.constData() + chunk,
                          std::size_t(std::min(kChunk, stream.size() - chunk)));
    vterm_screen_flush_damage(screen);
    VtRun run;
    run.seconds = SecondsSince(start);
    for (int row = 0; row < kRows; ++row) {
        char text[kColumns * 8];
        const VTermRect rect {row, row + 1, 0, kColumns};
        const std::size_t length = vterm_screen_get_text(screen, text, sizeof text, rect);
        run.rows.append(Trimmed(QString::fromUtf8(text, qsizetype(length))));
    }
    run.historyLines = int(history.lines.size());
    vterm_free(terminal);
    return run;
}
#endif

double Megabytes(qsizetype bytes) { return double(bytes) / (1024.0 * 1024.0); }

} // namespace

int main(int argc, char** argv)
{
    const int megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 16;
    const QByteArray stream = StreamWriter(20261214).Build(qsizetype(megabytes) * 1024 * 1024);
    std::printf("stream: %.1f MB of terminal output (text, SGR, CUP, EL/ED, DECSTBM, UTF-8), "
                "%lld-byte chunks, best of %d runs\n",
                Megabytes(stream.size()), static_cast<long long>(kChunk), kRuns);

    VtRun family = RunFamily(stream, false);
    for (int run = 1; run < kRuns; ++run)
        family.seconds = std::min(family.seconds, RunFamily(stream, false).seconds);
    const double familyRate = Megabytes(stream.size()) / family.seconds;
    std::printf("VT family:  %.3f s, %.1f MB/s (trace closed; history %d of %d lines)\n",
                family.seconds, familyRate, family.historyLines, family.scrollBackLimit);
    VtRun traced = RunFamily(stream, true);
    for (int run = 1; run < kRuns; ++run)
        traced.seconds = std::min(traced.seconds, RunFamily(stream, true).seconds);
    const double tracedRate = Megabytes(stream.size()) / traced.seconds;
    std::printf("VT family:  %.3f s, %.1f MB/s (trace open: %lld trace lines; closed: %lld)\n",
                traced.seconds, tracedRate, static_cast<long long>(traced.traceLines),
                static_cast<long long>(family.traceLines));
    std::printf("ratio trace closed/open (throughput): %.2f\n", familyRate / tracedRate);

#if TERMORA_HAVE_VTERM
    VtRun vterm = RunVterm(stream, family.scrollBackLimit);
    for (int run = 1; run < kRuns; ++run)
        vterm.seconds = std::min(vterm.seconds, RunVterm(stream, family.scrollBackLimit).seconds);
    const double vtermRate = Megabytes(stream.size()) / vterm.seconds;
    std::printf("libvterm:   %.3f s, %.1f MB/s (history %d lines)\n", vterm.seconds, vtermRate,
                vterm.historyLines);
    std::printf("ratio VT family/libvterm (throughput): %.2f\n", familyRate / vtermRate);
    int same = 0;
    for (int row = 0; row < kRows; ++row)
        same += family.rows[row] == vterm.rows[row] ? 1 : 0;
    std::printf("final screen: %d of %d rows read the same in both\n", same, kRows);
    if (same != kRows) {
        for (int row = 0; row < kRows; ++row)
            if (family.rows[row] != vterm.rows[row])
                std::printf("  row %2d family:   %s\n  row %2d libvterm: %s\n", row,
                            qPrintable(family.rows[row]), row, qPrintable(vterm.rows[row]));
    }
#else
    std::printf("libvterm: not installed (package libvterm-dev), not measured\n");
#endif
    return 0;
}
