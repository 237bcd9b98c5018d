#pragma once
// DdeItems: the items of a session's DDE topic. What a DDE client reads from, writes to and
// watches in the session over the conversation on its topic: requests (the screen, cursor,
// geometry, keyboard, status texts, rows, fields and ranges), pokes (keystrokes, the cursor, the
// escape character) and the advise loops on the screen and the cursor. It reaches the session
// only through SessionAutomation and hears its changes, the host's and the local ones, as a
// SessionObserver; an advise is posted through the sink the owner gives (the main frame sends it
// on the conversation later, never inside the notice).

#include "termora/engine/ports/SessionObserver.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>

class SessionAutomation;

namespace platform {
class DdeServer;
}

class DdeItems : public SessionObserver
{
public:
    // The advised items.
    enum AdviseItem : int { kAdvisePresentationSpace = 0, kAdviseCursor = 1 };
    using AdviseSink = std::function<void(int item)>;

    // `topic`: the profile's DDETopic, else its name, as it was when the session was made.
    DdeItems(SessionAutomation& session, QString topic, AdviseSink sink);
    ~DdeItems() override;
    DdeItems(const DdeItems&) = delete;
    DdeItems& operator=(const DdeItems&) = delete;

    const QString& Topic() const { return m_topic; }
    // The conversation on the topic (0 none).
    std::uint32_t Conversation() const { return m_conversation; }
    void SetConversation(std::uint32_t conversation) { m_conversation = conversation; }
    char16_t EscapeChar() const { return m_escapeChar; }
    bool AdvisesPresentationSpace() const { return m_advisePresentationSpace; }
    bool AdvisesCursor() const { return m_adviseCursor; }
    void SetAdvise(bool presentationSpace, bool cursor);

    // The item's text in the format (CF_TEXT: Windows-1252 and a zero; CF_UNICODETEXT: UTF-16LE
    // and a zero), or nothing. `messagePane` is the frame's message pane text (SBMSG of the shown
    // session), `window` the frame's window handle (Emulator).
    std::optional<QByteArray> Request(std::uint32_t format, const QString& item,
                                      const QString& messagePane, std::uint32_t window);
    // 0x8000 done, 0 not.
    std::uint32_t Poke(const QString& item, const QString& text);
    bool AdviseStart(const QString& item);
    bool AdviseStop(const QString& item);
    // Tells the server that the item (kAdvise...) changed, for the topic's conversation.
    void PostAdvise(platform::DdeServer& server, int item) const;
    // The text in a clipboard format with its terminating zero.
    static QByteArray FormatText(std::uint32_t format, const QString& text);

    // SessionObserver
    void ScreenUpdated(std::uint8_t bits, bool fromHost) override;
    void CursorMoved(int address) override;
    void SessionClosing() override;

private:
    std::optional<QString> RowItem(QStringView number) const;
    std::optional<QString> FieldItem(QStringView rest) const;
    std::optional<QString> RangeItem(QStringView rest) const;
    std::uint32_t PokeCursor(const QString& text);
    void Post(int item) const;

    SessionAutomation* m_session;
    QString m_topic;
    AdviseSink m_sink;
    std::uint32_t m_conversation = 0;
    char16_t m_escapeChar = u'@';
    bool m_advisePresentationSpace = false;
    bool m_adviseCursor = false;
};
