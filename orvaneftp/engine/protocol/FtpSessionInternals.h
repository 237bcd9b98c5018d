#pragma once

#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/protocol/FtpResultCode.h"
#include "orvaneftp/engine/protocol/FtpSessionState.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>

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

// Whether the caller runs where the session's sockets live.
inline bool OnGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

} // namespace FtpSessionInternals
