#pragma once
// One named LPD queue: the printer or disk file it prints to with its page layout, font and code
// page, its option bits, its spool folder, and its jobs by job number. Its settings live in the
// profile section "Queues\<name>" below Spoolex's root; the application keeps the queues by name.
// GUI thread only.

#include "common/printing/PrinterDeviceSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class CPrintJob;
class PrintQueueHost;

class CPrintQueue
{
public:
    // The option bits (QueueOptions).
    enum Option : std::uint32_t {
        ScsPrinter = 0x1,
        SuppressBanner = 0x2,
        HoldAfterPrinting = 0x8,
        PausePrinting = 0x10,
        HoldWithoutPrinting = 0x20,
        CrLfForLf = 0x40,
        ScaleFontWidth = 0x80,
        MetricMargins = 0x100,
        RawData = 0x200,
        SuppressInitialFormFeed = 0x400,
        AppendFormFeed = 0x800,
        DiskFile = 0x1000,
        OldDiskFileNaming = 0x2000,
        UseLinesPerInch = 0x4000,
        DefaultQueue = 0x8000,
        OldDiskFileNamingWithUser = 0x10000,
        PrintNulls = 0x20000,
        CreateDiskFile = 0x40000,
    };
    static constexpr std::uint32_t kDefaultOptions = CrLfForLf | ScaleFontWidth;

    // The print font as the profile stores it: the fields of a Windows LOGFONT record.
    struct Font
    {
        std::int32_t height = 16;
        std::int32_t width = 0;
        std::int32_t escapement = 0;
        std::int32_t orientation = 0;
        std::int32_t weight = 400;
        int italic = 0;
        int underline = 0;
        int strikeOut = 0;
        int charSet = 0;
        int outPrecision = 0;
        int clipPrecision = 0;
        int quality = 0;
        int pitchAndFamily = 0x31; // fixed pitch, modern
        QString faceName = QStringLiteral("Courier New");
    };

    // Loads the settings of the named queue; an empty name is the default queue, named after its
    // printer.
    CPrintQueue(PrintQueueHost* host, const QString& name);
    // A copy of another queue's settings (for the setup dialog's working copy).
    CPrintQueue(PrintQueueHost* host, const CPrintQueue& other);
    // Deletes the job objects (their files stay) and saves the settings when they changed.
    ~CPrintQueue();
    CPrintQueue(const CPrintQueue&) = delete;
    CPrintQueue& operator=(const CPrintQueue&) = delete;

    void Load();
    void Save();
    void CopySettings(const CPrintQueue& other);

    // A job for the control spool file (name with ".cfa"); none when the file does not make a job,
    // names a data file that a job of the queue owns, or (with sentDataPaths, the full paths of
    // the data files its sender sent for it) one not sent with it, or when its number is taken;
    // then refusal (when given) says why.
    CPrintJob* AddJob(const QString& controlFileName, QString* refusal = nullptr,
                      const QStringList* sentDataPaths = nullptr);
    // Every control spool file of the folder that no job of the queue owns becomes a held job;
    // the jobs made are given. One that names a data file another job owns is not loaded: a file
    // two control files name is the job's whose name it carries (dfA123host of cfA123host, in
    // the form RFC 1179 gives); when not one job's name carries it, none of them is loaded, their
    // files stay, and the host's log says so. A control file still being received (".part", see
    // GetReceivingControlPath) is no job. One whose number a job of the queue has is left alone, or
    // with renumberTaken takes a free number: its files get that number's collision count, as a
    // job received under a taken number does, and the host's log says so.
    std::vector<CPrintJob*> LoadSpooledJobs(bool renumberTaken = false);
    // The first collision count from `from` on whose job number (number + 1000 x count) no job
    // of the queue has, no connection holds for the job it receives (ReserveNumber) and no number
    // of alsoTaken is; and under which the client's file name (with the count's prefix), and the
    // name of its other kind (the data file of a control file and back, in the form RFC 1179
    // gives them), name no file of the spool folder; kCollisionCounts when there is none. It
    // reads no other file of the folder and no job but the number's: it costs the same however
    // many jobs wait. A job number is at most kMaxJobNumber (the queue keys its jobs by 16 bits),
    // so a number up to 535 has the counts 0 to 65, a larger one 0 to 64.
    static constexpr int kCollisionCounts = 66;
    static constexpr int kMaxJobNumber = 0xFFFF;
    int FreeCollisionCount(int number, int from, const QString& clientName = QString(),
                           const std::set<int>* alsoTaken = nullptr) const;
    // Whether a job of the queue has the number or a connection holds it (ReserveNumber); a
    // number past kMaxJobNumber is never free.
    bool NumberInUse(int number) const;
    // A connection receiving a job under the number holds it until it lets it go (each hold is
    // let go once).
    void ReserveNumber(int number) { ++m_reservedNumbers[number]; }
    void ReleaseNumber(int number);
    // The queue spools in the folder (empty: the data folder's folder of the queue's name) and
    // loads the jobs there, made when missing. A folder another queue spools in is refused, and
    // so is a change while a job of the queue prints; the host's warning says why. So is a folder
    // that is not the user's own or that others may write (or one reached through another user's
    // link where others may write), and one that cannot be made: the warning and a log line name
    // it. The queue then keeps its folder, or has none (and its settings keep naming the folder
    // refused). A folder of the per-user data folder (the queue's own) that is the user's but open
    // to others is closed to them instead, with a log line. Without a data folder the queue's own
    // folder is none.
    bool SetSpoolFolder(const QString& folder);
    // Whether two folder names are one folder on disk (links followed); names of folders not
    // there are compared as names.
    static bool IsSameFolder(const QString& one, const QString& other);

    // The printer and its device settings in their stored form (PrinterDevModeToBytes); empty or
    // unreadable bytes leave the queue without settings of its own. Landscape follows the
    // settings' orientation.
    void SetPrinter(const QString& printerName, const QByteArray& devMode);
    // Also the orientation of the queue's device settings, when it has some.
    void SetLandscape(bool landscape);
    // The font, its size in tenths of a point and its colour, as the setup dialog chooses them.
    void SetFont(const Font& font, int pointSize, std::uint32_t colour)
    {
        m_font = font;
        m_pointSize = pointSize;
        m_fontColour = colour;
        m_changed = true;
    }
    // Lines per inch in hundredths.
    void SetLinesPerInch(int value)
    {
        m_linesPerInch = value;
        m_changed = true;
    }
    // Rows and columns of a page and the margins left, top, right, bottom.
    void SetPageLayout(int rows, int columns, const std::int32_t (&margins)[4])
    {
        m_rows = rows;
        m_columns = columns;
        for (int i = 0; i < 4; ++i)
            m_margins[i] = margins[i];
        m_changed = true;
    }
    bool SetInitString(const QString& text);
    bool SetTermString(const QString& text);
    // The bytes of a hexadecimal escape string of a raw queue; none otherwise.
    std::optional<QByteArray> ParseEscapeString(const QString& text) const;

    // The spool paths of a name; empty while the queue has no spool folder.
    QString GetControlSpoolPath(const QString& name) const;
    // Where a connection receives a control file until it hands the job over: the control spool
    // path with ".part" after it, which no loading of spooled jobs takes for a job.
    QString GetReceivingControlPath(const QString& name) const;
    static constexpr QLatin1StringView kReceivingSuffix{".part"};
    // The control file received under the name gives up its ".part": the job is the queue's to
    // load. Never over a file of that name; false with the reason.
    bool SettleReceivedControlFile(const QString& name, QString& failure);
    QString GetDataSpoolPath(const QString& name) const;

    CPrintJob* FindJob(int number) const;

    // The spool files of the folder (control and data files, stop markers, control files left
    // half received by a connection the program's stop cut off) that no job of the
    // queue owns and no whole job (a control file whose data files are all there and no job of
    // the queue owns) names. A control file naming a job's data file is said in the host's log.
    QStringList UnownedSpoolFiles();
    // The job of the queue that owns the spool file (a name in the folder); none when no job does.
    const CPrintJob* OwnerOf(const QString& fileName) const;
    // The jobs by number (16-bit keys), in the map's order.
    const std::map<std::uint16_t, std::unique_ptr<CPrintJob>>& Jobs() const { return m_jobs; }
    // Dequeues the job: fills the reply and marks the job removed. A job whose print request the
    // printer thread still holds (queued or printing) is asked to abort and stays until the
    // thread's final report (false); any other job is deleted with its spool files (true).
    bool RemoveJobObject(CPrintJob* job, QString* reply);
    // Deletes every job object; the spool files stay.
    void DeleteAllJobs();

    const QString& GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed = true) { m_changed = changed; }

    std::uint32_t Options() const { return m_options; }
    void SetOptions(std::uint32_t options)
    {
        m_options = options;
        m_changed = true;
    }
    const QString& PrinterName() const { return m_printerName; }
    const QString& PrinterFileName() const { return m_printerFileName; }
    void SetPrinterFileName(const QString& name)
    {
        m_printerFileName = name;
        m_changed = true;
    }
    const QString& SpoolFolder() const { return m_spoolFolder; }
    // The folder the queue's settings name: the one it spools in, else the one refused.
    const QString& SpoolFolderSetting() const
    {
        return m_spoolFolder.isEmpty() ? m_unusedSpoolFolder : m_spoolFolder;
    }
    // The queue whose spool folder this one shared when it was loaded, and which kept the folder
    // and its jobs (empty when it shared none): the jobs this queue had received there are that
    // queue's now.
    const QString& PartedFrom() const { return m_partedFrom; }
    const Font& GetFont() const { return m_font; }
    std::uint32_t FontColour() const { return m_fontColour; }
    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    int PointSize() const { return m_pointSize; }
    int LinesPerInch() const { return m_linesPerInch; }
    bool Landscape() const { return m_landscape; }
    const std::int32_t* Margins() const { return m_margins; }
    const QByteArray& DevMode() const { return m_devMode; }
    // The device settings the queue's jobs print with; none: the printer's own.
    std::optional<PrinterDeviceSettings> DeviceSettings() const;
    const QString& InitString() const { return m_initString; }
    const QByteArray& InitBytes() const { return m_initBytes; }
    const QString& TermString() const { return m_termString; }
    const QByteArray& TermBytes() const { return m_termBytes; }
    // The largest job a client may send, control and data files together (setting
    // "MaxJobSizeMB", in MiB; 0 or less: the default).
    static constexpr std::int64_t kDefaultMaxJobSizeMB = 4096;
    std::int64_t MaxJobSize() const { return m_maxJobSizeMB * 1024 * 1024; }
    void SetMaxJobSizeMB(std::int64_t megabytes)
    {
        m_maxJobSizeMB = megabytes > 0 ? megabytes : kDefaultMaxJobSizeMB;
        m_changed = true;
    }
    const QString& CodePage() const { return m_codePage; }
    void SetCodePage(const QString& codePage)
    {
        m_codePage = codePage;
        m_changed = true;
    }
    // The code page of the text a sender sends (not raw, not SCS): 65001 UTF-8 or 1252
    // Windows-1252; by default UTF-8 on a system whose locale is UTF-8 ("TextCodePage").
    static constexpr unsigned kUtf8 = 65001;
    static constexpr unsigned kWindows1252 = 1252;
    static unsigned DefaultTextCodePage();
    unsigned TextCodePage() const { return m_textCodePage; }
    void SetTextCodePage(unsigned codePage)
    {
        m_textCodePage = codePage == kUtf8 ? kUtf8 : kWindows1252;
        m_changed = true;
    }

    // The profile section of a queue name.
    static QString SectionOf(const QString& name);

private:
    QString Section() const { return SectionOf(m_name); }
    // The full name, ending in '/', of the spool folder a setting names (empty: the queue's own in
    // the data folder).
    QString SpoolFolderPath(const QString& folder) const;
    // The queue's own folder in the data folder that no other queue spools in: the one of its
    // name, else that name with "-2", "-3" ... after it.
    QString FreeOwnSpoolFolder() const;
    // The job of a control spool file, not yet the queue's; none when the file makes no job.
    std::unique_ptr<CPrintJob> LoadJob(const QString& controlFileName, QString* refusal);
    // The refusal of a job that names a data file another job of the queue owns; empty when it
    // names none.
    QString ClaimOnOwnedFile(const CPrintJob& job) const;
    // Whether a job of the queue has the job's number (as a 16-bit key).
    bool NumberTaken(const CPrintJob& job) const;
    // Makes the job the queue's, in the state the queue's options give new jobs.
    CPrintJob* EnterJob(std::unique_ptr<CPrintJob> job);
    // The job loaded again under a free number, its files renamed; none when that failed. Either
    // way a log line says what became of it.
    std::unique_ptr<CPrintJob> Renumbered(std::unique_ptr<CPrintJob> job);
    // Renames the job's files to the first free collision count: the new control file name, or
    // empty with the reason (the files then stay as they were).
    QString RenameToFreeNumber(const CPrintJob& job, QString& failure);
    // The files of the spool folder the queue's jobs own.
    QStringList OwnedSpoolFiles() const;
    // The job numbers that the control and data files of the spool folder stand for (control
    // files being received too), whether a job of the queue owns them or not: the whole folder
    // read, for the rare renumbering of a spooled job.
    std::set<int> SpooledJobNumbers() const;
    // Whether the spool name names a control file (settled or being received) or a data file of
    // the folder.
    bool SpoolNameTaken(const QString& spoolName) const;
    // The job's files leave the index of who owns which file (the job leaves the queue).
    void ForgetFilesOf(const CPrintJob* job);

    PrintQueueHost* m_queueHost;
    std::map<std::uint16_t, std::unique_ptr<CPrintJob>> m_jobs;
    bool m_changed = false;
    QString m_name;
    QString m_printerName;
    QString m_printerFileName;
    QString m_spoolFolder;
    // The folder the settings name while it cannot be the spool folder (none is then in use).
    QString m_unusedSpoolFolder;
    QString m_partedFrom;
    Font m_font;
    std::uint32_t m_fontColour = 0;
    int m_rows = 66;
    int m_columns = 132;
    int m_pointSize = 100;
    int m_linesPerInch = 600;
    bool m_landscape = false;
    std::int32_t m_margins[4] = {250, 250, 250, 250};
    // The printer's device settings as stored bytes, always readable; empty: none.
    QByteArray m_devMode;
    QString m_initString;
    QByteArray m_initBytes;
    QString m_termString;
    QByteArray m_termBytes;
    std::uint32_t m_options = kDefaultOptions;
    QString m_codePage;
    unsigned m_textCodePage = DefaultTextCodePage();
    std::int64_t m_maxJobSizeMB = kDefaultMaxJobSizeMB;
    // Control files already said in the log to dispute a data file with another.
    std::set<QString> m_disputesLogged;
    // The job of each file of the folder a job of the queue owns (control and data files), by
    // file name: who owns a file is found without reading every job.
    std::map<QString, const CPrintJob*> m_ownerOfFile;
    // Job numbers the connections receiving jobs hold, and how many hold each.
    std::map<int, int> m_reservedNumbers;
};
