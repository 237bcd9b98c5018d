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
    return IsIndex(index) && m_held[std::size_t(index)] > 0;
}

bool HllSharedMemoryAccess::RecordTaken(int index)
{
    const hllshared::HllSharedView view = GetHllapiSharedMemory();
    const hllshared::HllSessionRecord* record = view.IsValid() ? view.Record(index) : nullptr;
    const std::uint32_t holder = record ? record->FrameWindow : 0;
    if (holder == 0)
        return false;
    if (holder == FrameWindowHandle())
        return HeldHere(index);
    return platform::RemoteWindowClient::Exists(hllshared::kFrameWindowClass, holder);
}

void HllSharedMemoryAccess::ReleaseRecord(int index)
{
    if (!IsIndex(index))
        return;
    m_releaseWaiting[std::size_t(index)] = true;
    if (!CompletePendingReleases())
        ReleasesWaiting();
}

bool HllSharedMemoryAccess::CompletePendingReleases()
{
    if (!HasPendingReleases())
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
        if (record && record->FrameWindow == FrameWindowHandle())
            std::memset(static_cast<void*>(record), 0, sizeof(hllshared::HllSessionRecord));
    }
    UnlockHllapiSharedMemory();
    return true;
}

bool HllSharedMemoryAccess::HasPendingReleases() const
{
    return std::any_of(m_releaseWaiting.begin(), m_releaseWaiting.end(),
                       [](bool waiting) { return waiting; });
}
