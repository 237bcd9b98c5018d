#pragma once
// One connection of the LPD server: reads one daemon command and, for a print job, the control
// and data files into the spool folder of the addressed queue, answering each step with ACK (0x00)
// or NAK (0x0A); hands each received job to the application; answers the queue state and removal
// commands. Bytes are processed as they arrive, in pieces of any size.
//
// The connection ends itself after every daemon command but a granted "receive a job": once its
// answer has gone out it tells its owner event 7 (closed), and the owner deletes it. It also ends
// itself when the client makes no progress (less than kProgressBytes received) for the
// application's idle time-out, so a trickle cannot hold it open, and refuses a job
// that grows past its queue's size limit or past the free space of the spool folder's disk (NAK,
// a log line, the job's files dropped). It reads at most kReadBlock bytes at a time and writes
// them to the spool before it reads more, so what it holds stays that size however fast the
// client sends and however slow the disk is. Nothing it received stays in the spool unless a
// job that was received whole owns it. A job owns only data files received for it on this
// connection, before or after its control file: one naming any other is refused. A control file
// is received under a name of its own (".part") and takes its name at the hand-over, so that no
// loading of the spool (a refresh, the next start) takes a job the connection has not handed
// over. A connection the program's end cuts off hands over the job it holds whole (its control
// file and every data file that names received and acknowledged) and drops only what is
// unfinished (EndWithProgram). Each job a connection
// receives takes its job number (with the collision count that keeps it apart from the numbers
// taken) when its first file comes, and holds it until the job is handed over or dropped: a data
// file that comes after a whole control file that does not name it, or whose name that job has
// received already, is the next job's first file. A file sent with count 0
// ends with the connection. One whose first byte is a NUL is decided by what follows the NUL: a
// whole well-formed subcommand line, or the close, makes the NUL the end of an empty file; any
// other byte makes it the file's first byte, and the file goes on to the close. A client that
// waits after the NUL for the empty file's ACK gets it after kEmptyEndWaitMs, and bytes that come
// later are still decided so. A connection the server ends for a bad command after such a file
// has dropped the job: the command is the line after the NUL, which ended the file only because
// it is a subcommand, and a refused subcommand drops the job it belongs to.
// GUI thread only.

#include "common/CMSocket.h"
#include "spoolex/DeleteLater.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringView>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

class CPrintJob;
class CSpoolexApp;
class QTimer;

class CDataSocket : public CMSocket
{
public:
    enum class ReceiveState : int {
        AwaitingCommand = 0,  // a daemon command byte and its line
        ReceivingJob = 1,     // a subcommand byte and its line
        ReceivingControl = 2, // ByteCount file bytes, then one terminating byte
        ReceivingData = 3,    // the same for a data file
    };
    static const char* StateName(ReceiveState state);

    static constexpr char kAck = 0x00;
    static constexpr char kNak = 0x0A;

    CDataSocket(platform::CommandTarget* owner, std::uint32_t notifyId, CSpoolexApp* app);
    // Closes the open files and the socket, the client's job settled first (EndWithProgram).
    ~CDataSocket() override;
    // The program ends while the client is still sending: as at the client's own close, the job
    // whose control file and every data file it names were received and acknowledged is handed
    // over (also while the next job's file is coming), and the rest (an unfinished file, a job
    // still missing files) is dropped with a log line. Nothing more is read. Once only.
    void EndWithProgram();

    // Runs the receiver over bytes from the client. False once the server has ended the
    // connection; bytes after that point are dropped.
    bool ProcessBytes(const char* data, qsizetype length);
    // The client closed the connection or it failed: an unfinished file is dropped with the job
    // it belongs to (a data file sent with count 0 ends here and is kept), a received job is
    // handed to the application, and every received file that no job owns is dropped with a log
    // line (SettleJobAtEnd).
    void HandleClose();

    // The peer as accepted: the connection counts against its host (by address) while it lives,
    // and its log lines name it even once the peer has gone.
    void SetPeer(const QString& address, unsigned port);
    const QString& PeerAddress() const { return m_peerHost; }
    unsigned PeerPort() const { return m_peerPort; }
    int AcceptedHandle() const { return m_acceptedHandle; }

    // The idle time-out restarts only when this many bytes have come since it last did.
    static constexpr qsizetype kProgressBytes = 1024;
    // The most one read takes from the connection.
    static constexpr int kReadBlock = 64 * 1024;
    // How long a client that sent a NUL as the first byte of a file sent with count 0 may go
    // without sending more before it gets the ACK of an empty file (what it sends after that
    // still decides what the NUL was).
    static constexpr int kEmptyEndWaitMs = 500;

    ReceiveState GetReceiveState() const { return m_state; }
    bool IsEnded() const { return m_ended; }
    const QString& QueueName() const { return m_queueName; }
    const QString& ControlName() const { return m_controlName; }
    const QString& DataName() const { return m_dataName; }

protected:
    // One read of at most kReadBlock bytes, handled before the next.
    void onReceive(int error) override;
    void Notify(int code, int value, bool suspend) override;
    // Once an ending connection's answer has gone out, the connection ends.
    void onSend(int error) override;
    // Traces the bytes as sent and queues them on the connection.
    virtual void SendTraced(const char* bytes, qsizetype length);

private:
    enum class LineResult { Incomplete, Complete, TooLong };
    // The first bytes of a file sent with count 0: the file goes on until the connection closes,
    // it is empty (a NUL, then a whole subcommand line, which is then handled), a NUL waits for
    // what follows, or writing failed.
    enum class CountZeroStart { Streaming, Empty, Waiting, Refused };
    // What separates the operands of a command line.
    static constexpr QStringView kSeparators = u" \t\v\f\n";
    // Client text for a log line (no line of its own can start in it).
    static QString LogText(const QString& clientText);

    void SetReceiveState(ReceiveState state) { m_state = state; }
    void RestartIdleTimer();
    // Bytes received: the idle time-out restarts when they make progress (kProgressBytes).
    void CountReceived(qsizetype count);
    void OnIdleTimeout();
    // False, after the log line, when a file of count bytes would take the job past its
    // queue's size limit, or (a count the client announced) past the free space of the disk.
    bool JobSizeFits(std::int64_t count, bool announced);
    // The job is refused: NAK, its files dropped, the connection ended.
    void RefuseJob();
    // A receive-file subcommand is refused: NAK, back to awaiting a daemon command; the job
    // being received is dropped (a job without one of its files is never queued).
    void RefuseFile(const QString& name);
    // Before RefuseJob or RefuseFile: when the file refused is the next job's, the job whose
    // control file waits for the hand-over, every data file it names received, is handed over
    // (SettleWholeJob).
    void SettleBeforeRefusal();
    // Why the control file just received is refused at once; empty when it is not. It names a
    // data file of a type this server does not print (c, d, g, n, t), or one in the spool that
    // this connection did not receive (another job's).
    QString ControlFileRefusal();
    void ProcessInput();
    void DropReceived();
    LineResult ReadCommandLine(const char*& cursor, qsizetype& remaining);
    bool ReceiveCountedBytes(QFile* file, const char*& cursor, qsizetype& remaining);
    CountZeroStart ReadCountZeroStart(QFile* file, const char*& cursor, qsizetype& remaining);
    // Nothing that decides followed a NUL that began a file sent with count 0: the empty file's
    // ACK goes out, for a client that waits for it.
    void OnEmptyEndWaitOver();
    // The file being received has all its bytes: a control file that its lines refuse ends the
    // connection (false); else ACK, unless it went out already (true).
    bool FinishFile(QFile* file, bool acknowledge = true);
    // The control or data file being received, by the state.
    QFile* FileBeingReceived() const;
    // The file is complete: a control file is kept closed until the hand-over, a data file
    // joins the connection's received files; the connection reads subcommands again.
    void FileReceived();
    // False, after the log line, when the bytes could not be written.
    bool WriteSpoolFile(QFile* file, const char* bytes, qsizetype length);
    std::unique_ptr<QFile> OpenSpoolFile(const QString& path);
    // The job number of a job being received on this connection, held in its queue from the
    // job's first file on: the collision count its spool names carry and the number held.
    struct JobNumberHold
    {
        int count = -1;
        int reserved = -1;
    };
    // The spool name of a client's file: its job's collision count before it. A control file is
    // the job's being received; a data file too, unless a whole control file waits for the
    // hand-over and does not name it, or its job has received that file already: then it begins
    // the next job.
    // None, after the log line, when the job has no free number.
    std::optional<QString> MakeUniqueSpoolName(const QString& name, bool control);
    bool BeginsNextJob(const QString& dataName) const;
    // The spool path of the data file of that client's name of the job being received.
    QString JobDataPath(const QString& clientName) const;
    // A control file waits for the hand-over and every data file it names has come.
    bool WaitingJobIsWhole() const;
    // The job the hold stands for takes its number now: the first free collision count. False,
    // after the log line, when every count's number is taken.
    bool TakeJobNumber(JobNumberHold& hold, const QString& name);
    // The job being received holds the number its control file's spool name gives, in place of
    // the one a data file sent first gave it. False, after the log line, when that number is not
    // free (a queued job has it, another job being received holds it, or it is past the last).
    bool HoldNumberOfControlFile(const QString& spoolName);
    void LetGoOf(JobNumberHold& hold);
    // The job whose control file waited was handed over or dropped: the next job, when one has
    // begun, is the one being received.
    void JobSettled();
    void AbortJob();
    void DeleteSpoolFile(const QString& path);
    // The job being received goes with every file of it, and the log says which and why.
    void DropJob(const QString& why);
    // The names of what this connection holds of the job being received; empty when nothing.
    QString JobBeingReceived() const;

    void HandleDaemonCommand();
    void HandleSubcommand();
    void RefuseLongLine();
    void OnPrintWaitingJobs();
    void OnReceiveJob();
    void OnSendQueueState(bool longFormat);
    void OnRemoveJobs(QString line);
    void OnReceiveFile(bool control);

    void SendText(const QString& text);
    void SendAck();
    void SendNak();
    void LogLine(const QString& message);
    // The server ends the connection: the rest of the input is dropped; once the answer is out
    // the owner hears event 7. The job being received is settled at once (SettleJobAtEnd).
    void EndConnection();
    // A job whose control file was acknowledged and no file of which is still coming is handed
    // over, also while the next job's data file is cut off; a job not received whole, and data
    // files that no handed-over job names, are dropped with a log line that says which and why.
    // Without senderFinished (the program ends while the client sends) a job is handed over only
    // with every data file it names, and what is dropped is said to be cut off by the end.
    void SettleJobAtEnd(bool senderFinished);
    // Hands the received job to the application; it may name only data files this connection
    // received and no handed-over job owns. A refusal is logged with its reason and the files
    // stay where they are. ReleaseJob then lets the connection forget the files the job owns and
    // its number (JobSettled); data files it does not name stay the connection's.
    const CPrintJob* HandOverJob();
    void ReleaseJob(const CPrintJob* job);
    // Hands the job over; a refused one is removed from the spool folder. Then ReleaseJob.
    void SettleWholeJob();
    // Without answerFirst an answer still queued is dropped (a client that does not read).
    void FinishEnding(bool answerFirst = true);

    ReceiveState m_state = ReceiveState::AwaitingCommand;
    CSpoolexApp* m_app;
    QString m_queueName;
    QByteArray m_line;
    QString m_controlName;
    QString m_controlPath;
    QString m_dataName;
    QString m_dataPath;
    // The data file being received is the next job's: the whole control file waiting for the
    // hand-over does not name it.
    bool m_dataOfNextJob = false;
    QStringList m_receivedDataPaths;
    // The block each read fills, and how much of it the last read filled.
    QByteArray m_readBlock;
    qsizetype m_readCount = 0;
    std::unique_ptr<QFile> m_controlFile;
    std::unique_ptr<QFile> m_dataFile;
    std::int64_t m_byteCount = 0;
    std::int64_t m_bytesWritten = 0;
    // The bytes of the job's files received before the one being received: once the next job's
    // first data file came, the next job's.
    std::int64_t m_jobBytes = 0;
    LaterDeleted<QTimer> m_idleTimer;
    // Runs while a NUL that began a file sent with count 0 waits for what follows it.
    LaterDeleted<QTimer> m_emptyEndTimer;
    // A NUL began a file sent with count 0 and what follows has not decided yet what it was; the
    // bytes after it so far; whether the pause brought the empty file's ACK already.
    bool m_nulPending = false;
    QByteArray m_afterNul;
    bool m_nulAcknowledged = false;
    // The NUL ended an empty file: the subcommand line after it (m_commandByte, m_line) is
    // handled once the file is received.
    bool m_subcommandAfterNul = false;
    qsizetype m_progressBytes = 0;
    QString m_peerHost;
    unsigned m_peerPort = 0;
    int m_acceptedHandle = -1;
    int m_commandByte = -1;
    // The job being received (its control file too, once whole, until the hand-over), and the
    // one whose first data file came while that control file waited.
    JobNumberHold m_job;
    JobNumberHold m_nextJob;
    QString m_reservedQueue;
    // The data file names (as the client gives them) that the whole control file waiting for
    // the hand-over names.
    QStringList m_controlDataNames;
    bool m_ended = false;
    bool m_serverEnded = false; // the server ended the connection
    bool m_closeHandled = false;
    bool m_closeNotified = false;
    // False once the object is gone: an owner may delete it inside a notification.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
