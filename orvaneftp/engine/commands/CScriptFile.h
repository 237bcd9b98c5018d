#pragma once

#include "orvaneftp/engine/commands/FtpCommandLine.h"
#include "orvaneftp/engine/protocol/FtpLogKind.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class CFtpPersistentSession;

// A script of "ftp> " commands run on one session slot: the whole file is read at the start and
// handed out one command at a time; labels (":name"), comments ("*"), "goto", "if", "help" and
// "exit" are handled here. A backward jump waits for the next tick, at least 200 ms later, on a
// 64-bit monotonic clock.
class CScriptFile
{
public:
    static constexpr uint64_t kJumpDelayMs = 200;

    // What a remote name's look-up in the listing of the session's current folder found.
    enum class Lookup {
        kFound,
        kMissing,
        // No listing of the current folder is at hand.
        kUnlisted,
        // The folder is being listed first: the answer comes once the listing ended.
        kListing,
    };
    // Looks a name up for "if exist"; with mayList the current folder may be listed first (one
    // that its listing lacks, as after a "cd", which lists nothing). Unset: no listing.
    std::function<Lookup(const QString& name, bool mayList)> lookUpRemoteName;

    bool Load(const QString& path, CFtpPersistentSession* session);
    // 1 with a command for the document; 0 when the script ended (an error text, when there is
    // one, in the command's first argument).
    int NextCommand(FtpParsedCommand& command, int32_t previousResult);
    bool ReadLine(QString& line);
    bool GotoLabel(const QString& name);
    int FinishGoto(const QString& name, QString& message);
    // "if exist": true when the name is found, or when no listing of the current folder is
    // at hand; unset when the answer waits for a listing.
    std::optional<bool> RemoteFileExists(const QString& name, bool mayList);
    void ShowHelp(const QString& name);
    void Close();
    // True when a waiting script should go on now.
    bool OnTimer(uint64_t nowMs);

    bool IsRunning() const { return m_running; }
    bool IsWaiting() const { return m_jumpTime != 0; }
    const QString& Path() const { return m_path; }
    const QString& FileName() const { return m_fileName; }

    static uint64_t NowMs();

private:
    void Log(FtpLogKind kind, const QString& text);
    int Jump(const QString& label, FtpParsedCommand& command, bool& goOn);
    // "if": goOn set to read on; else the result of NextCommand (a jump's, or 1 with no command
    // while an "if exist" waits for its listing, which the next call takes up).
    int If(FtpParsedCommand& command, int32_t previousResult, bool mayList, bool& goOn);

    CFtpPersistentSession* m_session = nullptr;
    QByteArray m_text;
    qsizetype m_position = 0;
    int m_lineNumber = 0;
    bool m_running = false;
    uint64_t m_jumpTime = 0;
    // An "if exist" that waits for the listing of its folder, with the result it was given.
    std::optional<FtpParsedCommand> m_waitingIf;
    int32_t m_waitingIfResult = 0;
    QString m_path;
    QString m_fileName;
};
