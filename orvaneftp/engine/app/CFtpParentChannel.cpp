/*
 * Exchanges text with a parent process through two shared memory blocks, each paired with a named
 * event. A signalled event means its block holds text not yet taken: the writer fills the block
 * and sets the event, the reader copies the text and resets it. Open must succeed before Read or
 * Write does anything, and both give up once the parent has ended.
 */
#include "orvaneftp/engine/app/CFtpParentChannel.h"

#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kRetryMs = 40;
constexpr int kReadWaitMs = 20;

std::string Name(const char* format, const char* channel, pid_t parent)
{
    char name[64];
    std::snprintf(name, sizeof name, format, channel, unsigned(parent));
    return name;
}

} // namespace

CFtpParentChannel::~CFtpParentChannel()
{
    Close();
}

// For channel "input" and parent 4660 this gives "orvaneftp_input_00001234"; the parent must build
// the same name.
std::string CFtpParentChannel::MappingName(const char* channel, pid_t parent)
{
    return Name("orvaneftp_%s_%08x", channel, parent);
}

std::string CFtpParentChannel::EventName(const char* channel, pid_t parent)
{
    return Name("orvaneftp_%s_event%08x", channel, parent);
}

// Returns 0 or the code of the step that failed. After a failure everything is closed again, so
// the channel is never left half open.
int CFtpParentChannel::Open(pid_t parent)
{
    Close();
    struct Channel
    {
        const char* name;
        platform::SharedMemory& memory;
        platform::NamedEvent& event;
    };
    for (const Channel& channel : {Channel{"input", m_input, m_inputEvent},
                                   Channel{"output", m_output, m_outputEvent}}) {
        if (!channel.memory.Open(MappingName(channel.name, parent), 0)) {
            Close();
            return kCannotOpenMapping;
        }
        // Two bytes are the least that hold one character and its terminator.
        if (channel.memory.Size() < 2 || !channel.event.Open(EventName(channel.name, parent))) {
            const int failure = channel.memory.Size() < 2 ? kCannotMapMapping : kCannotOpenEvent;
            Close();
            return failure;
        }
    }
    m_parent = parent;
    // A negative result is not an error for Open: ParentAlive then checks by process id instead.
    m_parentHandle = int(::syscall(SYS_pidfd_open, parent, 0));
    return 0;
}

void CFtpParentChannel::Close()
{
    m_input.Close();
    m_inputEvent.Close();
    m_output.Close();
    m_outputEvent.Close();
    if (m_parentHandle >= 0)
        ::close(m_parentHandle);
    m_parentHandle = -1;
    m_parent = 0;
}

bool CFtpParentChannel::ParentAlive()
{
    if (m_parent == 0)
        return false;
    if (m_parentHandle >= 0) {
        pollfd handle{m_parentHandle, POLLIN, 0};
        // A process descriptor becomes readable when its process ends, so a poll that finds
        // nothing means the parent still runs.
        return ::poll(&handle, 1, 0) == 0;
    }
    // Signal 0 only tests for existence; EPERM means the process exists but may not be signalled.
    return ::kill(m_parent, 0) == 0 || errno == EPERM;
}

void CFtpParentChannel::Write(const QString& text, bool newline)
{
    if (!m_output.IsOpen())
        return;
    for (;;) {
        if (!ParentAlive())
            return;
        // Still signalled means the parent has not taken the last text, and writing now would
        // overwrite it.
        if (m_outputEvent.Wait(0) != platform::NamedEvent::WaitResult::Signalled)
            break;
        QThread::msleep(kRetryMs);
    }
    QByteArray bytes = text.toUtf8();
    if (newline)
        bytes.append('\n');
    // One byte is kept for the terminator: a block of 16 takes 15 bytes of text and the rest is
    // cut off.
    const qsizetype room = qsizetype(m_output.Size()) - 1;
    if (bytes.size() > room)
        bytes.truncate(room);
    char* view = static_cast<char*>(m_output.Data());
    std::memcpy(view, bytes.constData(), size_t(bytes.size()));
    view[bytes.size()] = '\0';
    // Set last, so the parent wakes to a complete, terminated text.
    m_outputEvent.Set();
}

bool CFtpParentChannel::Read(const std::function<bool()>& pump, QString& line)
{
    if (!m_input.IsOpen())
        return false;
    for (;;) {
        // Called before every wait of at most 20 ms, so the caller's work goes on while no line
        // comes; false from it ends the read.
        if (pump && !pump())
            return false;
        const platform::NamedEvent::WaitResult result = m_inputEvent.Wait(kReadWaitMs);
        if (result == platform::NamedEvent::WaitResult::Signalled) {
            const char* view = static_cast<const char*>(m_input.Data());
            // The search is bounded by the block, so text without a terminator is still read
            // within it.
            const void* end = std::memchr(view, '\0', m_input.Size());
            const size_t length =
                end != nullptr ? size_t(static_cast<const char*>(end) - view) : m_input.Size();
            line = QString::fromUtf8(view, qsizetype(length));
            // Reset only after the text is copied, since it frees the block for the parent's next
            // line.
            m_inputEvent.Reset();
            return true;
        }
        if (result == platform::NamedEvent::WaitResult::Failed || !ParentAlive())
            return false;
    }
}
