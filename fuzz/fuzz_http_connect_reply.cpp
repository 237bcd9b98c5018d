// A session's reading of the HTTP CONNECT proxy's reply, against a fake proxy on loopback. The
// first byte is the size of the pieces the proxy sends (each is read before the next goes); the
// rest is everything the proxy sends, reply header and what follows it.
//
// The header ends at the first empty line (CR LF CR LF or LF LF). Until then nothing reaches the
// Telnet parser and nobody is told anything. A 2xx status line then hands the parser exactly the
// bytes behind the header (and everything after); any other status line refuses the connection:
// one message, the session closes, and no byte reaches the parser.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSessionBed.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ModelTexts.h"

#include "platform/MessagePump.h"
#include "testsupport/LoopbackFarEnd.h"
#include "testsupport/SessionTestSupport.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

constexpr std::uint32_t kDeadlineMs = 5000;
// Longer replies are refused as too long; the fuzzer's inputs stay below that.
constexpr qsizetype kLongestStream = 16384;

// The end of the reply header (after its empty line), or -1.
qsizetype headerEnd(const QByteArray& stream)
{
    const qsizetype crlf = stream.indexOf("\r\n\r\n");
    const qsizetype lf = stream.indexOf("\n\n");
    const qsizetype crlfEnd = crlf < 0 ? -1 : crlf + 4;
    const qsizetype lfEnd = lf < 0 ? -1 : lf + 2;
    if (crlfEnd < 0)
        return lfEnd;
    if (lfEnd < 0)
        return crlfEnd;
    return std::min(crlfEnd, lfEnd);
}

// "HTTP/1.<digit>", blanks, three digits, then a blank or the end of the line: the status code,
// else 0. The line is judged by its first 256 characters.
int statusCode(const QByteArray& header)
{
    QByteArray line = header.left(header.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    line = line.left(256);
    if (!line.startsWith("HTTP/1.") || line.size() < 8 || !std::isdigit(uchar(line[7])))
        return 0;
    qsizetype i = 8;
    if (i >= line.size() || line[i] != ' ')
        return 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (i + 3 > line.size())
        return 0;
    for (qsizetype d = i; d < i + 3; ++d)
        if (!std::isdigit(uchar(line[d])))
            return 0;
    if (i + 3 < line.size() && line[i + 3] != ' ')
        return 0;
    return line.mid(i, 3).toInt();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sessiontest::SessionBed& b = fuzz::sessionBed();
    fuzz::FuzzInput input(data, size);
    const int piece = 1 + input.byte();
    const QByteArray stream = input.rest(kLongestStream);

    LoopbackFarEnd proxy;
    b.profile->Host = QStringLiteral("localhost:2323");
    b.profile->HostOptions |= 0x10;
    b.profile->ProxyHostName = QStringLiteral("127.0.0.1");
    b.profile->ProxyPort = int(proxy.port());
    b.profile->ProxyType = 5;
    b.document.closeRequested = false;

    auto session = b.MakeSession();
    session->capture = false;
    session->SetShown(true);
    FUZZ_CHECK(session->AttachAndConnect(&b.document, &b.view));
    FUZZ_CHECK(proxy.accept());
    FUZZ_CHECK(platform::pumpUntil(
        [&] { return proxy.readAvailable().endsWith("\r\n\r\n"); }, kDeadlineMs));
    fuzz::resetMessageBoxCount();

    for (qsizetype at = 0; at < stream.size(); at += piece) {
        proxy.writeHandedOn(stream.mid(at, piece));
        const bool read = platform::pumpUntil(
            [&] {
                std::uint32_t readable = 0;
                return session->handle() < 0 || !session->readableBytes(readable)
                    || readable == 0;
            },
            kDeadlineMs);
        FUZZ_CHECK_MSG(read, QStringLiteral("the session stopped reading"));
    }

    const qsizetype end = headerEnd(stream);
    const quint64 parsed = session->BytesReceived();
    if (end < 0) {
        FUZZ_CHECK(parsed == 0);
        FUZZ_CHECK(fuzz::messageBoxCount() == 0);
        FUZZ_CHECK(!session->IsMarkedForClosing());
    } else if (const int code = statusCode(stream.left(end)); code >= 200 && code <= 299) {
        FUZZ_CHECK_MSG(parsed == quint64(stream.size() - end),
                       QStringLiteral("%1 bytes parsed, %2 behind the header")
                           .arg(parsed)
                           .arg(stream.size() - end));
    } else {
        FUZZ_CHECK(parsed == 0);
        FUZZ_CHECK(fuzz::messageBoxCount() == 1);
        FUZZ_CHECK(session->IsMarkedForClosing());
    }
    session.reset();
    platform::pumpMessages();
    return 0;
}
