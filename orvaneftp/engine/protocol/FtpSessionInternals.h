#pragma once

#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/protocol/FtpResultCode.h"
#include "orvaneftp/engine/protocol/FtpSessionState.h"
#include "platform/StringTable.h"

#include <QString>

#include <cstdint>

// Shorthands and helpers shared by the source files of CFtpPersistentSession (and only by them).
namespace FtpSessionInternals {

using State = FtpSessionState;
namespace Type = FtpRequestType;
namespace Code = FtpResultCode;

inline QString TableText(uint16_t id)
{
    return platform::StringTable::lookup(id).value_or(QString());
}

} // namespace FtpSessionInternals
