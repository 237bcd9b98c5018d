#pragma once
// One print job of one queue: the parsed control file of the spool folder, its data files, its
// state and the print request it hands to the printer thread. The printer thread reads only the
// request, and only while it holds it; everything else belongs to the GUI thread.

#include "common/printing/PrinterThreadJob.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

class CPrintQueue;
class PrintQueueHost;
class QIODevice;

// One run of data-file lines of a control file.
struct DataFileEntry
{
    QString spoolName; // with the collision prefix
    QString clientName; // the control file's name for it, without the prefix
    QString sourceName; // N line
    QString title;      // T line
    std::int64_t size = 0;
    int copies = 0;
};

class CPrintJob
{
public:
    enum State : int { Ready = 0, Paused = 1, Printing = 2, Held = 3 };

    explicit CPrintJob(PrintQueueHost* host);
    // A removed job takes its data and control spool files along.
    ~CPrintJob();
    CPrintJob(const CPrintJob&) = delete;
    CPrintJob& operator=(const CPrintJob&) = delete;

    // Reads the control spool file (name with ".cfa") of the queue's folder; false when it is
    // missing or unreadable, has a line over the length limit, names a data file that is not a
    // plain spool name or is missing, or names no data file at all.
    // LoadError() then says why.
    bool LoadControlFile(CPrintQueue* queue, const QString& name);
    const QString& LoadError() const { return m_loadError; }

    // The lines of a control file as a job reads them: line ends removed, empty lines left out;
    // none when a line is over the length limit.
    static std::optional<QStringList> ReadControlLines(QIODevice& file);
    // The spool names of the data files that control lines name, to print (IsDataFileLetter) or
    // to remove after printing (U), each once, in order: the values with the collision prefix
    // in front (lpd::WithCollisionPrefix). Every one of them must be the job's own.
    static QStringList NamedDataFiles(const QStringList& controlLines,
                                      const QString& collisionPrefix);
    // The same for the loaded job, by the names its files have in the spool folder
    // (SpoolNameOf).
    QStringList NamedDataFiles() const;
    // The spool name of a data file the control file names: the name with the job's collision
    // prefix. A name that begins with a digit, of a job without a prefix, was spooled without
    // the "0." it now gets: when only a file of the name as it stands is there, that file is the
    // job's.
    QString SpoolNameOf(const QString& controlFileName) const;
    // The collision count and its point that begin a control spool name ("1." of
    // "1.cfA123host"); empty when the name begins with no digit.
    static QString CollisionPrefixOf(const QString& controlName);

    // Builds the print request from the queue and the control lines and hands it to the
    // application; nothing while the job prints or the printer thread still holds its request.
    void Print();
    // Adds the data file to the request (the first file starts it), to print by the type its
    // letter gives.
    void BuildPrintRequest(const QString& path, QChar letter, const DataFileEntry& entry);
    // %NAME% references to set environment variables, in place.
    static void ExpandEnvironment(QString& text);
    // The output file name of a disk-file queue for the entry: the queue's template with its
    // environment references and $SOURCE, $USER, $JOBNO, $DATE, $TIME and $COMPUTERNAME
    // replaced. The time stamp is "YYYY-MM-DD hh:mm:ss.mmm" (local time).
    QString ExpandOutputFileName(const QString& templateText, const DataFileEntry& entry,
                                 const QString& timestamp) const;

    // Appends "<spool name> dequeued\n" per data file and for the control file to the reply (when
    // there is one) and marks the job removed.
    void FormatDequeued(QString* reply);
    // Asks the printer thread to stop the request (status 13) while it is queued or printing;
    // whether it did.
    bool RequestAbort();
    // The printer thread holds the request: submitted, and its final status not yet handled.
    bool IsRequestPending() const { return m_requestPending; }
    void SetRequestPending(bool pending) { m_requestPending = pending; }

    // The program ended while the job printed: its output is cut. Kept beside the spool files
    // (a file of the control file's name with ".stp") until the job is started again, when it
    // prints whole from them.
    bool IsStoppedMidPrint() const { return m_stoppedMidPrint; }
    void MarkStoppedMidPrint();

    // The names of the files of the queue's spool folder that the job owns: its control file,
    // its data files and its stop marker when it has one.
    QStringList SpoolFileNames() const;

    QString GetFileList() const;
    std::int64_t GetTotalSize() const;
    QString GetStateText() const;
    static QString StateText(int state);

    CPrintQueue* Queue() const { return m_queue; }
    int JobNumber() const { return m_jobNumber; }
    int JobState() const { return m_jobState; }
    void SetJobStateField(int state) { m_jobState = state; }
    const QString& QueueName() const { return m_queueName; }
    const QString& ControlName() const { return m_controlName; }
    // The control spool file's name in the folder, extension and all.
    const QString& ControlFileName() const { return m_controlFileName; }
    const QString& CollisionPrefix() const { return m_collisionPrefix; }
    const QString& User() const { return m_user; }
    const QString& Class() const { return m_class; }
    const QString& JobName() const { return m_jobName; }
    const QString& Host() const { return m_host; }
    const QString& PrinterName() const { return m_printerName; }
    const QString& OutputFileName() const { return m_outputFileName; }
    std::int64_t Created() const { return m_created; }
    const std::vector<DataFileEntry>& DataFiles() const { return m_dataFiles; }
    int Width() const { return m_width; }
    int Indent() const { return m_indent; }
    bool IsRemoved() const { return m_removed; }
    const QStringList& ControlLines() const { return m_controlLines; }
    const QString& InputFileList() const { return m_inputFileList; }
    PrinterThreadJob& Request() { return m_request; }
    const PrinterThreadJob& Request() const { return m_request; }

    // The letters of the lines that print a data file.
    static bool IsDataFileLetter(QChar letter);

private:
    QString StoppedMarkerPath() const;
    void RemoveStoppedMarker();
    // The request from the queue's settings and the job, with the first file.
    void StartPrintRequest(const QString& path, const DataFileEntry& entry);
    // The flags a data file of the letter prints with (PrinterJobFlags::InputFileKind).
    std::uint32_t FileKindFlags(QChar letter) const;

    PrintQueueHost* m_queueHost;
    CPrintQueue* m_queue = nullptr;
    int m_jobNumber = 0;
    QString m_queueName;
    QString m_controlName;
    // The control spool file's name as found in the spool folder, extension and all.
    QString m_controlFileName;
    QString m_collisionPrefix;
    QString m_user;
    QString m_class;
    QString m_jobName;
    QString m_host;
    QString m_printerName;
    QString m_outputFileName;
    std::int64_t m_created = 0;
    std::vector<DataFileEntry> m_dataFiles;
    int m_jobState = Ready;
    int m_width = 0;
    int m_indent = 0;
    bool m_removed = false;
    bool m_requestPending = false;
    bool m_stoppedMidPrint = false;
    QStringList m_controlLines;
    // The control file asks for a banner page (an L line).
    bool m_bannerAsked = false;
    QString m_inputFileList;
    PrinterThreadJob m_request;
    QString m_loadError;
};
