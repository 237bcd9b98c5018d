#pragma once
// The client side of a DDE conversation: the stand-in for the DDE management library's client
// calls. Blocking, with a time-out per call; no event loop needed, so a windowless program and
// a worker thread can use it.
//
// Connect looks for the servers of the service in the per-user runtime folder (see DdeServer) and
// opens a conversation on the topic with the first one that accepts; the folder must be private
// and the server must run as this user. Each transaction waits for its reply; advise updates
// that arrive meanwhile are kept for WaitForAdvise. Results are the library's error codes
// (dde::DMLERR_*): a refused execute or poke is DMLERR_NOTPROCESSED, a busy one DMLERR_BUSY, a
// request that gives no data DMLERR_NOTPROCESSED, a time-out the error of its transaction type.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>

namespace platform {

class DdeMessage;

class DdeClient
{
public:
    static constexpr int kDefaultTimeoutMs = 10000;

    DdeClient() = default;
    ~DdeClient();
    DdeClient(const DdeClient&) = delete;
    DdeClient& operator=(const DdeClient&) = delete;

    // 0, or DMLERR_NO_CONV_ESTABLISHED when no server of the service accepts the topic. An
    // empty topic takes the first topic the server offers.
    std::uint32_t Connect(const QString& service, const QString& topic,
                          int timeoutMs = kDefaultTimeoutMs);
    void Disconnect();
    bool IsConnected() const { return m_fd >= 0; }
    // The topic the server accepted.
    const QString& Topic() const { return m_topic; }

    // The command text goes as it is (the caller adds a terminating zero when it wants one).
    std::uint32_t Execute(const QByteArray& command, std::uint32_t format,
                          int timeoutMs = kDefaultTimeoutMs);
    std::uint32_t Poke(const QString& item, std::uint32_t format, const QByteArray& data,
                       int timeoutMs = kDefaultTimeoutMs);
    std::uint32_t Request(const QString& item, std::uint32_t format, QByteArray& data,
                          int timeoutMs = kDefaultTimeoutMs);
    std::uint32_t StartAdvise(const QString& item, std::uint32_t format,
                              int timeoutMs = kDefaultTimeoutMs);
    std::uint32_t StopAdvise(const QString& item, std::uint32_t format,
                             int timeoutMs = kDefaultTimeoutMs);
    // The next advise update (kept ones first); false when none comes within the time-out or
    // the conversation ended.
    bool WaitForAdvise(int timeoutMs, QString& item, QByteArray& data);

private:
    struct Update
    {
        QString item;
        QByteArray data;
    };

    bool send(const DdeMessage& message);
    // Reads one message within the time left; false on time-out, end or a broken message.
    bool receive(DdeMessage& message, std::int64_t deadline);
    // Sends the message and waits for its reply; the error code, 0 with `reply` filled.
    std::uint32_t transact(DdeMessage& message, DdeMessage& reply, int timeoutMs,
                           std::uint32_t timeoutError);
    // An execute or a poke: the server's acknowledgement as an error code (busy, refused).
    std::uint32_t acknowledged(DdeMessage& message, int timeoutMs, std::uint32_t timeoutError);
    // The start or the end of an advise loop on the item (kind AdviseStart or AdviseStop).
    std::uint32_t advise(std::uint8_t kind, const QString& item, std::uint32_t format,
                         int timeoutMs);
    bool tryEndpoint(const QString& path, const QString& service, const QString& topic,
                     int timeoutMs);

    int m_fd = -1;
    QString m_topic;
    std::uint32_t m_lastId = 0;
    QByteArray m_pending;
    std::deque<Update> m_updates;
};

} // namespace platform
