#pragma once

#include <QString>

#include <cstdint>

// One operation asked of an FTP session: copied by value into the session's current or parked
// request slot. Which fields are used depends on the type (see FtpRequestType).
class CFtpRequest
{
public:
    CFtpRequest() = default;
    explicit CFtpRequest(int32_t requestType) : type(requestType) {}

    // Requests above 15 end by setting the session's completion event; the others by a message.
    bool IsBlocking() const { return type > 15; }

    int32_t type = 0;
    QString text;
    QString text2;
    uint32_t number = 0;
    uint64_t offset = 0;
    void* buffer = nullptr;
    uint32_t* result = nullptr;
};
