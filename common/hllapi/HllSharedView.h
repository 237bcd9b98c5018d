#pragma once
// A process's view of the WinHLLAPI shared area (HllSharedArea.h) with checked access: every
// offset and size taken from the area's header is checked against the mapping before a record or
// the request area is handed out, so a header that another process wrote wrongly (or has not
// written yet) gives null instead of an access outside the mapping. Callers answer 9 then.
// The view neither owns nor locks the mapping.

#include "common/hllapi/HllSharedArea.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hllshared {

class HllSharedView
{
public:
    HllSharedView() = default;
    HllSharedView(void* base, std::size_t size) : m_base(static_cast<std::uint8_t*>(base)), m_size(size) {}

    void* Base() const { return m_base; }
    std::size_t Size() const { return m_size; }
    bool IsValid() const { return m_base != nullptr && m_size >= sizeof(HllSharedHeader); }

    // Writes the header 64, 80, 2144 (the creator of the area does it once).
    void WriteHeader() const
    {
        if (!IsValid())
            return;
        const std::uint32_t values[3] = {kRecordsOffset, kRecordSize, kRequestOffset};
        std::memcpy(m_base, values, sizeof(values));
    }

    std::uint32_t HeaderValue(int index) const
    {
        std::uint32_t value = 0;
        if (IsValid() && index >= 0 && index < 3)
            std::memcpy(&value, m_base + 4 * index, sizeof(value));
        return value;
    }

    // The record of short-name index 0 ("A") to 25 ("Z"), read from the header at every call.
    // Null for another index, or when the header puts the record (all 80 bytes of it) outside the
    // mapping or over the header, or gives a record size below 80.
    HllSessionRecord* Record(int index) const
    {
        if (!IsValid() || index < 0 || index >= kRecordCount)
            return nullptr;
        const std::uint64_t offset = HeaderValue(0);
        const std::uint64_t size = HeaderValue(1);
        if (size < sizeof(HllSessionRecord) || offset < sizeof(HllSharedHeader))
            return nullptr;
        const std::uint64_t at = offset + size * static_cast<std::uint64_t>(index);
        if (at + sizeof(HllSessionRecord) > m_size)
            return nullptr;
        return reinterpret_cast<HllSessionRecord*>(m_base + at);
    }

    // The record of a short-name letter, upper-cased; null for anything but "A" to "Z".
    HllSessionRecord* RecordForLetter(int letter) const
    {
        if (letter >= 'a' && letter <= 'z')
            letter -= 'a' - 'A';
        if (letter < 'A' || letter > 'Z')
            return nullptr;
        return Record(letter - 'A');
    }

    // The request area; null when the header puts its fixed part (the 40 bytes before the data
    // string) outside the mapping, or the area (which runs to the end of the mapping) over the
    // header or over any of the 26 session records: a request's data never overwrites a record.
    HllRequestArea* Request() const
    {
        if (!IsValid())
            return nullptr;
        const std::uint64_t offset = HeaderValue(2);
        const std::uint64_t recordsEnd =
            std::uint64_t(HeaderValue(0)) + std::uint64_t(HeaderValue(1)) * kRecordCount;
        if (offset < sizeof(HllSharedHeader) || offset < recordsEnd
            || offset + kRequestDataOffset > m_size)
            return nullptr;
        return reinterpret_cast<HllRequestArea*>(m_base + offset);
    }

    // The request area's data string and the bytes from its start to the end of the mapping:
    // nothing may be read or written at Data() + DataRoom() or beyond. Null and 0 without a
    // request area.
    std::uint8_t* Data() const
    {
        HllRequestArea* request = Request();
        return request ? reinterpret_cast<std::uint8_t*>(request) + kRequestDataOffset : nullptr;
    }
    std::size_t DataRoom() const { return RoomAt(Data()); }

    // The bytes from `at` to the end of the mapping; 0 for null or a place outside the mapping.
    // Another process may rewrite the header between two calls: whoever writes through a
    // pointer takes the room for that very pointer, never Data() and DataRoom() one after the
    // other.
    std::size_t RoomAt(const std::uint8_t* at) const
    {
        if (!at || !m_base || at < m_base || at > m_base + m_size)
            return 0;
        return m_size - static_cast<std::size_t>(at - m_base);
    }

private:
    std::uint8_t* m_base = nullptr;
    std::size_t m_size = 0;
};

} // namespace hllshared
