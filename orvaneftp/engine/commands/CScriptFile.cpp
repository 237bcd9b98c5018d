/*
 * Steps through a script held in memory and decides which of its lines reach the caller.
 * NextCommand is the entry for each step: it reads on through blank lines, labels, comments,
 * "help" and untaken branches until a line needs the caller, the script pauses or it ends.
 * ReadLine moves the read position and line number together, and GotoLabel rewinds both to search
 * from the top. Two pauses exist, a backward jump (m_jumpTime) and an "if exist" without an answer
 * yet (m_waitingIf); both return 1 with command index -1 and the finished flag off. Load must
 * succeed before any step, and Close drops both pauses.
 */
#include "orvaneftp/engine/commands/CScriptFile.h"

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/commands/FtpCommandHelp.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/FileReading.h"
#include "orvaneftp/engine/text/FtpStringIds.h"

#include <QFile>

#include <chrono>
#include <utility>

namespace Cmd = FtpCommandLine;

uint64_t CScriptFile::NowMs()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

void CScriptFile::Log(FtpLogKind kind, const QString& text)
{
    if (m_session != nullptr)
        m_session->LogLine(kind, text);
}

// An unreadable file and an empty one both give false, and the script is not set running.
bool CScriptFile::Load(const QString& path, CFtpPersistentSession* session)
{
    // A script of the Scripts folder is the user's own that nobody else may write.
    if (platform::readWholeFile(path, m_text) != 0 || m_text.isEmpty())
        return false;
    m_session = session;
    m_path = path;
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole path; "/s/a.txt" gives
    // "a.txt".
    m_fileName = path.mid(path.lastIndexOf(u'/') + 1);
    m_position = 0;
    m_lineNumber = 0;
    m_jumpTime = 0;
    m_running = true;
    return true;
}

// The position ends up past the line ending: for "open a\r\nget b" it goes from 0 to 8, the "g". A
// last line without an ending is still returned.
bool CScriptFile::ReadLine(QString& line)
{
    if (m_position >= m_text.size())
        return false;
    qsizetype end = m_position;
    while (end < m_text.size() && m_text[end] != '\r' && m_text[end] != '\n')
        ++end;
    line = QString::fromUtf8(m_text.constData() + m_position, end - m_position);
    if (end < m_text.size()) {
        ++end;
        if (end < m_text.size() && (m_text[end] == '\r' || m_text[end] == '\n'))
            ++end;
    }
    m_position = end;
    ++m_lineNumber;
    return true;
}

bool CScriptFile::GotoLabel(const QString& name)
{
    const int from = m_lineNumber;
    m_position = 0;
    m_lineNumber = 0;
    QString line;
    while (ReadLine(line)) {
        if (!line.startsWith(u':'))
            continue;
        QString command, arguments[3];
        Cmd::Split(line.mid(1), command, arguments);
        if (command != name)
            continue;
        if (m_lineNumber >= from)
            return true;
        m_jumpTime = NowMs();
        // Zero means that no jump is waiting, so a clock reading of 0 is stored as 1.
        if (m_jumpTime == 0)
            m_jumpTime = 1;
        return false;
    }
    return false;
}

// Tells the two false results of GotoLabel apart: a set jump time is a backward jump, otherwise
// the label is missing and the script ends.
int CScriptFile::FinishGoto(const QString& name, QString& message)
{
    if (m_jumpTime != 0)
        return 1;
    message = FormatString(LoadResourceString(ftptext::LabelNotFound), name, m_fileName, m_lineNumber);
    Close();
    return 0;
}

std::optional<bool> CScriptFile::RemoteFileExists(const QString& name, bool mayList)
{
    const Lookup found = lookUpRemoteName ? lookUpRemoteName(name, mayList) : Lookup::kUnlisted;
    if (found == Lookup::kListing)
        return std::nullopt;
    return found != Lookup::kMissing;
}

void CScriptFile::ShowHelp(const QString& name)
{
    Log(kLogStatus, FtpCommandHelp::HelpText(name));
}

void CScriptFile::Close()
{
    // A repeated call stops here, so the end of a script is logged once.
    if (!m_running)
        return;
    m_text.clear();
    m_running = false;
    m_jumpTime = 0;
    m_waitingIf.reset();
    Log(kLogScript, LoadResourceString(ftptext::ScriptEnded));
}

bool CScriptFile::OnTimer(uint64_t nowMs)
{
    // A jump made at 1000 still waits at 1200 and goes on at 1201. Clearing the time below makes
    // each jump report true once.
    if (!m_running || m_jumpTime == 0 || nowMs - m_jumpTime <= kJumpDelayMs)
        return false;
    m_jumpTime = 0;
    return true;
}

// 1 to go on reading (a forward jump); else the result of NextCommand.
int CScriptFile::Jump(const QString& label, FtpParsedCommand& command, bool& goOn)
{
    goOn = GotoLabel(label);
    if (goOn)
        return 1;
    QString message;
    const int waiting = FinishGoto(label, message);
    if (waiting == 0)
        command.arguments[0] = message;
    // A backward jump waits for the tick: no command now, the script still runs.
    command.index = -1;
    command.finished = false;
    return waiting;
}

int CScriptFile::If(FtpParsedCommand& command, int32_t previousResult, bool mayList, bool& goOn)
{
    goOn = true;
    QString label;
    bool condition = false;
    if (command.arguments[0].compare(QStringLiteral("exist"), Qt::CaseInsensitive) == 0) {
        const std::optional<bool> exists = RemoteFileExists(command.arguments[1], mayList);
        if (!exists) {
            // The whole command is kept because its name and label are needed again when the next
            // NextCommand call repeats the test, then without asking for another listing.
            m_waitingIf = command;
            m_waitingIfResult = previousResult;
            goOn = false;
            command.index = -1;
            command.finished = false;
            return 1;
        }
        condition = *exists;
        label = command.arguments[2];
    } else {
        bool number = false;
        const int wanted = command.arguments[0].toInt(&number);
        // With 2 as the first argument, a previous result of 2 or more takes the jump and 1 does
        // not; an argument that is no number tests against 0.
        condition = previousResult >= (number ? wanted : 0);
        label = command.arguments[1];
    }
    // goOn is still true here, so the caller ignores the 1 and reads the next line.
    if (!condition)
        return 1;
    return Jump(label, command, goOn);
}

int CScriptFile::NextCommand(FtpParsedCommand& command, int32_t previousResult)
{
    command = FtpParsedCommand();
    if (m_waitingIf && m_running) {
        // The listing an "if exist" waited for ended: it is answered now, and the lines after it
        // see the result of the line before it.
        command = *std::exchange(m_waitingIf, std::nullopt);
        previousResult = m_waitingIfResult;
        bool goOn = false;
        const int result = If(command, previousResult, false, goOn);
        if (!goOn)
            return result;
        command = FtpParsedCommand();
    }
    QString line;
    // Lines handled inside the loop leave previousResult alone, so two "if" lines in a row test
    // the same result.
    for (;;) {
        if (!m_running)
            return 0;
        if (!ReadLine(line)) {
            Close();
            return 0;
        }
        if (line.isEmpty())
            continue;
        Log(kLogScript, line);
        if (line.startsWith(u':') || line.startsWith(u'*'))
            continue;
        QString name;
        const int index = Cmd::Parse(line, command, name);
        if (name.isEmpty())
            continue;
        // A name that is unknown or fits several commands ends the script; the text is left in the
        // first argument, which Close does not touch.
        if (index == Cmd::kUnknown || index == Cmd::kNotUnique) {
            const uint16_t id = index == Cmd::kUnknown ? ftptext::UnknownScriptCommand
                                                          : ftptext::ScriptCommandNotUnique;
            command.arguments[0] = FormatString(LoadResourceString(id), name, m_fileName, m_lineNumber);
            Close();
            return 0;
        }
        bool goOn = false;
        switch (index) {
        // The script is closed first, yet 1 is returned, so the caller still receives the exit
        // command with its arguments.
        case Cmd::kExit: {
            const FtpParsedCommand exit = command;
            Close();
            command = exit;
            return 1;
        }
        case Cmd::kGoto: {
            const int result = Jump(command.arguments[0], command, goOn);
            if (goOn)
                continue;
            return result;
        }
        case Cmd::kHelp:
            if (command.arguments[0].isEmpty())
                FtpCommandHelp::ShowCommandList(*m_session);
            else
                ShowHelp(command.arguments[0]);
            continue;
        case Cmd::kIf: {
            const int result = If(command, previousResult, true, goOn);
            if (goOn)
                continue;
            return result;
        }
        default:
            return 1;
        }
    }
}
