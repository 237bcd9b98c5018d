#include "termora/shell/SessionSlotTable.h"

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/dde/DdeItems.h"
#include "termora/model/CTermoraSessionProfile.h"

#include <algorithm>

SessionSlotTable::SessionSlotTable(int maximumSessions)
    : m_capacity(std::clamp(maximumSessions, 1, kSlotCount - 1))
{
}

CTermoraSession* SessionSlotTable::At(int n) const
{
    if (n < 0 || n > m_capacity)
        return nullptr;
    return m_slots[std::size_t(n)];
}

void SessionSlotTable::Put(int n, CTermoraSession* session)
{
    if (n < 1 || n > m_capacity || m_slots[std::size_t(n)] || !session)
        return;
    m_slots[std::size_t(n)] = session;
    ++m_openCount;
}

void SessionSlotTable::Clear(int n)
{
    if (n < 1 || n > m_capacity || !m_slots[std::size_t(n)])
        return;
    m_slots[std::size_t(n)] = nullptr;
    --m_openCount;
}

bool SessionSlotTable::IsOpen(const CTermoraSession* session) const
{
    if (!session)
        return false;
    for (int n = 1; n <= m_capacity; ++n) {
        if (m_slots[std::size_t(n)] == session)
            return true;
    }
    return false;
}

CTermoraSession* SessionSlotTable::FindBySocket(const CMSocket* socket) const
{
    if (!socket)
        return nullptr;
    for (int n = 1; n <= m_capacity; ++n) {
        CTermoraSession* session = m_slots[std::size_t(n)];
        if (session && static_cast<const CMSocket*>(session) == socket)
            return session;
    }
    return nullptr;
}

int SessionSlotTable::FindFreeNumber() const
{
    for (int n = 1; n <= m_capacity; ++n) {
        if (!m_slots[std::size_t(n)])
            return n;
    }
    return -1;
}

CTermoraSession* SessionSlotTable::FindByName(const QString& name) const
{
    for (int n = 1; n <= m_capacity; ++n) {
        CTermoraSession* session = m_slots[std::size_t(n)];
        if (session && session->GetName() == name)
            return session;
    }
    return nullptr;
}

QString SessionSlotTable::TopicOf(const CTermoraSession& session)
{
    return session.Dde().Topic();
}

CTermoraSession* SessionSlotTable::FindByTopic(const QString& topic) const
{
    for (int n = 1; n <= m_capacity; ++n) {
        CTermoraSession* session = m_slots[std::size_t(n)];
        if (session && TopicOf(*session).compare(topic, Qt::CaseInsensitive) == 0)
            return session;
    }
    if (!topic.startsWith(kNumberTopicPrefix, Qt::CaseInsensitive))
        return nullptr;
    bool ok = false;
    const int number = topic.mid(kNumberTopicPrefix.size()).toInt(&ok);
    if (!ok || number < 1 || number > m_capacity)
        return nullptr;
    CTermoraSession* session = m_slots[std::size_t(number)];
    return session && session->GetSessionNumber() == number ? session : nullptr;
}

std::vector<CTermoraSession*> SessionSlotTable::OpenSessions() const
{
    std::vector<CTermoraSession*> sessions;
    for (int n = 1; n <= m_capacity; ++n) {
        if (m_slots[std::size_t(n)])
            sessions.push_back(m_slots[std::size_t(n)]);
    }
    return sessions;
}

int SessionSlotTable::TabIndex(int number) const
{
    int index = 0;
    for (int n = 1; n < number && n <= m_capacity; ++n) {
        if (m_slots[std::size_t(n)])
            ++index;
    }
    return index;
}

CTermoraSession* SessionSlotTable::AtTabIndex(int index) const
{
    if (index < 0)
        return nullptr;
    for (int n = 1; n <= m_capacity; ++n) {
        if (m_slots[std::size_t(n)] && index-- == 0)
            return m_slots[std::size_t(n)];
    }
    return nullptr;
}

int SessionSlotTable::NextNumber(int from) const
{
    int i = from >= 1 && from <= m_capacity ? from - 1 : m_capacity;
    for (int step = 0; step < m_capacity; ++step) {
        i = i + 1 < m_capacity ? i + 1 : 0;
        if (m_slots[std::size_t(i + 1)])
            return i + 1;
    }
    return 0;
}

int SessionSlotTable::PreviousNumber(int from) const
{
    int i = from >= 1 && from <= m_capacity ? from - 1 : 0;
    for (int step = 0; step < m_capacity; ++step) {
        if (i - 1 < 0)
            i = m_capacity;
        if (i >= 1 && m_slots[std::size_t(i)])
            return i;
        --i;
    }
    return 0;
}
