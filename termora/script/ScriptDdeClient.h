#pragma once
// ScriptDdeClient: a script's DDE client conversations over the platform's DDE client. Each
// conversation has a number of its own (what scripts hold, as "%d"); the script's end disconnects
// every one still open. Every operation returns an error text, empty on success, built as
// "<operation>: GetLastError = <DMLERR name>".
//
// The transactions wait at most 30 seconds. They run on a worker thread while the calling (GUI)
// thread keeps its event loop turning, so a script may talk to this program's own DDE server.
//
// Unlike the old behaviour a refused or failed execute is reported as a failure. A request stores
// exactly the text received (UTF-16, cut at its first zero); no data leaves the variable empty.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace platform {
class DdeClient;
}

class ScriptDdeClient
{
public:
    static constexpr int kTimeoutMs = 30000;

    ScriptDdeClient();
    ~ScriptDdeClient();
    ScriptDdeClient(const ScriptDdeClient&) = delete;
    ScriptDdeClient& operator=(const ScriptDdeClient&) = delete;

    QString Connect(int& conversation, const QString& service, const QString& topic);
    bool IsOpen(int conversation) const { return m_conversations.count(conversation) != 0; }
    void Disconnect(int conversation);
    QString Execute(int conversation, const QString& command);
    QString Poke(int conversation, const QString& item, const QString& data);
    // The item's text in `value` (empty when the server gives none).
    QString Request(int conversation, const QString& item, QString& value);
    int Count() const { return int(m_conversations.size()); }

    // "%s: GetLastError = %s" with the error's name.
    static QString ErrorText(const QString& prefix, std::uint32_t error);
    static QString ErrorName(std::uint32_t error);
    // The text of CF_UNICODETEXT data: whole UTF-16 units, cut at the first zero.
    static QString TextOfData(const QByteArray& data);

private:
    // Runs the call on a worker thread while this thread's event loop turns; its result.
    static std::uint32_t RunPumping(const std::function<std::uint32_t()>& call);

    std::map<int, std::unique_ptr<platform::DdeClient>> m_conversations;
    int m_next = 1;
};
