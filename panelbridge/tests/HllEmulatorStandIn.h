#pragma once
// The emulator's side of the WinHLLAPI exchange as a test scripts it: the shared area, session
// records registered under a remote window of this process, and an answer for each request the
// library sends. Requests are answered on the test's thread while it pumps events.

#include "common/hllapi/HllSharedView.h"
#include "platform/RemoteWindowServer.h"
#include "platform/RobustMutex.h"
#include "platform/SharedMemory.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

class HllEmulatorStandIn
{
public:
    struct Request
    {
        char name;
        int number;
        // The request area as the library filled it.
        std::uint16_t length;
        std::uint16_t position;
        std::uint32_t flags;
        // Length bytes of the data string, and its first 8 bytes whatever Length says.
        std::string data;
        std::string head;
    };
    // Answers one request; the default answers are used when it gives -1.
    using Answer = std::function<int(const Request&, hllshared::HllRequestArea&, std::uint8_t* data,
                                     hllshared::HllSessionRecord& record)>;

    // Removes what earlier runs left of this user's objects; call before the library is used.
    static void RemoveNamedObjects()
    {
        platform::SharedMemory::Remove(hllshared::kSharedMemoryName);
        platform::RobustMutex::Remove(hllshared::kMemoryLockName);
        platform::RobustMutex::Remove("Termora WinHLLAPI Trace File Lock");
    }

    // Maps the area (made by the library or by this call) and listens as a frame window.
    bool Start(std::uint32_t handle = 0x4E11)
    {
        m_handle = handle;
        if (!m_memory.CreateOrOpen(hllshared::kSharedMemoryName, hllshared::kSharedAreaSize))
            return false;
        view = hllshared::HllSharedView(m_memory.Data(), m_memory.Size());
        if (!m_memory.AlreadyExisted())
            view.WriteHeader();
        return m_server.Listen(hllshared::kFrameWindowClass, handle,
                               [this](std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam,
                                      std::uint32_t) { return Serve(msg, wParam, lParam); });
    }

    // A session record of this window with its status block.
    void AddSession(char name, int rows = 24, int columns = 80, const char* longName = "SESSION")
    {
        hllshared::HllSessionRecord* record = view.RecordForLetter(name);
        std::memset(static_cast<void*>(record), 0, sizeof *record);
        record->FrameWindow = m_handle;
        hllshared::HllStatusBlock status{};
        status.ShortName = name;
        std::memset(status.LongName, ' ', 8);
        std::memcpy(status.LongName, longName, std::min<std::size_t>(8, std::strlen(longName)));
        status.SessionType = 'D';
        status.Rows = static_cast<std::int16_t>(rows);
        status.Columns = static_cast<std::int16_t>(columns);
        status.CodePage = 37;
        record->Status = status;
    }

    hllshared::HllSessionRecord& Record(char name) { return *view.RecordForLetter(name); }

    std::uint32_t Handle() const { return m_handle; }

    // The presentation space the default answer of request 8 copies from.
    std::string screen;
    Answer answer;
    std::vector<Request> requests;
    hllshared::HllSharedView view;

private:
    std::int64_t Serve(std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam)
    {
        if (msg != hllshared::WM_HLLAPI_REQUEST)
            return 0;
        hllshared::HllRequestArea& area = *view.Request();
        std::uint8_t* data = view.Data();
        const char name = static_cast<char>(wParam);
        Request request{name, static_cast<int>(lParam), area.Length, area.Position, area.Flags,
                        std::string(reinterpret_cast<const char*>(data),
                                    std::min<std::size_t>(area.Length, 300)),
                        std::string(reinterpret_cast<const char*>(data), 8)};
        requests.push_back(request);
        hllshared::HllSessionRecord* record = view.RecordForLetter(name);
        if (!record)
            return 9;
        if (answer) {
            const int given = answer(request, area, data, *record);
            if (given >= 0)
                return given;
        }
        if (request.number == 8) {
            // The text from the position to the end of the screen, or as much as asked.
            const std::size_t from = std::min<std::size_t>(area.Position - 1, screen.size());
            std::size_t count = screen.size() - from;
            if (area.Length != 0)
                count = std::min<std::size_t>(count, area.Length);
            std::memcpy(data, screen.data() + from, count);
            area.Length = static_cast<std::uint16_t>(count);
        }
        return 0;
    }

    std::uint32_t m_handle = 0;
    platform::SharedMemory m_memory;
    platform::RemoteWindowServer m_server;
};
