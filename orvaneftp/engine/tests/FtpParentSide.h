#pragma once
// The parent's side of the FTP client's parent channel, for tests that play the parent: both
// mappings and both manual-reset events, named by the parent's process id, removed again at the
// end.

#include "orvaneftp/engine/app/CFtpParentChannel.h"
#include "platform/NamedEvent.h"
#include "platform/SharedMemory.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

#include <cstring>
#include <sys/types.h>

class FtpParentSide
{
public:
    explicit FtpParentSide(pid_t pid, size_t size = 4096) : m_pid(pid)
    {
        ok = input.CreateOrOpen(CFtpParentChannel::MappingName("input", pid), size)
             && output.CreateOrOpen(CFtpParentChannel::MappingName("output", pid), size)
             && inputEvent.Create(CFtpParentChannel::EventName("input", pid), true, false)
             && outputEvent.Create(CFtpParentChannel::EventName("output", pid), true, false);
    }
    ~FtpParentSide()
    {
        platform::SharedMemory::Remove(CFtpParentChannel::MappingName("input", m_pid));
        platform::SharedMemory::Remove(CFtpParentChannel::MappingName("output", m_pid));
    }
    FtpParentSide(const FtpParentSide&) = delete;
    FtpParentSide& operator=(const FtpParentSide&) = delete;

    void send(const char* line)
    {
        std::strncpy(static_cast<char*>(input.Data()), line, input.Size() - 1);
        inputEvent.Set();
    }

    // The line waiting for the parent, taken (the event reset); "<nothing>" after the wait.
    QByteArray take(int waitMs = 5000)
    {
        if (outputEvent.Wait(waitMs) != platform::NamedEvent::WaitResult::Signalled)
            return "<nothing>";
        QByteArray line(static_cast<const char*>(output.Data()));
        outputEvent.Reset();
        return line;
    }

    // Lines for the parent until one contains the text (true) or the time is up.
    bool readUntil(const QString& text, QStringList& lines, int patienceMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
        while (std::chrono::steady_clock::now() < deadline) {
            const QByteArray line = take(100);
            if (line == "<nothing>")
                continue;
            lines << QString::fromUtf8(line);
            if (lines.last().contains(text))
                return true;
        }
        return false;
    }

    bool ok = false;
    platform::SharedMemory input;
    platform::SharedMemory output;
    platform::NamedEvent inputEvent;
    platform::NamedEvent outputEvent;

private:
    pid_t m_pid;
};
