#pragma once
// An owner for CMSocket in tests: records every notification with what the socket looked like
// during the owner's call (state, selected events, buffered and queued bytes). The log is kept
// outside the socket, so an action may close or delete the socket.

#include "common/CMSocket.h"
#include "platform/CommandTarget.h"
#include "platform/MessagePump.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SocketEventRecord {
    std::uint32_t id = 0;
    int code = -1;
    int value = 0;
    SocketState state = SocketStateIdle;
    long selected = 0;
    int buffered = 0;
    int queued = 0;
};

class SocketEventLog : public platform::CommandTarget
{
public:
    // Generous: it only matters when a test fails.
    static constexpr std::uint32_t kDeadlineMs = 10000;

    std::vector<SocketEventRecord> events;
    // Runs after each notification has been recorded.
    std::function<void(const SocketNotification&)> action;

    bool onCommand(std::uint32_t id, int code, void* extra) override
    {
        if (code != platform::kCommandNotify || !extra)
            return false;
        const auto& notification = *static_cast<const SocketNotification*>(extra);
        CMSocket& socket = *notification.socket;
        events.push_back({id, notification.code, notification.value, socket.State(),
                          socket.selectedEvents(), socket.ReceivedCount(), socket.QueuedCount()});
        if (action)
            action(notification);
        return true;
    }

    // Makes the action take each data notification's bytes out of the socket onto `into`.
    void gatherData(QByteArray& into)
    {
        action = [&into](const SocketNotification& notification) {
            if (notification.code == SocketEventData) {
                QByteArray piece;
                notification.socket->TakeReceiveBuffer(piece);
                into += piece;
            }
        };
    }

    // "0 2 5 4 7": the codes in order, leaving out the code `omit` (ready to send comes whenever
    // the socket takes data, so where it falls is often beside the point).
    std::string trace(int omit = -1) const
    {
        std::string text;
        for (const auto& event : events)
            if (event.code != omit)
                text += (text.empty() ? "" : " ") + std::to_string(event.code);
        return text;
    }

    int count(int code) const
    {
        return int(std::count_if(events.begin(), events.end(),
                                 [code](const auto& event) { return event.code == code; }));
    }

    // The latest notification of the code (the log must hold one).
    const SocketEventRecord& last(int code) const
    {
        return *std::find_if(events.rbegin(), events.rend(),
                             [code](const auto& event) { return event.code == code; });
    }

    bool waitFor(int code, int occurrences = 1, std::uint32_t timeoutMs = kDeadlineMs)
    {
        return platform::pumpUntil([&] { return count(code) >= occurrences; }, timeoutMs);
    }
};

// Long enough for a notification that should not come to show up if it were going to.
inline void settle()
{
    platform::pumpUntil([] { return false; }, 100);
}
