/*
 * Holds one blocking conversation over a local socket, from finding a server to closing. Connect
 * tries endpoints until one accepts; the transaction calls then build a message and pass it to
 * transact, which sends it and reads until the reply with the same id arrives. Bytes read ahead
 * stay in m_pending, and advise updates met on the way go to m_updates, where WaitForAdvise looks
 * first. No lock guards these members, so two threads must not use one object at once.
 */
#include "platform/DdeClient.h"

#include "platform/DdeCodes.h"
#include "platform/DdeMessage.h"
#include "platform/DdeServer.h"
#include "platform/LocalEndpoint.h"
#include "platform/RuntimeFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

// Reads the monotonic clock, so a change of the system's date or time cannot stretch or cut a
// running time-out.
std::int64_t nowMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::int64_t deadlineAfter(int timeoutMs)
{
    return nowMs() + std::max(timeoutMs, 0);
}

int msLeft(std::int64_t deadline)
{
    const std::int64_t left = deadline - nowMs();
    // A deadline that has passed gives 0, not a negative wait, and the cap of 1073741824 ms keeps
    // the 64-bit difference within int.
    return left <= 0 ? 0 : int(std::min<std::int64_t>(left, 1 << 30));
}

} // namespace

DdeClient::~DdeClient()
{
    Disconnect();
}

// Unread bytes and updates not yet fetched are lost with the conversation, while m_lastId keeps
// counting into the next one. With m_fd at -1 a repeated call closes nothing.
void DdeClient::Disconnect()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_topic.clear();
    m_pending.clear();
    m_updates.clear();
}

bool DdeClient::send(const DdeMessage& message)
{
    const QByteArray bytes = message.Encode();
    return LocalEndpoint::SendAll(m_fd, bytes.constData(), size_t(bytes.size()));
}

bool DdeClient::receive(DdeMessage& message, std::int64_t deadline)
{
    // Decoding comes before reading because one read can bring several messages: a complete one
    // left in m_pending is returned even when the deadline has passed.
    for (;;) {
        qsizetype used = 0;
        const DdeMessage::State state = DdeMessage::Decode(m_pending, message, used);
        if (state == DdeMessage::State::Complete) {
            m_pending.remove(0, used);
            return true;
        }
        if (state == DdeMessage::State::Invalid)
            return false;
        char buffer[16384];
        // A message cut off by the time-out keeps its first part in m_pending, so a later call
        // goes on where this one stopped.
        const long got = LocalEndpoint::ReceiveSome(m_fd, buffer, sizeof(buffer), msLeft(deadline));
        if (got <= 0)
            return false;
        m_pending.append(buffer, got);
    }
}

bool DdeClient::tryEndpoint(const QString& path, const QString& service, const QString& topic,
                            int timeoutMs)
{
    const int fd = LocalEndpoint::Connect(QFile::encodeName(path).toStdString(), timeoutMs);
    if (fd < 0)
        return false;
    // transact works on m_fd, so the descriptor is stored before the server has accepted the
    // topic.
    m_fd = fd;
    DdeMessage connect;
    connect.kind = DdeMessage::Connect;
    connect.first = DdeMessage::Name(service);
    connect.second = DdeMessage::Name(topic);
    DdeMessage reply;
    if (transact(connect, reply, timeoutMs, dde::DMLERR_NO_CONV_ESTABLISHED) != 0
        || reply.value == 0) {
        // transact leaves the descriptor open after a time-out, so it must be closed here before
        // the next endpoint is tried.
        Disconnect();
        return false;
    }
    m_topic = DdeMessage::Name(reply.second);
    return true;
}

std::uint32_t DdeClient::Connect(const QString& service, const QString& topic, int timeoutMs)
{
    Disconnect();
    // The folder is not made here: no server has been registered when it is missing.
    const std::string runtime = RuntimeFolder::Name();
    if (!RuntimeFolder::IsPrivate(runtime))
        return dde::DMLERR_NO_CONV_ESTABLISHED;
    // QDir::System makes the listing below include sockets, which QDir::Files alone leaves out.
    const QString folder = QString::fromStdString(runtime) + QLatin1Char('/');
    QDir directory(folder);
    // The endpoints of the service (of any service when none is named), newest process first.
    QStringList names = directory.entryList(
        {service.isEmpty() ? QStringLiteral("dde-*")
                           : DdeServer::EndpointName(service, 0).chopped(1) + QLatin1Char('*')},
        QDir::System | QDir::Files, QDir::Time);
    // The endpoints share this deadline: of 10000 ms, one that takes 4000 leaves 6000 to the next.
    const std::int64_t deadline = deadlineAfter(timeoutMs);
    for (const QString& name : names) {
        if (tryEndpoint(folder + name, service, topic, msLeft(deadline)))
            return dde::DMLERR_NO_ERROR;
        if (msLeft(deadline) == 0)
            break;
    }
    return dde::DMLERR_NO_CONV_ESTABLISHED;
}

std::uint32_t DdeClient::transact(DdeMessage& message, DdeMessage& reply, int timeoutMs,
                                  std::uint32_t timeoutError)
{
    if (m_fd < 0)
        return dde::DMLERR_NO_CONV_ESTABLISHED;
    // Ids wrap from 4294967295 to 1, skipping 0.
    if (++m_lastId == 0)
        ++m_lastId;
    message.id = m_lastId;
    if (!send(message)) {
        Disconnect();
        return dde::DMLERR_NO_CONV_ESTABLISHED;
    }
    const std::int64_t deadline = deadlineAfter(timeoutMs);
    for (;;) {
        if (!receive(reply, deadline)) {
            // Time-out, or the server went away (or sent what is no message).
            const bool timedOut = msLeft(deadline) == 0;
            // After a time-out the conversation stays usable, since the id check below drops the
            // late reply. A failure with time still left means that no further message can be
            // read, so the conversation ends.
            if (!timedOut)
                Disconnect();
            return timedOut ? timeoutError : dde::DMLERR_NO_CONV_ESTABLISHED;
        }
        if (reply.kind == DdeMessage::Advise) {
            m_updates.push_back({DdeMessage::Name(reply.first), reply.data});
            continue;
        }
        // A late reply to a transaction that timed out before is dropped.
        if (reply.kind == DdeMessage::Reply && reply.id == message.id)
            return dde::DMLERR_NO_ERROR;
    }
}

std::uint32_t DdeClient::acknowledged(DdeMessage& message, int timeoutMs,
                                      std::uint32_t timeoutError)
{
    DdeMessage reply;
    if (const std::uint32_t error = transact(message, reply, timeoutMs, timeoutError))
        return error;
    // The acceptance bit is tested first, so a reply with both bits set counts as success.
    if (reply.value & dde::DDE_FACK)
        return dde::DMLERR_NO_ERROR;
    return (reply.value & dde::DDE_FBUSY) ? dde::DMLERR_BUSY : dde::DMLERR_NOTPROCESSED;
}

std::uint32_t DdeClient::Execute(const QByteArray& command, std::uint32_t format, int timeoutMs)
{
    DdeMessage message;
    message.kind = DdeMessage::Execute;
    message.format = format;
    message.data = command;
    return acknowledged(message, timeoutMs, dde::DMLERR_EXECACKTIMEOUT);
}

std::uint32_t DdeClient::Poke(const QString& item, std::uint32_t format, const QByteArray& data,
                              int timeoutMs)
{
    DdeMessage message;
    message.kind = DdeMessage::Poke;
    message.first = DdeMessage::Name(item);
    message.format = format;
    message.data = data;
    return acknowledged(message, timeoutMs, dde::DMLERR_POKEACKTIMEOUT);
}

std::uint32_t DdeClient::Request(const QString& item, std::uint32_t format, QByteArray& data,
                                 int timeoutMs)
{
    // Cleared first, so every error return leaves the caller with empty data.
    data.clear();
    DdeMessage message;
    message.kind = DdeMessage::Request;
    message.first = DdeMessage::Name(item);
    message.format = format;
    DdeMessage reply;
    if (const std::uint32_t error =
            transact(message, reply, timeoutMs, dde::DMLERR_DATAACKTIMEOUT))
        return error;
    // The value, not the size of the data, decides, so an item with empty data can still succeed.
    if (reply.value == 0)
        return dde::DMLERR_NOTPROCESSED;
    data = reply.data;
    return dde::DMLERR_NO_ERROR;
}

std::uint32_t DdeClient::advise(std::uint8_t kind, const QString& item, std::uint32_t format,
                                int timeoutMs)
{
    DdeMessage message;
    message.kind = kind;
    message.first = DdeMessage::Name(item);
    message.format = format;
    DdeMessage reply;
    if (const std::uint32_t error =
            transact(message, reply, timeoutMs, dde::DMLERR_ADVACKTIMEOUT))
        return error;
    return reply.value ? dde::DMLERR_NO_ERROR : dde::DMLERR_NOTPROCESSED;
}

std::uint32_t DdeClient::StartAdvise(const QString& item, std::uint32_t format, int timeoutMs)
{
    return advise(DdeMessage::AdviseStart, item, format, timeoutMs);
}

// Updates already queued for the item stay in m_updates, so WaitForAdvise can still return them
// afterwards.
std::uint32_t DdeClient::StopAdvise(const QString& item, std::uint32_t format, int timeoutMs)
{
    return advise(DdeMessage::AdviseStop, item, format, timeoutMs);
}

bool DdeClient::WaitForAdvise(int timeoutMs, QString& item, QByteArray& data)
{
    const std::int64_t deadline = deadlineAfter(timeoutMs);
    // A queued update is returned without touching the socket, even with a time-out of 0.
    while (m_updates.empty()) {
        if (m_fd < 0)
            return false;
        DdeMessage message;
        if (!receive(message, deadline)) {
            if (msLeft(deadline) > 0)
                Disconnect();
            return false;
        }
        // Other kinds, such as the late reply to a timed-out transaction, are dropped and the wait
        // goes on.
        if (message.kind == DdeMessage::Advise)
            m_updates.push_back({DdeMessage::Name(message.first), message.data});
    }
    item = m_updates.front().item;
    data = m_updates.front().data;
    m_updates.pop_front();
    return true;
}

} // namespace platform
