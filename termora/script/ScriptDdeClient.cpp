/*
 * Keeps a map from script-visible numbers to connected DDE clients and runs their connects and
 * transactions on a short-lived worker thread. Connect adds an entry, the other operations look it
 * up by number, and Disconnect or the destructor ends it. Each blocking call goes through
 * RunPumping, which returns only after the worker has ended, so the calls can pass locals by
 * reference. Disconnecting is done directly on the calling thread.
 */
#include "termora/script/ScriptDdeClient.h"

#include "platform/DdeClient.h"
#include "platform/DdeCodes.h"

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <thread>

namespace dde = platform::dde;

namespace {

QByteArray UnicodeData(const QString& text)
{
    // UTF-16 with its terminating zero.
    QByteArray data(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // Two zero bytes make one UTF-16 terminator, so a two-character text becomes six bytes.
    data.append(2, '\0');
    return data;
}

} // namespace

ScriptDdeClient::ScriptDdeClient() = default;

ScriptDdeClient::~ScriptDdeClient()
{
    for (auto& [number, client] : m_conversations)
        client->Disconnect();
}

QString ScriptDdeClient::ErrorName(std::uint32_t error)
{
    // The order is that of the error codes from 0x4000 on, since the code minus 0x4000 is the
    // index: 0x400A gives entry 10, "DMLERR_NO_CONV_ESTABLISHED". The 18 names must match the
    // range tested below.
    static const char* const names[] = {
        "DMLERR_ADVACKTIMEOUT",       "DMLERR_BUSY",           "DMLERR_DATAACKTIMEOUT",
        "DMLERR_DLL_NOT_INITIALIZED", "DMLERR_DLL_USAGE",      "DMLERR_EXECACKTIMEOUT",
        "DMLERR_INVALIDPARAMETER",    "DMLERR_LOW_MEMORY",     "DMLERR_MEMORY_ERROR",
        "DMLERR_NOTPROCESSED",        "DMLERR_NO_CONV_ESTABLISHED", "DMLERR_POKEACKTIMEOUT",
        "DMLERR_POSTMSG_FAILED",      "DMLERR_REENTRANCY",     "DMLERR_SERVER_DIED",
        "DMLERR_SYS_ERROR",           "DMLERR_UNADVACKTIMEOUT", "DMLERR_UNFOUND_QUEUE_ID"};
    if (error >= 0x4000 && error <= 0x4011)
        return QString::fromLatin1(names[error - 0x4000]);
    return QStringLiteral("DMLERR_NO_ERROR");
}

QString ScriptDdeClient::ErrorText(const QString& prefix, std::uint32_t error)
{
    return prefix + QStringLiteral(": GetLastError = ") + ErrorName(error);
}

QString ScriptDdeClient::TextOfData(const QByteArray& data)
{
    // An odd last byte is left out by the division.
    const qsizetype units = data.size() / 2;
    QString text(units, Qt::Uninitialized);
    // The low byte comes first. The unsigned casts keep a byte such as 0xE9 from being
    // sign-extended and spoiling the high half.
    for (qsizetype i = 0; i < units; ++i)
        text[i] = QChar(char16_t(std::uint8_t(data[2 * i]) | (std::uint8_t(data[2 * i + 1]) << 8)));
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    return text;
}

// Events are handled while the call runs, so other code on this thread can run before it returns.
// A client used by the call must stay in the map until then, because the callers hand the worker a
// raw pointer.
std::uint32_t ScriptDdeClient::RunPumping(const std::function<std::uint32_t()>& call)
{
    std::atomic<bool> done {false};
    std::uint32_t result = 0;
    QEventLoop loop;
    std::thread worker([&] {
        // The result is stored before `done` is set, and the quit is posted last, so whoever sees
        // `done` can leave the loop.
        result = call();
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The quit may come before the loop runs: the loop then ends on its first turn.
    QTimer check;
    // A second way out of the loop: every 50 ms the flag is looked at, independently of the posted
    // quit.
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    check.start(50);
    if (!done)
        loop.exec();
    // The join must come before the result is read and before the loop and the flag go out of
    // scope, as the worker refers to all three.
    worker.join();
    return result;
}

QString ScriptDdeClient::Connect(int& conversation, const QString& service, const QString& topic)
{
    auto client = std::make_unique<platform::DdeClient>();
    platform::DdeClient* raw = client.get();
    // The client enters the map only once connected; on failure it is destroyed on return and
    // `conversation` keeps its old value.
    const std::uint32_t error =
        RunPumping([&] { return raw->Connect(service, topic, kTimeoutMs); });
    // A call that reports no error but leaves no connection is still a failure, and gets the "no
    // conversation" code.
    if (error != 0 || !raw->IsConnected())
        return ErrorText(QStringLiteral("DDEConnect Failed"),
                         error ? error : dde::DMLERR_NO_CONV_ESTABLISHED);
    // Numbers only go up, so a closed conversation's number is not given to a later one.
    conversation = m_next++;
    m_conversations[conversation] = std::move(client);
    return QString();
}

void ScriptDdeClient::Disconnect(int conversation)
{
    // An unknown or already closed number is ignored.
    const auto found = m_conversations.find(conversation);
    if (found == m_conversations.end())
        return;
    found->second->Disconnect();
    m_conversations.erase(found);
}

QString ScriptDdeClient::Execute(int conversation, const QString& command)
{
    const auto found = m_conversations.find(conversation);
    if (found == m_conversations.end())
        return ErrorText(QStringLiteral("DDEExecute Failed"), dde::DMLERR_NO_CONV_ESTABLISHED);
    platform::DdeClient* client = found->second.get();
    const QByteArray data = UnicodeData(command);
    const std::uint32_t error = RunPumping(
        [&] { return client->Execute(data, dde::CF_UNICODETEXT, kTimeoutMs); });
    return error ? ErrorText(QStringLiteral("DDEExecute Failed"), error) : QString();
}

QString ScriptDdeClient::Poke(int conversation, const QString& item, const QString& text)
{
    const auto found = m_conversations.find(conversation);
    if (found == m_conversations.end())
        return ErrorText(QStringLiteral("DDEPoke Failed"), dde::DMLERR_NO_CONV_ESTABLISHED);
    platform::DdeClient* client = found->second.get();
    const QByteArray data = UnicodeData(text);
    const std::uint32_t error = RunPumping(
        [&] { return client->Poke(item, dde::CF_UNICODETEXT, data, kTimeoutMs); });
    return error ? ErrorText(QStringLiteral("DDEPoke Failed"), error) : QString();
}

QString ScriptDdeClient::Request(int conversation, const QString& item, QString& value)
{
    value.clear();
    const auto found = m_conversations.find(conversation);
    if (found == m_conversations.end())
        return ErrorText(QStringLiteral("DDERequest Failed"), dde::DMLERR_NO_CONV_ESTABLISHED);
    platform::DdeClient* client = found->second.get();
    QByteArray data;
    // A transaction that ends with an error leaves `value` empty and gives no error text; only an
    // unknown conversation is reported.
    const std::uint32_t error = RunPumping(
        [&] { return client->Request(item, dde::CF_UNICODETEXT, data, kTimeoutMs); });
    if (error == 0)
        value = TextOfData(data);
    return QString();
}
