#include "termora/engine/hllapi/HllSharedMemoryAccess.h"

#include "platform/RemoteWindowClient.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsIndex(int index)
{
    return index >= 0 && index < hllshared::kRecordCount;
}

} // namespace

void HllSharedMemoryAccess::NoteHeld(int index, bool held)
{
    if (!IsIndex(index))
        return;
    const auto at = std::size_t(index);
    if (held) {
        ++m_held[at];
        m_releaseWaiting[at] = false;
    } else if (m_held[at] > 0) {
        --m_held[at];
    }
}

bool HllSharedMemoryAccess::HeldHere(int index) const
{
    return IsIndex(index)
        && (m_held[std::size_t(index)] > 0
            || std::any_of(m_takesWaiting.begin(), m_takesWaiting.end(),
                           [index](const PendingTake& take) { return take.index == index; }));
}

bool HllSharedMemoryAccess::RecordTaken(int index)
{
    const hllshared::HllSharedView view = GetHllapiSharedMemory();
    const hllshared::HllSessionRecord* record = view.IsValid() ? view.Record(index) : nullptr;
    if (HeldHere(index))
        return true;
    const std::uint32_t holder = record ? record->FrameWindow : 0;
    if (holder == 0 || holder == FrameWindowHandle())
        return false;
    return platform::RemoteWindowClient::Exists(hllshared::kFrameWindowClass, holder);
}

void HllSharedMemoryAccess::Take(const hllshared::HllSharedView& view, int index)
{
    hllshared::HllSessionRecord* record = view.Record(index);
    if (!record)
        return;
    // Unless an open session of this window shares it, the record is free, or stale (from a
    // Termora that ended without freeing it, or from a session of this one whose release still
    // waits): the new session starts with nothing of the old one's, no client's connection in
    // particular.
    if (record->FrameWindow != FrameWindowHandle() || m_held[std::size_t(index)] == 0)
        std::memset(static_cast<void*>(record), 0, sizeof(hllshared::HllSessionRecord));
    record->FrameWindow = FrameWindowHandle();
    NoteHeld(index, true);
}

bool HllSharedMemoryAccess::TakeRecord(int index, const void* taker, std::function<void()> taken)
{
    if (!IsIndex(index) || !GetHllapiSharedMemory().IsValid())
        return false;
    WithdrawTake(taker);
    m_takesWaiting.push_back({index, taker, std::move(taken)});
    if (!CompletePendingRecords())
        RecordsWaiting();
    return true;
}

void HllSharedMemoryAccess::WithdrawTake(const void* taker)
{
    std::erase_if(m_takesWaiting, [taker](const PendingTake& take) { return take.taker == taker; });
}

void HllSharedMemoryAccess::ReleaseRecord(int index)
{
    if (!IsIndex(index))
        return;
    NoteHeld(index, false);
    m_releaseWaiting[std::size_t(index)] = true;
    if (!CompletePendingRecords())
        RecordsWaiting();
}

bool HllSharedMemoryAccess::CompletePendingRecords()
{
    if (!HasPendingRecords())
        return true;
    const hllshared::HllSharedView view = TryLockHllapiSharedMemory();
    if (!view.IsValid())
        return false;
    for (int index = 0; index < hllshared::kRecordCount; ++index) {
        bool& waiting = m_releaseWaiting[std::size_t(index)];
        if (!waiting)
            continue;
        waiting = false;
        // Only a record that still names this window: a session of another Termora may have
        // taken the letter since (a record left by a closed session is free to take).
        hllshared::HllSessionRecord* record = view.Record(index);
        if (record && record->FrameWindow == FrameWindowHandle() && m_held[std::size_t(index)] == 0)
            std::memset(static_cast<void*>(record), 0, sizeof(hllshared::HllSessionRecord));
    }
    // The sessions learn it after the lock is let go: what they do then may need it.
    std::vector<PendingTake> taken = std::move(m_takesWaiting);
    m_takesWaiting.clear();
    for (const PendingTake& take : taken)
        Take(view, take.index);
    UnlockHllapiSharedMemory();
    for (PendingTake& take : taken) {
        if (take.taken)
            take.taken();
    }
    return true;
}

bool HllSharedMemoryAccess::HasPendingRecords() const
{
    return !m_takesWaiting.empty()
        || std::any_of(m_releaseWaiting.begin(), m_releaseWaiting.end(),
                       [](bool waiting) { return waiting; });
}
