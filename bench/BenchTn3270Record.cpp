// bench_tn3270_record: how fast a 3270 session takes a full screen from the host.
//
// Builds one Erase/Write Alternate record for a 43 x 80 colour screen (3279 model 4): every row
// begins with an SBA, a coloured protected label field (SFE with field attribute and colour), an
// unprotected input field (SF) and a protected field behind it, all with text; an IC ends it. The
// record, ended by IAC EOR, is fed through a session in record mode (its received-data path, as
// the socket delivers it) in a loop, and the program prints records per second and nanoseconds
// per byte. Beside it, the same bytes go through a plain TCP connection on 127.0.0.1 in the same
// run, as a figure of what moving them costs at all, and the ratio of the two.
//
// It measures and prints; it asserts nothing about time. Usage: bench_tn3270_record [records]
#include "bench/TcpLoopback.h"
#include "testsupport/SessionTestSupport.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRows = 43;
constexpr int kColumns = 80;

// The 6-bit codes of a 12-bit buffer address.
constexpr std::uint8_t kAddressCodes[64] = {
    0x40, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
};

void AppendAddress(QByteArray& record, int address)
{
    record.append(char(kAddressCodes[(address >> 6) & 0x3F]));
    record.append(char(kAddressCodes[address & 0x3F]));
}

// Text in EBCDIC: upper-case letters and digits in turn.
void AppendText(QByteArray& record, int count, int seed)
{
    static constexpr std::uint8_t kLetters[] = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8,
                                                0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7,
                                                0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7,
                                                0xE8, 0xE9, 0xF0, 0xF1, 0xF2, 0xF3, 0x40};
    for (int i = 0; i < count; ++i)
        record.append(char(kLetters[(seed + i) % int(sizeof kLetters)]));
}

// The screen as one record with its IAC EOR.
QByteArray BuildRecord()
{
    QByteArray record;
    record.append(char(0x7E));  // Erase/Write Alternate
    record.append(char(0xC3));  // WCC: reset, keyboard restore, MDT reset
    for (int row = 0; row < kRows; ++row) {
        const int start = row * kColumns;
        record.append(char(0x11));  // SBA
        AppendAddress(record, start);
        record.append(char(0x29));  // SFE, two pairs
        record.append(char(0x02));
        record.append(char(0xC0));  // field attribute: protected
        record.append(char(0x60));
        record.append(char(0x42));  // foreground colour, blue to white
        record.append(char(0xF1 + row % 7));
        AppendText(record, 30, row);
        record.append(char(0x1D));  // SF: unprotected input field
        record.append(char(0x40));
        AppendText(record, 28, row * 3);
        record.append(char(0x1D));  // SF: protected, intensified
        record.append(char(0xE8));
        AppendText(record, 18, row * 7);
    }
    record.append(char(0x11));
    AppendAddress(record, 1 * kColumns + 32);
    record.append(char(0x13));  // IC
    record.append(char(0xFF));  // IAC EOR
    record.append(char(0xEF));
    return record;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;

    sessiontest::SessionBed bed;
    bed.SetFamily(kFamily3279, kRows, kColumns);
    auto session = bed.MakeSession();
    session->PretendConnected();
    session->ApplySettings();
    session->InstallPersonality(session->CurrentFamily());
    // The host agrees BINARY and END-OF-RECORD both ways: the session switches to record mode.
    session->Receive(QByteArray("\xFF\xFD\x00\xFF\xFB\x00\xFF\xFD\x19\xFF\xFB\x19", 12));
    session->TakeSent();
    const bool recordMode = IsRecordFamily(session->CurrentFamily());

    const QByteArray record = BuildRecord();
    // One pass before the clock runs: buffers grow to their size.
    session->Receive(record);
    session->TakeSent();

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        session->Receive(record);
        session->TakeSent();
    }
    const double sessionSeconds = bench::SecondsSince(start);
    const double bytes = double(record.size()) * count;
    const double tcpSeconds = bench::TcpLoopbackSeconds(record, count);

    std::printf("3270 record: Erase/Write Alternate, %d x %d, %lld bytes with IAC EOR\n", kRows,
                kColumns, static_cast<long long>(record.size()));
    std::printf("session in record mode: %s; 3270 family takes records: %s\n",
                recordMode ? "yes" : "NO", session->Personality().HostData ? "yes" : "no");
    std::printf("screen after the record: %d x %d, cursor at row %d column %d\n",
                session->Rows(), session->Columns(),
                session->CursorAddress() / std::max(session->Columns(), 1),
                session->CursorAddress() % std::max(session->Columns(), 1));
    std::printf("session:      %d records in %.3f s: %.0f records/s, %.2f ns/byte\n", count,
                sessionSeconds, count / sessionSeconds, sessionSeconds * 1e9 / bytes);
    if (tcpSeconds > 0) {
        std::printf("tcp loopback: %d records in %.3f s: %.0f records/s, %.2f ns/byte\n", count,
                    tcpSeconds, count / tcpSeconds, tcpSeconds * 1e9 / bytes);
        std::printf("ratio session/tcp: %.2f\n", sessionSeconds / tcpSeconds);
    } else {
        std::printf("tcp loopback: could not be measured\n");
    }
    return 0;
}
