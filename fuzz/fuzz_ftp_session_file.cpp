// Session files (".fps") as they come from disk. Whatever the bytes, the reader stays within
// them; a file that reads completely reads back the same from its written form, that form
// reads back into the same bytes, and its stored passwords survive unscrambling.
#include "fuzz/FuzzSupport.h"

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/protocol/FtpSessionFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    FtpSessionFile stored;
    if (stored.Read(bytes) != FtpSessionFile::ReadResult::Complete)
        return 0;
    const QByteArray written = stored.Write();
    FtpSessionFile again;
    FUZZ_CHECK(again.Read(written) == FtpSessionFile::ReadResult::Complete);
    FUZZ_CHECK(again.Write() == written);
    FUZZ_CHECK(again.name == stored.name && again.host == stored.host
               && again.password == stored.password && again.hostType == stored.hostType
               && again.remoteFilter == stored.remoteFilter);
    // Every stored password survives unscrambling and scrambling again (its final zero added).
    QByteArray expected = stored.password;
    if (!expected.endsWith('\0'))
        expected.append('\0');
    FUZZ_CHECK(CFtpPersistentSession::ScramblePassword(
                   CFtpPersistentSession::UnscramblePassword(stored.password))
               == expected);
    return 0;
}
