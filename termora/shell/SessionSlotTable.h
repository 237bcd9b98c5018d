#pragma once
// The main frame's table of open sessions, indexed by session number.
//
// Slot 0 holds the active session (the one bound to the view), slots 1 to 99 the open sessions by
// number. The capacity (the settings store's MaximumSessions, at most 99) is fixed when the table
// is made; numbers above it are never handed out. The table only holds pointers: the frame creates
// and deletes the sessions. Look-ups by pointer compare addresses and never touch a session that
// is not in the table, so a stale pointer from a posted message is safe to ask about.

#include <QString>
#include <array>
#include <vector>

class CMSocket;
class CTermoraSession;

class SessionSlotTable
{
public:
    static constexpr int kSlotCount = 100;
    // The DDE topic prefix that names a session by number ("session#3").
    static constexpr QStringView kNumberTopicPrefix = u"session#";

    explicit SessionSlotTable(int maximumSessions);

    int Capacity() const { return m_capacity; }
    int OpenCount() const { return m_openCount; }

    // The session in slot n (0 the active one), null when free or out of range.
    CTermoraSession* At(int n) const;
    CTermoraSession* Active() const { return m_slots[0]; }
    void SetActive(CTermoraSession* session) { m_slots[0] = session; }

    // Occupies slot n (1 to capacity, free) / frees it; the open count follows.
    void Put(int n, CTermoraSession* session);
    void Clear(int n);

    // Whether the pointer is a session in slots 1 to the capacity.
    bool IsOpen(const CTermoraSession* session) const;
    // The open session that is this socket, or null.
    CTermoraSession* FindBySocket(const CMSocket* socket) const;
    // The lowest free number 1 to capacity, -1 when all are used.
    int FindFreeNumber() const;
    // The open session whose profile name equals the text exactly, lowest number first.
    CTermoraSession* FindByName(const QString& name) const;
    // The open session whose DDE topic (the profile's DDETopic, else its name) equals the text
    // without regard to case; else "session#n" (prefix in any case) names the session in slot n.
    CTermoraSession* FindByTopic(const QString& topic) const;

    // The open sessions in slot order.
    std::vector<CTermoraSession*> OpenSessions() const;
    // The index of session n's tab: the number of open sessions in slots below n.
    int TabIndex(int number) const;
    // The session shown on tab `index` (open sessions in slot order), null when none.
    CTermoraSession* AtTabIndex(int index) const;

    // Next Session: the first open session after number `from` (0 when none is active), going
    // round; Previous Session: the first open session before it, going round. 0 when none is open.
    int NextNumber(int from) const;
    int PreviousNumber(int from) const;

    // A session's DDE topic.
    static QString TopicOf(const CTermoraSession& session);

private:
    std::array<CTermoraSession*, kSlotCount> m_slots {};
    int m_capacity;
    int m_openCount = 0;
};
