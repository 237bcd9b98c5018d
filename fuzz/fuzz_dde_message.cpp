// The DDE conversation's message reader. Whatever a peer sends, Decode never reads past the
// bytes it has and never claims more than it took; each message it completes encodes back to
// exactly the bytes it used, and a stream is taken message by message until it is incomplete
// or invalid.
#include "fuzz/FuzzSupport.h"

#include "platform/DdeMessage.h"

#include <cstdint>

using platform::DdeMessage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUp();
    QByteArray stream(reinterpret_cast<const char*>(data), qsizetype(size));
    for (;;) {
        DdeMessage message;
        qsizetype used = -1;
        const DdeMessage::State state = DdeMessage::Decode(stream, message, used);
        if (state != DdeMessage::State::Complete) {
            FUZZ_CHECK_MSG(used == 0, QStringLiteral("an unfinished message used bytes"));
            break;
        }
        FUZZ_CHECK_MSG(used > 0 && used <= stream.size(),
                       QStringLiteral("used %1 of %2 bytes").arg(used).arg(stream.size()));
        FUZZ_CHECK_MSG(message.Encode() == stream.left(used),
                       QStringLiteral("the message does not encode to the bytes it came from"));
        stream.remove(0, used);
    }
    return 0;
}
