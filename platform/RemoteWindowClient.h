#pragma once
// Sending a numbered message to a window of another process of this user (the stand-in of
// SendMessage to another program's window). A window that other programs address listens on a
// Unix-domain socket "<class>-<handle>" in the per-user runtime folder (RuntimeFolder,
// RemoteWindowServer); sending connects, writes the message, waits for the result and closes.
// The peer must run under this user's id (SO_PEERCRED); any other peer is treated as no window.
// Plain POSIX, no Qt: libraries loaded by other programs use it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class RemoteWindowClient
{
public:
    // The message's result; empty when the window does not exist (no socket, nobody listening),
    // the peer is not this user, the time-out passed (timeoutMs -1: no limit) or the exchange
    // broke.
    static std::optional<std::int64_t> Send(std::string_view windowClass, std::uint32_t handle,
                                            std::uint32_t msg, std::uint64_t wParam,
                                            std::int64_t lParam, int timeoutMs = -1);
    // True when a window of that class and handle is listening.
    static bool Exists(std::string_view windowClass, std::uint32_t handle);
    // The socket's path; empty when the runtime folder cannot be used.
    static std::string SocketPath(std::string_view windowClass, std::uint32_t handle);
};

} // namespace platform
