// The session's screen files: the log, print and clipboard files in their encodings, and the
// variables of those texts and names.

#include "termora/engine/printscreen/ScreenFileWriter.h"

#include "common/FileNames.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/ports/SessionFrame.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/printscreen/PrintVariables.h"
#include "termora/engine/printscreen/ScreenPipeWriter.h"
#include "termora/engine/printscreen/ScreenTextFile.h"
#include "termora/engine/screen/FontCodePages.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cerrno>

namespace {

// How long the folders of the files written are kept after the last write.
constexpr int kKeepFoldersMs = 5000;

} // namespace

// A failure that m_log reports through its callback ends logging as a write failure. Once logging
// is off the callback does nothing, so one log is not reported twice.
ScreenFileWriter::ScreenFileWriter(CTermoraSession& session, ScreenPresentation& presentation)
    : m_session(session),
      m_presentation(presentation),
      m_log([this](int error) {
          if (m_session.m_files.loggingEnabled)
              EndLogging(false, ScreenTextFile::ErrorText(error));
      })
{
    // Starting a running timer begins its interval again, so the 5000 ms count from the last write
    // that starts it.
    m_letGo.setSingleShot(true);
    m_letGo.setInterval(kKeepFoldersMs);
    QObject::connect(&m_letGo, &QTimer::timeout, [this] { LetFoldersGo(); });
}

// The pipes' threads end with the writer, without waiting for their readers.
ScreenFileWriter::~ScreenFileWriter() = default;

QString ScreenFileWriter::ExpandPrintVariables(const QString& text, bool fileNameMode) const
{
    return PrintVariables::ForSession(m_session.m_name).Expand(text, fileNameMode);
}

QString ScreenFileWriter::ExpandTitleLine(const QString& text) const
{
    return PrintVariables::ForSession(m_session.m_name).TitleLine(text, m_session.m_columns);
}

const QString& ScreenFileWriter::LogFile() const
{
    return m_session.m_files.logFile;
}

void ScreenFileWriter::SetLogFile(const QString& name, bool append)
{
    // A log that was a pipe closes it: its reader sees the end.
    if (name != m_session.m_files.logFile) {
        // Must come before the name changes, because the pipe is closed by the name held in the
        // session's files. Setting the same name again leaves an open log open.
        CloseLog();
        m_logFolder.Forget();
    }
    m_session.m_files.logFile = name;
    m_session.m_files.logAppend = append;
}

const QString& ScreenFileWriter::PrintFile() const
{
    return m_session.m_files.printerFile;
}

void ScreenFileWriter::SetPrintFile(const QString& name)
{
    m_session.m_files.printerFile = name;
}

const QString& ScreenFileWriter::ClipboardFile() const
{
    return m_session.m_files.clipboardFile;
}

void ScreenFileWriter::SetClipboardFile(const QString& name, bool append)
{
    m_session.m_files.clipboardFile = name;
    m_session.m_files.clipboardAppend = append;
}

bool ScreenFileWriter::LoggingEnabled() const
{
    return m_session.m_files.loggingEnabled;
}

void ScreenFileWriter::StartLogging(bool append)
{
    SessionFiles& files = m_session.m_files;
    if (files.logFile.isEmpty())
        return;
    // Opened anew by the next line: afresh unless it appends.
    CloseLog();
    files.logAppend = append;
    files.loggingEnabled = true;
}

void ScreenFileWriter::StopLogging()
{
    // A failure to write the last lines is told while logging is still on.
    FlushLog();
    m_session.m_files.loggingEnabled = false;
    CloseLog();
    m_logFolder.Forget();
}

// Also restarts the timer that lets the folders go, except for the log while logging is on. A
// screen saved to the log file with logging off holds the log's folder for that interval too.
platform::ReachedFolder* ScreenFileWriter::FolderFor(bool log)
{
    if (!log || !m_session.m_files.loggingEnabled)
        m_letGo.start();
    return log ? &m_logFolder : &m_fileFolder;
}

void ScreenFileWriter::LetFoldersGo()
{
    m_fileFolder.Forget();
    // The timer may have been started by another file's write while the log is still in use.
    if (!m_session.m_files.loggingEnabled)
        m_logFolder.Forget();
}

void ScreenFileWriter::CloseLog()
{
    m_log.Close();
    m_logIsPipe = false;
    if (!m_pipes)
        return;
    // Under either name it was written by (the log's own, or a screen saved to it).
    m_pipes->Close(m_session.m_files.logFile);
    m_pipes->Close(ExpandPrintVariables(m_session.m_files.logFile, true));
}

void ScreenFileWriter::FlushLog()
{
    // The personality's hook may be unset. What it hands to the log has to arrive before the flush
    // below, which would otherwise leave it waiting.
    if (m_session.m_files.loggingEnabled && m_session.m_personality.FlushLog)
        m_session.m_personality.FlushLog(m_session);
    // The rows go into the file now, before the screen is made anew or a question is asked.
    m_log.Flush();
}

void ScreenFileWriter::Log(const QString& text)
{
    SessionFiles& files = m_session.m_files;
    if (!files.loggingEnabled || files.logFile.isEmpty())
        return;
    // For a pipe this result tells of the hand-over and not of the write; a later failure arrives
    // through OnPipeFailed.
    const ScreenTextFile::Result result = AppendLogText(text);
    if (!result.ok)
        EndLogging(result.openFailed, result.error);
}

void ScreenFileWriter::EndLogging(bool openFailed, const QString& cause)
{
    // Logging ends here: the user, who believes the session is logged, is told why.
    SessionFiles& files = m_session.m_files;
    // Switched off before the log is closed: a failure raised by that close then finds logging off
    // in the constructor's callback and is not told a second time.
    files.loggingEnabled = false;
    m_log.Close();
    m_logIsPipe = false;
    const std::uint16_t textId =
        openFailed ? sessiontext::FileOpenFailure : sessiontext::FileWriteFailure;
    const QString notice = FormatString(LoadResourceString(textId), files.logFile, cause)
        + QStringLiteral(". ") + LoadResourceString(sessiontext::LoggingTurnedOff);
    m_session.ShowStatusMessage(notice);
    if (m_session.m_frame)
        m_session.m_frame->PostNotice(notice, platform::MB_ICONEXCLAMATION);
}

ScreenTextFile::Result ScreenFileWriter::AppendLogText(const QString& text)
{
    SessionFiles& files = m_session.m_files;
    ScreenTextFile::Result result;
    // A session that does not append starts its log afresh with its first write.
    if (!m_logIsPipe && !m_log.IsOpen()) {
        result = m_log.Open(files.logFile, files.logAppend, FolderFor(true));
        // A result with `pipe` set is no failure here, even when it is not ok: this text and later
        // ones go to WriteToPipe without another open.
        if (!result.ok && !result.pipe)
            return result;
        m_logIsPipe = result.pipe;
    }
    // Tells Encode whether this text begins the file. For a pipe the append flag answers instead:
    // after StartLogging(false) the first text is at the start, then the flag is set below and the
    // second is not.
    const bool atStart = m_logIsPipe ? !files.logAppend : m_log.AtStart();
    const QByteArray bytes =
        ScreenTextFile::Encode(text, files.logFormat, m_session.m_ansiCodePage, atStart);
    if (m_logIsPipe)
        WriteToPipe(files.logFile, bytes, true);
    else
        m_log.Add(bytes);
    // Set once the first text is taken, so a log closed and opened again goes on where it ended,
    // unless StartLogging or SetLogFile clears the flag.
    files.logAppend = true;
    result.ok = true;
    return result;
}

void ScreenFileWriter::WriteWaitingLog()
{
    m_log.Flush();
}

void ScreenFileWriter::WriteToPipe(const QString& path, const QByteArray& bytes, bool log)
{
    if (!m_pipes)
        m_pipes = std::make_unique<ScreenPipeWriter>(
            [this](const QString& pipe, int error, bool opening) { OnPipeFailed(pipe, error, opening); });
    // Passed on as the log's pipe just while logging is on; a screen saved to it with logging off
    // is written as to any other pipe.
    m_pipes->Write(path, bytes, log && m_session.m_files.loggingEnabled);
}

bool ScreenFileWriter::IsLogPath(const QString& path) const
{
    const QString& log = m_session.m_files.logFile;
    // The log's own lines use the name as it stands, a saved screen the expanded one: in a session
    // called demo, `$SESSION.log` matches both itself and `demo.log`. An empty log name matches
    // nothing.
    return !log.isEmpty() && (path == log || path == ExpandPrintVariables(log, true));
}

// ENXIO is the POSIX error for opening a FIFO to write, without blocking, while no reader has it
// open.
void ScreenFileWriter::OnPipeFailed(const QString& path, int error, bool opening)
{
    // A pipe that no program reads is named as such; any other cause is the system's.
    const QString cause = error == ENXIO
                              ? FormatString(LoadResourceString(sessiontext::NoPipeReader), path)
                              : ScreenTextFile::FailureText(path, error);
    if (IsLogPath(path)) {
        // Ending logging clears the flag, so further failures of the log's pipe are not told
        // again.
        if (m_session.m_files.loggingEnabled)
            EndLogging(opening, cause);
        return;
    }
    const std::uint16_t textId =
        opening ? sessiontext::FileOpenFailure : sessiontext::FileWriteFailure;
    m_session.TellUser(FormatString(LoadResourceString(textId), path, cause),
                       platform::MB_ICONEXCLAMATION);
}

bool ScreenFileWriter::WriteTextFile(const QString& name, bool& append, int& encoding,
                                     const QString& text)
{
    if (name.isEmpty())
        return false;
    const QString path = ExpandPrintVariables(name, true);
    const int ansiCodePage = m_session.m_ansiCodePage;
    // Chosen for a file begun afresh with no encoding yet, and kept in the caller's variable so
    // that text appended later gets the same one.
    if (!append && encoding == 0)
        encoding = ScreenTextFile::ChooseEncoding(m_session.m_hostCodePage && m_session.DoubleByteMode(),
                                                  ansiCodePage,
                                                  FontCodePages::IsDoubleByte(ansiCodePage), text);
    const bool log = name == m_session.m_files.logFile;
    // The log's lines that wait go first.
    if (log)
        m_log.Flush();
    const ScreenTextFile::Result result =
        ScreenTextFile::Write(path, append, encoding, text, ansiCodePage, FolderFor(log));
    // A pipe's text is encoded here and handed on; `!append` marks it as the start of the file.
    if (result.pipe)
        WriteToPipe(path, ScreenTextFile::Encode(text, encoding, ansiCodePage, !append), IsLogPath(path));
    else if (!result.ok)
        return TellFailure(path, result);
    // The flag is the caller's, so the next write goes on behind this one; a failure returns
    // earlier and leaves it unchanged. For the log file it is the flag AppendLogText opens with.
    append = true;
    return true;
}

bool ScreenFileWriter::WriteDocumentFile(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return false;
    // The path is used as it stands, with no variables expanded, and the callback ignores its
    // argument, so the document's bytes go out unchanged.
    const ScreenTextFile::Result result =
        ScreenTextFile::WriteBytes(path, false, [&bytes](bool) { return bytes; }, FolderFor(false));
    if (result.pipe)
        WriteToPipe(path, bytes, IsLogPath(path));
    else if (!result.ok)
        return TellFailure(path, result);
    return true;
}

bool ScreenFileWriter::TellFailure(const QString& path, const ScreenTextFile::Result& result)
{
    const std::uint16_t textId =
        result.openFailed ? sessiontext::FileOpenFailure : sessiontext::FileWriteFailure;
    m_session.TellUser(FormatString(LoadResourceString(textId), path, result.error),
                       platform::MB_ICONEXCLAMATION);
    return false;
}

bool ScreenFileWriter::SaveScreenToFile(int kind, bool showNonDisplay)
{
    SessionFiles& files = m_session.m_files;
    // Files of the screen are for people: characters whole, not one per cell.
    const screentext::Flags flags = screentext::kWholeCharacters
        | (showNonDisplay ? screentext::kShowNonDisplay : 0);
    const QRect screen(0, 0, m_session.m_columns, m_session.m_rows);
    switch (kind) {
    case LogScreenFile:
        // The log's own flag and format are passed, so a saved screen and the logged lines share
        // one file in one encoding.
        return WriteTextFile(files.logFile, files.logAppend, files.logFormat,
                             m_session.CellsText(screen, true, flags));
    case PrintScreenFile: {
        const CTermoraSessionProfile& p = *m_session.m_profile;
        QString name = files.printerFile;
        // A counter of 0 begins the file afresh whatever the flag says.
        bool append = files.printFileCounter > 0 && files.printFileAppend;
        if (p.PrintOptions & printopt::NewFilePerJob) {
            name = NumberedFileName(name, files.printFileCounter);
            append = false;
        }
        const QString text = PrintFileText(showNonDisplay);
        if (!WriteTextFile(name, append, files.printerFileFormat, text))
            return false;
        // Reached after success alone, so a failed job leaves the counter as it was and the next
        // one takes the same number.
        files.printFileAppend = true;
        ++files.printFileCounter;
        return true;
    }
    case ClipboardScreenFile: {
        // Without a GUI application there is no clipboard to ask; the text is then empty and
        // nothing is written.
        const QClipboard* board = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
            ? QGuiApplication::clipboard()
            : nullptr;
        const QString text = board ? board->text() : QString();
        if (text.isEmpty())
            return false;
        // A character beyond the file's encoding turns an ANSI file into UTF-16 first.
        const bool wide = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 256; });
        const QString path = ExpandPrintVariables(files.clipboardFile, true);
        // Code units from 256 up count as wide: the euro sign, U+20AC, does, while an e with an
        // acute accent, 233, does not.
        if (wide && files.clipboardFileFormat != TEXT_FILE_UTF16LE && files.clipboardFileFormat != TEXT_FILE_UTF8) {
            // Only a file is read back (a pipe's open would wait for a writer).
            if (files.clipboardAppend
                && (!QFileInfo(path).isFile() || !ConvertTextFileToUnicode(path)))
                files.clipboardAppend = false;
            // Where the old text could not be converted, the append flag is off by now and the
            // file begins afresh, since UTF-16 cannot follow bytes of another encoding.
            files.clipboardFileFormat = TEXT_FILE_UTF16LE;
        }
        // Worked out after the conversion, which may have turned appending off. Clips `abc` and
        // `def` give abc, a line break, def, with no break before the first.
        const QString written = files.clipboardAppend ? QStringLiteral("\r\n") + text : text;
        return WriteTextFile(files.clipboardFile, files.clipboardAppend, files.clipboardFileFormat, written);
    }
    default:
        return false;
    }
}

QString ScreenFileWriter::PrintFileText(bool showNonDisplay)
{
    const CTermoraSessionProfile& p = *m_session.m_profile;
    QString text;
    // The title and the blank line after it take two lines, as the header does on the printed
    // page.
    if (!p.PrintScreenHeader.isEmpty())
        text += ExpandTitleLine(p.PrintScreenHeader) + QStringLiteral("\r\n\r\n");
    text += m_session.CellsText(QRect(0, 0, m_session.m_columns, m_session.m_rows), true,
                                screentext::kWholeCharacters
                                    | (showNonDisplay ? screentext::kShowNonDisplay : 0));
    if (p.PrintOptions & printopt::PrintStatusLine) {
        // Builds the text that StatusLine returns, so it must run first.
        m_presentation.BuildStatusText();
        text += m_presentation.StatusLine() + QStringLiteral("\r\n");
    }
    if (!p.PrintScreenFooter.isEmpty())
        text += QStringLiteral("\r\n") + ExpandTitleLine(p.PrintScreenFooter) + QStringLiteral("\r\n");
    return text;
}
