#pragma once
// The bytes of one remote window message (RemoteWindowClient to RemoteWindowServer and back).

#include <cstdint>

namespace platform {

struct RemoteWindowMessage
{
    static constexpr std::uint32_t kRequestMagic = 0x524D5752; // "RWMR"
    static constexpr std::uint32_t kReplyMagic = 0x524D5741;   // "AWMR"

    struct Request
    {
        std::uint32_t magic;
        std::uint32_t msg;
        std::uint64_t wParam;
        std::int64_t lParam;
    };
    struct Reply
    {
        std::uint32_t magic;
        std::uint32_t reserved;
        std::int64_t result;
    };
};

static_assert(sizeof(RemoteWindowMessage::Request) == 24);
static_assert(sizeof(RemoteWindowMessage::Reply) == 16);

} // namespace platform
