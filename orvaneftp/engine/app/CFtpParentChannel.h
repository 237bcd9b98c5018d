#pragma once

#include "platform/NamedEvent.h"
#include "platform/SharedMemory.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <sys/types.h>

// The channel through which a parent program drives the FTP client: two shared-memory texts and
// two manual-reset events of this user, all made by the parent before it starts the client
// (P the parent's process id in eight lower-case hexadecimal digits):
//   orvaneftp_input_P, orvaneftp_input_eventP    command lines from the parent; it sets the event
//   orvaneftp_output_P, orvaneftp_output_eventP  lines for the parent; the client sets the event,
//                                                the parent resets it when it took the line
// Each mapping holds one NUL-terminated text at its start; every read and write stays within
// the mapping. A line the parent signals before the client waits is still taken: the client
// resets the input event only after it copied the line.
class CFtpParentChannel
{
public:
    // What the client shows when a channel object is missing (string ids).
    static constexpr int kCannotOpenMapping = 1101;
    static constexpr int kCannotMapMapping = 1102;
    static constexpr int kCannotOpenEvent = 1103;

    CFtpParentChannel() = default;
    ~CFtpParentChannel();
    CFtpParentChannel(const CFtpParentChannel&) = delete;
    CFtpParentChannel& operator=(const CFtpParentChannel&) = delete;

    // The object names of a channel ("input" or "output") of a parent.
    static std::string MappingName(const char* channel, pid_t parent);
    static std::string EventName(const char* channel, pid_t parent);

    // Opens both channels of the parent and watches the parent process. 0, or the string id of
    // the failure.
    int Open(pid_t parent);
    void Close();
    bool IsOpen() const { return m_output.IsOpen(); }
    pid_t Parent() const { return m_parent; }

    // Whether the parent process still runs (false once it ended, or without a parent).
    bool ParentAlive();

    // One line for the parent: waits (40 ms steps) while the parent has not taken the previous
    // one; drops it when the parent ended. A line longer than the mapping is cut to fit.
    void Write(const QString& text, bool newline);

    // The next line of the parent. pump runs between the waits and returns false when the program
    // is quitting. False (no line) when quitting, or when the parent ended.
    bool Read(const std::function<bool()>& pump, QString& line);

private:
    platform::SharedMemory m_input;
    platform::NamedEvent m_inputEvent;
    platform::SharedMemory m_output;
    platform::NamedEvent m_outputEvent;
    pid_t m_parent = 0;
    int m_parentHandle = -1;
};
