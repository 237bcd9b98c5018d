// The session's wait for an SSH server's version line: the bytes a host sends before it, read as
// they come in pieces. The first byte is the size of the pieces; the rest is what the host sends.
//
// The scan must not depend on how the bytes are cut: the decision it takes at a piece (the version
// line has come, at the start of a line; a line holds Telnet's IAC) is the one a scan of all the
// bytes up to there takes at once, and while it waits, a scan of everything waits too. What the
// user is shown of the host's text is one short line without control characters, and there is one
// whenever the host sent a line with text.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

#include "termora/engine/connection/SshTransport.h"

#include <QList>

#include <algorithm>

namespace {

constexpr qsizetype kLongestStream = 16384;

using Scan = SshTransport::BannerScan;

const char* name(Scan scan)
{
    switch (scan) {
    case Scan::Wait:
        return "wait";
    case Scan::VersionLine:
        return "version line";
    case Scan::TelnetHost:
        return "Telnet host";
    }
    return "?";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUp();
    fuzz::FuzzInput input(data, size);
    const int piece = 1 + input.byte();
    const QByteArray stream = input.rest(kLongestStream);

    SshTransport pieces;
    pieces.StartBannerWait(0, 0);
    Scan scan = Scan::Wait;
    qsizetype seen = 0;
    while (scan == Scan::Wait && seen < stream.size()) {
        seen = std::min(seen + piece, stream.size());
        scan = pieces.ScanBanner(QByteArrayView(stream).first(seen));
    }

    SshTransport whole;
    whole.StartBannerWait(0, 0);
    const Scan atOnce = whole.ScanBanner(QByteArrayView(stream).first(seen));
    FUZZ_CHECK_MSG(atOnce == scan, QStringLiteral("in pieces: %1, at once: %2")
                                       .arg(QString::fromLatin1(name(scan)),
                                            QString::fromLatin1(name(atOnce))));
    if (scan == Scan::VersionLine) {
        const qsizetype start = pieces.BannerLineStart();
        FUZZ_CHECK(start == whole.BannerLineStart());
        FUZZ_CHECK(start == 0 || stream.at(start - 1) == '\n');
        FUZZ_CHECK(stream.mid(start, 4).toUpper() == "SSH-" && seen - start > 4);
        FUZZ_CHECK(!stream.left(start).contains('\xFF'));
    }
    if (scan == Scan::TelnetHost)
        FUZZ_CHECK(stream.left(seen).contains('\xFF'));

    const QString excerpt = pieces.BannerExcerpt(stream);
    FUZZ_CHECK(excerpt.size() <= 63);
    for (const QChar c : excerpt)
        FUZZ_CHECK(c.category() != QChar::Other_Control);
    bool text = false;
    for (const QByteArray& line : stream.split('\n'))
        text = text || !QString::fromUtf8(line).trimmed().isEmpty();
    FUZZ_CHECK(text == !excerpt.isEmpty());
    return 0;
}
