#pragma once
// ScreenFileWriter: the session's screen files: the screen written to the log or print file, the
// clipboard's text to the clipboard file, each in its encoding (the print file with its header
// and footer lines), and the log while logging is on (rows of line mode, the character families'
// text). Every file is taken by platform::WritePlace's rule (OutputTarget): where other users may
// write a folder, another user's link, pipe, device or file there is not written, and the refusal
// names it. The log is opened once while logging is on and its lines written together
// (SessionLog). The folder of a file written again and again is reached once and kept
// (platform::ReachedFolder): the log's while logging is on, any other's until no file was written
// for a few seconds; each write opens its name through it. A file that is a pipe is written off the GUI thread (ScreenPipeWriter), and its failure
// is told as any other's, once. The session owns one among its collaborators and the shell
// reaches it through the session's ScreenFiles() accessor. It works on the session's files (files/SessionFiles), so it is
// compiled into the engine beside the session. GUI thread only.

#include "platform/ReachedFolder.h"
#include "termora/engine/printscreen/ScreenTextFile.h"
#include "termora/engine/printscreen/SessionLog.h"

#include <QString>
#include <QTimer>

#include <memory>

class CTermoraSession;
class ScreenPipeWriter;
class ScreenPresentation;

class ScreenFileWriter
{
public:
    enum Kind : int { LogScreenFile = 0, PrintScreenFile = 1, ClipboardScreenFile = 2 };

    ScreenFileWriter(CTermoraSession& session, ScreenPresentation& presentation);
    ~ScreenFileWriter();
    ScreenFileWriter(const ScreenFileWriter&) = delete;
    ScreenFileWriter& operator=(const ScreenFileWriter&) = delete;

    // The screen (log and print file) or the clipboard's text (clipboard file) written to the
    // session's file of that kind; the print file gets the header and footer lines. With
    // `showNonDisplay` the content of non-display fields is written too. True when written.
    bool SaveScreenToFile(int kind, bool showNonDisplay);
    // Writes the text to the file (its name's variables expanded in file-name mode), appending
    // when `append` is set, in `encoding` (chosen first when neither is set); a failure is told
    // to the user (20405, 20472). Once written `append` is set. A pipe is written off the GUI
    // thread: true once the text is handed on; its failure is told when it comes.
    bool WriteTextFile(const QString& name, bool& append, int& encoding, const QString& text);
    // A document (a printed page) written whole to the file, which it replaces; a failure is told
    // as WriteTextFile tells it, and a pipe is written off the GUI thread as well. True when
    // written or handed on.
    bool WriteDocumentFile(const QString& path, const QByteArray& bytes);
    // Header, footer and file-name variables; a header or footer line as wide as the screen.
    QString ExpandPrintVariables(const QString& text, bool fileNameMode) const;
    QString ExpandTitleLine(const QString& text) const;
    // The header line, the screen's text (with the status line when the profile asks) and the
    // footer line, as a print file gets them.
    QString PrintFileText(bool showNonDisplay);

    const QString& LogFile() const;
    void SetLogFile(const QString& name, bool append);
    const QString& PrintFile() const;
    void SetPrintFile(const QString& name);
    const QString& ClipboardFile() const;
    void SetClipboardFile(const QString& name, bool append);

    // Logging: on only with a log file; stopping flushes what the family holds for the log.
    bool LoggingEnabled() const;
    void StartLogging(bool append);
    void StopLogging();
    // While logging is on, what the family holds for the log (the character families: the rows on
    // the screen) goes to it, before the screen is made anew, and the lines that wait go into the
    // file; logging goes on.
    void FlushLog();
    // Appends the text to the log while logging is on. A failed open or write ends logging and
    // says so once, with the file and the cause: on the status line at once, in a box when the
    // event loop turns again (the host's data or the session's close may be under way).
    void Log(const QString& text);
    // Adds the text to the log file in the log's encoding, afresh at the first write unless the
    // log appends (a UTF-8 or UTF-16 file begins with its byte-order mark); it goes into the file
    // with the other lines that wait (WriteWaitingLog), when the event loop turns at the latest,
    // and before the log's file is written otherwise.
    ScreenTextFile::Result AppendLogText(const QString& text);
    // The log's lines that wait go into its file now (the host's data that made them was taken);
    // a failure ends logging as Log says.
    void WriteWaitingLog();

private:
    // A file's bytes written to its pipe off the GUI thread (the log's pipe stays open while
    // logging is on).
    void WriteToPipe(const QString& path, const QByteArray& bytes, bool log);
    // A file that could not be written is told to the user, once, with its cause (20405, 20472);
    // false.
    bool TellFailure(const QString& path, const ScreenTextFile::Result& result);
    // A pipe's failure: the log's ends logging as any log failure does, another's is told.
    void OnPipeFailed(const QString& path, int error, bool opening);
    // The path is the log file's (as written by the log or by the screen saved to it).
    bool IsLogPath(const QString& path) const;
    // The log's file is closed once what waits is written; its pipe closes once what waits for
    // it is written (its reader sees the end).
    void CloseLog();
    // Logging ends, said once with the file and the cause.
    void EndLogging(bool openFailed, const QString& cause);
    // The folder kept for a file about to be written: the log's, or the other files'.
    platform::ReachedFolder* FolderFor(bool log);
    // A while after the last write, the folders are let go (a removable disk is no longer held
    // busy), but the log's while logging is on.
    void LetFoldersGo();

    CTermoraSession& m_session;
    // The status line of a printed screen.
    ScreenPresentation& m_presentation;
    // Made at the first pipe.
    std::unique_ptr<ScreenPipeWriter> m_pipes;
    SessionLog m_log;
    // The log is a pipe, written through m_pipes.
    bool m_logIsPipe = false;
    platform::ReachedFolder m_logFolder;
    platform::ReachedFolder m_fileFolder;
    QTimer m_letGo;
};
