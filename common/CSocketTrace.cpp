/*
 * Formats trace records in memory and writes them to one open file, as readable text or as binary
 * records. Write and WriteHidden do nothing while the trace is closed or paused; the state lines
 * go straight to writeRecord, so a paused trace can still note that it is resumed or stopped.
 * writeRecord looks up the socket's peer, builds the complete output and hands it to writeAll in
 * one piece. m_fd alone decides whether the trace is active: writeAll closes the file on a
 * failure, and later records are dropped until the next Open.
 */
#include "common/CSocketTrace.h"

#include "common/CodePageConverter.h"
#include "common/ErrorText.h"
#include "common/FileErrorCause.h"
#include "common/WriteFailureText.h"
#include "platform/FileWriting.h"

#include <QFile>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned char kRecordMark = 0xFF;
// Counts the header from offset 2 to its end, the length field included: 2 + 16 + 4 + 8 + 26 + 2 =
// 58. The payload is not part of it; its own length stands in the header's last two bytes.
constexpr std::uint16_t kHeaderRest = 58; // header bytes after the length field at offset 2
constexpr qsizetype kMaxPayload = 0xFFFF;
constexpr int kDumpBytesPerLine = 32;
constexpr char kHiddenMask[] = "[hidden]";
constexpr unsigned kAnsiCodePage = 0;
// How long a pipe's reader may take nothing before the write fails.
constexpr int kPipeStallMs = 5000;

// The IPv4 peer of a socket; not known for no socket, a socket without a peer or an IPv6 one.
struct Peer
{
    bool known = false;
    std::uint32_t address = 0; // as in the socket address: network byte order
    std::uint16_t port = 0;    // host byte order
};

// A failed lookup is no error for the trace: the record is still written, only without the peer.
// The answer is that of the moment of writing, since writeRecord asks again for each record.
Peer peerOf(int socket)
{
    Peer peer;
    if (socket == 0)
        return peer;
    // Has room for an address of any family, so an IPv6 peer fits as well and is told apart by
    // ss_family.
    sockaddr_storage storage {};
    socklen_t length = sizeof storage;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&storage), &length) != 0
        || storage.ss_family != AF_INET)
        return peer;
    const auto* in = reinterpret_cast<const sockaddr_in*>(&storage);
    peer.known = true;
    peer.address = in->sin_addr.s_addr;
    peer.port = ntohs(in->sin_port);
    return peer;
}

// Writes byte by byte, so the file is little-endian whatever the machine: 58 becomes 3A 00. Bits
// above the lowest 16 are dropped.
void appendLe16(QByteArray& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void appendLe32(QByteArray& out, std::uint32_t value)
{
    appendLe16(out, value & 0xFFFF);
    appendLe16(out, value >> 16);
}

void appendBinaryRecord(QByteArray& out, char kind, const CSocketTrace::Time& time, int socket,
                        const Peer& peer, QByteArrayView payload)
{
    out += static_cast<char>(kRecordMark);
    out += kind;
    appendLe16(out, kHeaderRest);
    // SYSTEMTIME
    appendLe16(out, static_cast<unsigned>(time.utc.tm_year + 1900));
    appendLe16(out, static_cast<unsigned>(time.utc.tm_mon + 1));
    appendLe16(out, static_cast<unsigned>(time.utc.tm_wday));
    appendLe16(out, static_cast<unsigned>(time.utc.tm_mday));
    appendLe16(out, static_cast<unsigned>(time.utc.tm_hour));
    appendLe16(out, static_cast<unsigned>(time.utc.tm_min));
    appendLe16(out, static_cast<unsigned>(time.utc.tm_sec));
    appendLe16(out, static_cast<unsigned>(time.milliseconds));
    appendLe32(out, static_cast<std::uint32_t>(socket));
    if (peer.known) {
        // Already in network byte order, so the bytes are copied as they lie in memory instead of
        // going through appendLe32.
        out.append(reinterpret_cast<const char*>(&peer.address), sizeof peer.address);
        appendLe16(out, peer.port);
        appendLe16(out, AF_INET);
    } else {
        // Stands for address (4), port (2) and family (2), so the fields after it keep their
        // offsets when there is no peer.
        out.append(8, '\0');
    }
    out.append(26, '\0');
    // Fits 16 bits because writeRecord cuts payloads to kMaxPayload.
    appendLe16(out, static_cast<unsigned>(payload.size()));
    out.append(payload);
}

// "HH:MM:SS.mmm[ Socket=n (a.b.c.d:port)]: "
QByteArray textPrefix(const CSocketTrace::Time& time, int socket, const Peer& peer)
{
    QString prefix = QString::asprintf("%.2d:%.2d:%.2d.%.3d", time.utc.tm_hour, time.utc.tm_min,
                                       time.utc.tm_sec, time.milliseconds);
    if (peer.known) {
        char dotted[INET_ADDRSTRLEN] = {};
        in_addr address {};
        address.s_addr = peer.address;
        ::inet_ntop(AF_INET, &address, dotted, sizeof dotted);
        prefix += QString::asprintf(" Socket=%d (%s:%d)", socket, dotted, peer.port);
    }
    prefix += QStringLiteral(": ");
    return prefix.toLatin1();
}

// The character column starts at the same place in each line: 8 offset digits, 2 blanks, 64 hex
// digits, 8 blanks after the groups of four and 2 more after those of sixteen put it at column 84,
// counted from 0. bytes points at the line's first byte, while offset is only the number printed.
void appendDumpLine(QByteArray& out, const unsigned char* bytes, qsizetype offset, qsizetype count,
                    const unsigned char* table)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += QByteArray::number(static_cast<unsigned>(offset), 16).toUpper().rightJustified(8, '0');
    out += "  ";
    for (int i = 0; i < kDumpBytesPerLine; ++i) {
        if (i < count) {
            out += kHex[bytes[i] >> 4];
            out += kHex[bytes[i] & 0x0F];
        } else {
            out += "  ";
        }
        if ((i + 1) % 4 == 0)
            out += ' ';
        if ((i + 1) % 16 == 0)
            out += ' ';
    }
    for (qsizetype i = 0; i < count; ++i) {
        // The table is applied before the range check, so whatever it turns into a control
        // character still becomes a dot.
        const unsigned char c = table ? table[bytes[i]] : bytes[i];
        out += (c < 0x20 || c > 0x7E) ? '.' : static_cast<char>(c);
    }
    out += "\r\n";
}

} // namespace

CSocketTrace::~CSocketTrace()
{
    if (IsActive()) {
        // When this write fails, writeAll has closed the file already, and closeFile then finds
        // nothing left to close.
        writeStateLine("closed");
        closeFile();
    }
}

int CSocketTrace::Open(const QString& fileName, const QString& firstLine, bool binary, bool append)
{
    if (IsActive())
        Stop();
    m_paused = false;

    // The name and every folder above it by the rule; never waiting for a pipe's reader.
    m_place = platform::WritePlace();
    int fd = -1;
    const int failed = m_place.Open(QFile::encodeName(fileName).constData(),
                                    O_CREAT | (append ? O_APPEND : O_TRUNC), 0600, fd);
    if (failed != 0)
        return FileErrorCauseFromErrno(failed, fileName);
    struct stat status {};
    m_pipe = ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);

    // Set only now, so that IsActive stays false when the open fails. The writes below need m_fd,
    // m_pipe and m_binary in place.
    m_fd = fd;
    m_fileName = fileName;
    m_binary = binary;
    if (!firstLine.isEmpty()) {
        const int cause = writeRecord(
            Kind::Log, 0, CodePageConverter::toBytes(firstLine, kAnsiCodePage), false, m_clock());
        // writeAll has closed the file by now, so nothing is left to undo.
        if (cause != 0)
            return cause;
    }
    return writeStateLine("started");
}

// Uses what m_place kept from the last Open, so it has to be asked before the next one.
QString CSocketTrace::OpenFailureText(int cause) const
{
    const QString refused = WriteRefusalText(m_place);
    return refused.isEmpty() ? FileExceptionText(cause) : refused;
}

int CSocketTrace::Write(Kind kind, int socket, QStringView text)
{
    if (!IsActive() || m_paused)
        return 0;
    return writeRecord(kind, socket, CodePageConverter::toBytes(text.toString(), kAnsiCodePage),
                       false, m_clock());
}

int CSocketTrace::Write(Kind kind, int socket, QByteArrayView data)
{
    if (!IsActive() || m_paused)
        return 0;
    return writeRecord(kind, socket, data, false, m_clock());
}

int CSocketTrace::Write(Kind kind, int socket, const void* data, qsizetype count)
{
    return Write(kind, socket, QByteArrayView(static_cast<const char*>(data), count));
}

int CSocketTrace::WriteHidden(Kind kind, int socket)
{
    if (!IsActive() || m_paused)
        return 0;
    return writeRecord(kind, socket, QByteArrayView(), true, m_clock());
}

bool CSocketTrace::Pause()
{
    if (!IsActive() || m_paused)
        return false;
    if (writeStateLine("paused") != 0)
        return false;
    // The flag follows the write: after a failed write the trace is closed, and a closed trace
    // must not count as paused.
    m_paused = true;
    return true;
}

bool CSocketTrace::Resume()
{
    if (!IsActive() || !m_paused)
        return false;
    m_paused = false;
    // The result is not passed on: true says only that the trace was paused, and IsActive tells
    // whether the line could be written.
    writeStateLine("resumed");
    return true;
}

bool CSocketTrace::Stop()
{
    if (!IsActive())
        return false;
    writeStateLine("stopped");
    closeFile();
    m_paused = false;
    return true;
}

CSocketTrace::Time CSocketTrace::SystemTime()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    Time time {};
    ::gmtime_r(&now.tv_sec, &time.utc);
    ::localtime_r(&now.tv_sec, &time.local);
    time.milliseconds = static_cast<int>(now.tv_nsec / 1000000);
    return time;
}

// Writes one record whatever the paused flag says (the state lines need that). For a hidden
// record the data is ignored and the mask written instead.
int CSocketTrace::writeRecord(Kind kind, int socket, QByteArrayView data, bool hidden,
                              const Time& time)
{
    const Peer peer = peerOf(socket);
    const char kindChar = static_cast<char>(kind);
    const QByteArrayView mask(kHiddenMask);
    QByteArray out;

    if (m_binary) {
        const QByteArrayView payload = hidden ? mask : data;
        qsizetype offset = 0;
        // Runs at least once, so empty data still gives a record with a payload length of 0. 70000
        // bytes give two records, of 65535 and 4465 bytes.
        do {
            const qsizetype size = std::min(payload.size() - offset, kMaxPayload);
            appendBinaryRecord(out, kindChar, time, socket, peer, payload.sliced(offset, size));
            offset += size;
        } while (offset < payload.size());
        return writeAll(out);
    }

    out = textPrefix(time, socket, peer);
    switch (kind) {
    case Kind::Log:
        if (hidden) {
            out.append(mask);
        } else {
            // The order matters: text ending in CR LF loses both, while text ending in LF CR loses
            // only the CR. Line ends inside the text stay.
            if (data.endsWith('\n'))
                data.chop(1);
            if (data.endsWith('\r'))
                data.chop(1);
            out.append(data);
        }
        break;
    case Kind::KeyStroke:
        out += "KeyStroke: ";
        out.append(hidden ? mask : data);
        break;
    case Kind::Received:
    case Kind::Sent:
        out.append(hidden ? mask.toByteArray() : QByteArray::number(data.size()));
        out += kind == Kind::Received ? " bytes rcvd" : " bytes sent";
        break;
    }
    out += "\r\n";
    if (!hidden && (kind == Kind::Received || kind == Kind::Sent)) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
        // 70 bytes give lines at offsets 0, 32 and 64, printed as 00000000, 00000020 and 00000040,
        // the last with 6 bytes. Empty data gives no line.
        for (qsizetype offset = 0; offset < data.size(); offset += kDumpBytesPerLine) {
            appendDumpLine(out, bytes + offset, offset,
                           std::min<qsizetype>(kDumpBytesPerLine, data.size() - offset),
                           characterTable);
        }
    }
    return writeAll(out);
}

int CSocketTrace::writeStateLine(const char* state)
{
    // One reading of the clock serves both the record stamp and the date in the text, so the two
    // cannot differ.
    const Time time = m_clock();
    char dateTime[128] = {};
    // A result of 0 means that the text did not fit and the buffer's content is undefined, so it
    // is emptied.
    if (std::strftime(dateTime, sizeof dateTime, "%x %X", &time.local) == 0)
        dateTime[0] = '\0';
    const QString line = QStringLiteral("Trace %1 %2 local.")
                             .arg(QLatin1StringView(state), QString::fromLocal8Bit(dateTime));
    return writeRecord(Kind::Log, 0, CodePageConverter::toBytes(line, kAnsiCodePage), false, time);
}

int CSocketTrace::writeAll(const QByteArray& bytes)
{
    // A pipe is written without blocking: a reader that takes nothing fails the write.
    const int failed = m_pipe ? platform::writeAllWaiting(m_fd, bytes.constData(), bytes.size(),
                                                          kPipeStallMs, {})
                              : platform::writeAll(m_fd, bytes);
    if (failed == 0)
        return 0;
    // Closing at once keeps later records from following one that was perhaps written only in
    // part.
    closeFile();
    m_paused = false;
    return FileErrorCauseFromErrno(failed);
}

// May be called with no file open, which the callers rely on after a state line that failed. The
// file name is kept, so FileName still answers afterwards.
void CSocketTrace::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_pipe = false;
}
