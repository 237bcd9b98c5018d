// The FTP client's reply parser and its readers of PWD, PASV, EPSV and SYST replies. The first
// byte is the size of the pieces the bytes arrive in; the rest is what the server sends.
//
// Whatever the pieces, the lines and the replies found are the same as when everything arrives
// at once; every line that ends a reply has a positive code and a blank as its fourth character;
// the PASV reader gives only numbers of one byte, the EPSV reader only a port; the PWD reader's
// folder lies inside the reply.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/protocol/CFtpReplyParser.h"

#include <vector>

namespace {

constexpr qsizetype kLongestStream = 65536;

struct Found
{
    QByteArray text;
    int code;
    bool ends;
    QByteArray firstLine;
};

std::vector<Found> ParseInPieces(const QByteArray& stream, qsizetype piece)
{
    CFtpReplyParser parser;
    std::vector<Found> found;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        parser.Feed(stream.mid(at, piece));
        CFtpReplyParser::Line line;
        while (parser.Next(line))
            found.push_back({line.text, line.code, line.ends, parser.FirstLine()});
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const qsizetype piece = 1 + input.byte();
    const QByteArray stream = input.rest(kLongestStream);

    const std::vector<Found> whole = ParseInPieces(stream, stream.size() + 1);
    const std::vector<Found> pieces = ParseInPieces(stream, piece);
    FUZZ_CHECK(whole.size() == pieces.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        FUZZ_CHECK(whole[i].text == pieces[i].text);
        FUZZ_CHECK(whole[i].code == pieces[i].code);
        FUZZ_CHECK(whole[i].ends == pieces[i].ends);
        FUZZ_CHECK(!whole[i].text.contains('\n'));
    }

    for (const Found& line : whole) {
        if (!line.ends)
            continue;
        FUZZ_CHECK(line.code > 0 && line.text.size() > 3 && line.text[3] == ' ');

        int numbers[6] = {};
        if (CFtpPersistentSession::ParsePasvText(line.firstLine, numbers)) {
            for (int n : numbers)
                FUZZ_CHECK(n >= 0 && n <= 255);
        }
        const int port = CFtpPersistentSession::ParseEpsvText(line.firstLine);
        FUZZ_CHECK(port >= 0 && port <= 65535);
        QByteArray folder;
        bool partitioned = false;
        if (CFtpPersistentSession::ParsePwdText(line.firstLine, folder, partitioned))
            FUZZ_CHECK(folder.isEmpty() || line.firstLine.contains(folder));
        const QByteArray system = CFtpPersistentSession::SystText(line.firstLine);
        FUZZ_CHECK(system.isEmpty() || line.firstLine.endsWith(system));
        (void)CFtpReplyParser::AnnouncedSize(line.firstLine);
    }
    return 0;
}
