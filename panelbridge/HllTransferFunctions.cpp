// File transfers (functions 90 and 91): the emulator runs the transfer, the library polls it
// and ends it when it stops advancing.
#include "panelbridge/HllFunctions.h"

#include "panelbridge/HllConstants.h"
#include "panelbridge/HllSessionAccess.h"
#include "panelbridge/HllSharedMemory.h"
#include "panelbridge/HllStrings.h"
#include "panelbridge/HllTransferCommand.h"

#include <chrono>
#include <thread>

namespace panelbridge {

namespace {

constexpr std::size_t kLongestCommand = 255;
constexpr auto kPollInterval = std::chrono::milliseconds(500);

// Starts the transfer with one request and then polls the session record until the transfer ends,
// the session is lost or no progress is seen for the idle limit.
std::uint16_t RunFileTransfer(std::uint16_t function, const std::uint8_t* data,
                              std::uint16_t length, std::uint16_t position)
{
    const std::size_t count = CallerStringLength(data, length, Parameters(), kLongestCommand);
    // An EOT string without its end within 255 bytes measures 256 and is refused here like one
    // that is too long.
    if (count < 1 || count > kLongestCommand)
        return kHllParameterError;
    const char name =
        TransferCommandShortName(reinterpret_cast<const char*>(data), count);
    if (name == 0)
        return kHllParameterError;
    HllSession session;
    if (const std::uint16_t code = NamedSession(name, session))
        return code;
    CopyToRequestData(data, count);
    Request().Length = static_cast<std::uint16_t>(count);
    Request().Position = position;
    SetRequestFlags();
    // Any answer but zero means that the transfer did not start, and goes to the caller unchanged.
    if (const std::uint16_t answer = Send(session, function))
        return answer;

    // The limit applies to time without progress, not to the whole transfer: with 30 seconds, a
    // long transfer may run on as long as the progress value changes in time.
    const auto idleLimit = std::chrono::milliseconds(1000LL * Parameters().TimeoutSeconds);
    auto idleSince = std::chrono::steady_clock::now();
    std::uint32_t lastProgress = 0;
    do {
        const std::uint16_t answer = RefreshSessionStatus(name);
        // Other codes of the refresh do not end the polling.
        if (answer == kHllSystemError || answer == kHllNotConnected)
            return answer;
        if (session.record->TransferActive == 0)
            return kHllTransferComplete;
        const std::uint32_t progress = session.record->TransferProgress;
        if (progress != lastProgress) {
            lastProgress = progress;
            idleSince = std::chrono::steady_clock::now();
        }
        // The lock is given up while sleeping, so that others can use the shared memory.
        ReleaseSharedMemoryLock();
        std::this_thread::sleep_for(kPollInterval);
        if (!AttachSharedMemory())
            return kHllSystemError;
        // The session may have ended during the sleep, so its window is checked before the record
        // is used again.
        if (!IsSessionWindowValid(session.record))
            return kHllNotConnected;
    } while (std::chrono::steady_clock::now() - idleSince < idleLimit);

    // Stalled: the emulator types the escape character and "2" to cancel the transfer.
    const std::uint8_t escape = static_cast<std::uint8_t>(Parameters().EscChar);
    const std::uint8_t cancel[3] = {escape, escape, '2'};
    CopyToRequestData(cancel, 3);
    Request().Length = 2;
    Request().Position = 0;
    SetRequestFlags();
    Send(session, kRequestSendKey);
    return kHllTransferTimedOut;
}

} // namespace

PANELBRIDGE_HANDLER(HllSendFile)
{
    // The function number doubles as the request, and so tells the emulator which of the two
    // transfers to run.
    return RunFileTransfer(*function, data, *length, *returnCode);
}

PANELBRIDGE_HANDLER(HllReceiveFile)
{
    return RunFileTransfer(*function, data, *length, *returnCode);
}

} // namespace panelbridge
