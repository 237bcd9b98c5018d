// A news server's response: split into header and body (a body shorter than its Content-Length
// is refused and gives nothing), then the program's section of the news text. The header always
// ends the empty line it was cut at; the frequency is always a positive number of days.
#include "fuzz/FuzzSupport.h"

#include "common/CHTTPSocket.h"
#include "termora/shell/NewsText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray response = fuzz::bytes(data, size);
    QString header, body;
    const int result = CHTTPSocket::SplitResponse(response, &header, &body);
    FUZZ_CHECK(result == CHTTPSocket::kOk || result == CHTTPSocket::kTruncated);
    if (result != CHTTPSocket::kOk || response.size() < 4) {
        FUZZ_CHECK(header.isEmpty() && body.isEmpty());
    } else if (response.contains("\r\n\r\n")) {
        FUZZ_CHECK(header.endsWith(QStringLiteral("\r\n\r\n")));
    } else {
        FUZZ_CHECK(body.isEmpty());
    }
    const NewsText news = NewsText::Parse(body.isEmpty() ? QString::fromUtf8(response) : body,
                                          QStringLiteral("Termora"), QStringLiteral("4.0"));
    FUZZ_CHECK(news.frequency > 0);
    FUZZ_CHECK(news.found || (news.date.isEmpty() && news.message.isEmpty()));
    return 0;
}
