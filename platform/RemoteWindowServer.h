#pragma once
// The receiving side of RemoteWindowClient: a window of this process that other programs of this
// user address by class and handle. It listens on "<class>-<handle>" in the per-user runtime folder
// (RuntimeFolder); each connection carries one message, which the handler answers on the GUI
// thread from the event loop (so a wait that pumps events keeps serving), and the handler learns
// which process sent it. A peer of another user id (SO_PEERCRED) is dropped unanswered; a peer
// that sends something else than one message is dropped as well, and so is one that has not sent
// its whole message within the stream's idle limit (10 s), whether it sent a part of it or
// nothing at all.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class RemoteWindowServer
{
public:
    // senderProcess: the id of the process that sent the message, as the kernel tells it on the
    // connection (0 when it does not).
    using Handler = std::function<std::int64_t(std::uint32_t msg, std::uint64_t wParam,
                                                std::int64_t lParam, std::uint32_t senderProcess)>;

    RemoteWindowServer();
    ~RemoteWindowServer();
    RemoteWindowServer(const RemoteWindowServer&) = delete;
    RemoteWindowServer& operator=(const RemoteWindowServer&) = delete;

    // How long a connection may take to send its whole message (tests shorten it); for the
    // connections accepted after the next Listen.
    static constexpr int kMessageWaitMs = 10000;
    void SetMessageWait(int ms);

    // Starts listening (a stale socket of that name, whose window is gone, is replaced). False
    // when the runtime folder cannot be used or a live window already has the name.
    bool Listen(std::string_view windowClass, std::uint32_t handle, Handler handler);
    // Stops listening and removes the socket (the destructor does it too).
    void Close();
    bool IsListening() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
