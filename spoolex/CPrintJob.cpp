#include "spoolex/CPrintJob.h"

#include "common/DateHelpers.h"
#include "common/EnvironmentReferences.h"
#include "common/ErrorText.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/SettingsPlaceText.h"
#include "common/SystemInfo.h"
#include "common/TextSplit.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterJobStatus.h"
#include "platform/KeptFile.h"
#include "platform/WritePlace.h"
#include "spoolex/CPrintQueue.h"
#include "spoolex/LpdNames.h"
#include "spoolex/PrintQueueHost.h"
#include "spoolex/SpoolexStrings.h"

#include <algorithm>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace spoolex_strings;

namespace {

// The decimal conversion of a control-file value: leading digits, 0 when there are none.
int controlNumber(QStringView text)
{
    qsizetype end = 0;
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
        ++end;
    while (end < text.size() && text[end].isDigit() && end < 9)
        ++end;
    return text.left(end).toInt();
}

// A client's name for a part of an output file name: no character that may not stand in a file
// name, and no name made only of points, so it stays inside the template's folder.
QString fileNamePart(const QString& text)
{
    QString cleaned = text;
    for (QChar& c : cleaned) {
        switch (c.unicode()) {
        case u'\\': case u'/': case u':': case u'*': case u'?': case u'"': case u'<': case u'>':
        case u'|': case u'\'':
            c = u' ';
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = u' ';
            break;
        }
    }
    if (!cleaned.isEmpty() && cleaned.count(u'.') == cleaned.size())
        cleaned.fill(u' ');
    return cleaned;
}

// One control-file line at a time, decoded; false at the end or for a line over the limit.
enum class LineRead { Line, End, TooLong };

LineRead readControlLine(QIODevice& file, QString& line)
{
    if (file.atEnd())
        return LineRead::End;
    QByteArray bytes = file.readLine(lpd::kMaxLineLength + 3);
    if (bytes.isEmpty() && file.atEnd())
        return LineRead::End;
    if (!bytes.endsWith('\n') && !file.atEnd())
        return LineRead::TooLong;
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    if (bytes.size() > lpd::kMaxLineLength)
        return LineRead::TooLong;
    line = lpd::FromWire(bytes);
    return LineRead::Line;
}

} // namespace

CPrintJob::CPrintJob(PrintQueueHost* host) : m_queueHost(host) {}

CPrintJob::~CPrintJob()
{
    if (!m_removed || !m_queue)
        return;
    // The control file last.
    for (const QString& name : SpoolFileNames()) {
        const QString path = m_queue->SpoolFolder() + name;
        if (QFileInfo::exists(path))
            QFile::remove(path);
    }
}

QStringList CPrintJob::SpoolFileNames() const
{
    QStringList names;
    if (!m_queue)
        return names;
    for (const DataFileEntry& entry : m_dataFiles) {
        if (!entry.spoolName.isEmpty())
            names.append(QFileInfo(m_queue->GetDataSpoolPath(entry.spoolName)).fileName());
    }
    if (m_stoppedMidPrint)
        names.append(QFileInfo(StoppedMarkerPath()).fileName());
    // The file that was loaded: a spool folder may hold one with an upper-case extension.
    if (!m_controlFileName.isEmpty())
        names.append(m_controlFileName);
    return names;
}

bool CPrintJob::IsDataFileLetter(QChar letter)
{
    // o: PostScript, which goes to the printer as it is.
    return letter == u'f' || letter == u'l' || letter == u'o' || letter == u'p' || letter == u'r'
        || letter == u'v';
}

std::optional<QStringList> CPrintJob::ReadControlLines(QIODevice& file)
{
    QStringList lines;
    QString line;
    for (;;) {
        const LineRead read = readControlLine(file, line);
        if (read == LineRead::End)
            return lines;
        if (read == LineRead::TooLong)
            return std::nullopt;
        if (!line.isEmpty())
            lines.append(line);
    }
}

QStringList CPrintJob::NamedDataFiles(const QStringList& controlLines,
                                      const QString& collisionPrefix)
{
    QStringList names;
    for (const QString& line : controlLines) {
        if (!IsDataFileLetter(line[0]) && line[0] != u'U')
            continue;
        const QString spoolName = lpd::WithCollisionPrefix(collisionPrefix, line.mid(1));
        if (!names.contains(spoolName))
            names.append(spoolName);
    }
    return names;
}

QStringList CPrintJob::NamedDataFiles() const
{
    QStringList names;
    for (const QString& line : m_controlLines) {
        if (!IsDataFileLetter(line[0]) && line[0] != u'U')
            continue;
        const QString spoolName = SpoolNameOf(line.mid(1));
        if (!names.contains(spoolName))
            names.append(spoolName);
    }
    return names;
}

QString CPrintJob::SpoolNameOf(const QString& controlFileName) const
{
    const QString spoolName = lpd::WithCollisionPrefix(m_collisionPrefix, controlFileName);
    if (spoolName == controlFileName || !m_queue || !lpd::IsSafeSpoolName(controlFileName)
        || !lpd::IsSafeSpoolName(spoolName))
        return spoolName;
    if (QFileInfo(m_queue->GetDataSpoolPath(spoolName)).isFile()
        || !QFileInfo(m_queue->GetDataSpoolPath(controlFileName)).isFile())
        return spoolName;
    return controlFileName;
}

QString CPrintJob::CollisionPrefixOf(const QString& controlName)
{
    if (controlName.isEmpty() || !controlName[0].isDigit())
        return QString();
    QString rest = controlName;
    return SplitAtChar(rest, u'.') + u'.';
}

bool CPrintJob::LoadControlFile(CPrintQueue* queue, const QString& name)
{
    m_queue = queue;
    m_queueName = queue->GetName();
    m_loadError.clear();
    const auto refuse = [this](std::uint16_t reason, const QString& argument = QString()) {
        m_loadError = FormatString(LoadResourceString(reason), lpd::EscapeForLog(argument));
        return false;
    };
    if (!lpd::IsSafeSpoolName(name) || name.size() <= 4)
        return refuse(IDS_REFUSED_CONTROL_NAME);
    const QString path = queue->SpoolFolder() + name;
    if (!QFileInfo::exists(path))
        return refuse(IDS_REFUSED_CONTROL_MISSING);

    m_controlFileName = name;
    m_controlName = name.left(name.size() - 4);
    m_collisionPrefix = CollisionPrefixOf(m_controlName);
    // The queue keys jobs by the low 16 bits only.
    m_jobNumber = lpd::JobNumberOfSpoolName(m_controlName);

    // The spool folder is Spoolex's own: another user's control file there (or a pipe) is not
    // read.
    int fd = -1;
    QFile file;
    if (const int failed = platform::KeptFile::Open(QFile::encodeName(path).constData(), fd); failed != 0) {
        const QString refused = KeptReadFailureText(path, failed);
        return refuse(IDS_REFUSED_CONTROL_UNREADABLE,
                      refused.isEmpty() ? GetSystemErrorText(std::uint32_t(failed)).trimmed() : refused);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(IDS_REFUSED_CONTROL_UNREADABLE, file.errorString());
    }
    std::optional<QStringList> lines = ReadControlLines(file);
    if (!lines)
        return refuse(IDS_REFUSED_CONTROL_LINE);
    m_controlLines = std::move(*lines);
    int entryCount = 0;
    // None before the first data-file line, so that line is always checked, even with no name.
    std::optional<QString> previousSpoolName;
    for (const QString& line : std::as_const(m_controlLines)) {
        const QChar letter = line[0];
        const QString value = line.mid(1);
        if (letter == u'C')
            m_class = value;
        else if (letter == u'H')
            m_host = value;
        else if (letter == u'I')
            m_indent = controlNumber(value);
        else if (letter == u'J')
            m_jobName = value;
        else if (letter == u'P')
            m_user = value;
        else if (IsDataFileLetter(letter)) {
            const QString spoolName = SpoolNameOf(value);
            if (spoolName == previousSpoolName)
                continue;
            // The name comes from the client: it must name a file of this spool folder.
            if (!lpd::IsSafeSpoolName(spoolName))
                return refuse(IDS_REFUSED_DATA_NAME, spoolName);
            const QString dataPath = queue->GetDataSpoolPath(spoolName);
            if (!QFileInfo(dataPath).isFile())
                return refuse(IDS_REFUSED_DATA_MISSING, spoolName);
            if (platform::KeptFile::Look(QFile::encodeName(dataPath).constData()) == EACCES)
                return refuse(IDS_REFUSED_DATA_NOT_USED, KeptNameNotUsedText(dataPath));
            previousSpoolName = spoolName;
            ++entryCount;
        }
    }
    if (entryCount == 0)
        return refuse(IDS_REFUSED_NO_DATA);

    const QFileInfo info(path);
    QDateTime created = info.birthTime();
    if (!created.isValid())
        created = info.lastModified();
    m_created = created.toSecsSinceEpoch();
    m_dataFiles.assign(static_cast<std::size_t>(entryCount), DataFileEntry());

    std::size_t current = 0;
    for (const QString& controlLine : m_controlLines) {
        const QChar letter = controlLine[0];
        const QString value = controlLine.mid(1);
        DataFileEntry& entry = m_dataFiles[current];
        if (letter == u'N') {
            entry.sourceName = value;
        } else if (letter == u'T') {
            entry.title = value;
        } else if (IsDataFileLetter(letter)) {
            const QString spoolName = SpoolNameOf(value);
            if (spoolName != m_dataFiles[current].spoolName) {
                if (!m_dataFiles[current].spoolName.isEmpty() && current + 1 < m_dataFiles.size())
                    ++current;
                m_dataFiles[current].spoolName = spoolName;
                m_dataFiles[current].clientName = value;
                m_dataFiles[current].size = QFileInfo(queue->GetDataSpoolPath(spoolName)).size();
            }
            ++m_dataFiles[current].copies;
        }
    }

    m_stoppedMidPrint = QFileInfo::exists(StoppedMarkerPath());
    if (m_class.isEmpty())
        m_class = GetClientComputerName(true);
    if (m_jobName.isEmpty())
        m_jobName = m_dataFiles.front().sourceName;
    return true;
}

QString CPrintJob::StoppedMarkerPath() const
{
    return m_queue ? m_queue->SpoolFolder() + m_controlName + QStringLiteral(".stp") : QString();
}

void CPrintJob::MarkStoppedMidPrint()
{
    m_stoppedMidPrint = true;
    // The marker is a name, with nothing in it: made when missing by the rule for written names,
    // never truncating what the name holds.
    platform::WritePlace place;
    int fd = -1;
    if (place.Open(QFile::encodeName(StoppedMarkerPath()).constData(), O_CREAT, 0600, fd) == 0)
        ::close(fd);
}

void CPrintJob::RemoveStoppedMarker()
{
    // The name itself goes (a link there, not what it leads to), in the folder the rule reached.
    platform::WritePlace place;
    if (place.Reach(QFile::encodeName(StoppedMarkerPath()).constData(), false) == 0)
        ::unlinkat(place.Folder(), place.Name().c_str(), 0);
}

void CPrintJob::Print()
{
    if (m_jobState == Printing || m_requestPending || !m_queue)
        return;
    // Started again: it prints whole from its spool files.
    if (m_stoppedMidPrint) {
        m_stoppedMidPrint = false;
        RemoveStoppedMarker();
    }
    m_inputFileList.clear();
    m_width = m_queue->Columns();
    m_bannerAsked = std::any_of(m_controlLines.cbegin(), m_controlLines.cend(),
                                [](const QString& line) { return line.startsWith(u'L'); });
    for (const QString& line : m_controlLines) {
        const QChar letter = line[0];
        const QString value = line.mid(1);
        if (letter == u'L') {
            if (!value.isEmpty())
                m_user = value;
        } else if (letter == u'W') {
            m_width = controlNumber(value);
        } else if (IsDataFileLetter(letter)) {
            const QString spoolName = SpoolNameOf(value);
            for (const DataFileEntry& entry : m_dataFiles) {
                if (entry.spoolName == spoolName) {
                    BuildPrintRequest(m_queue->GetDataSpoolPath(spoolName), letter, entry);
                    break;
                }
            }
        }
    }
    if (!m_inputFileList.isEmpty())
        m_queueHost->SubmitPrintRequest(this, m_request);
}

void CPrintJob::BuildPrintRequest(const QString& path, QChar letter, const DataFileEntry& entry)
{
    if (m_inputFileList.isEmpty()) {
        StartPrintRequest(path, entry);
    } else {
        // A file named on several lines is printed as often.
        m_inputFileList += u'\n' + path;
        m_request.inputFiles = m_inputFileList.split(u'\n');
    }
    // Each file prints by its own type (RFC 1179: the letter of its line); the request's own
    // flags are the first file's.
    const std::uint32_t kind = FileKindFlags(letter);
    m_request.inputFileFlags.append(kind);
    if (m_request.inputFileFlags.size() == 1)
        m_request.flags = (m_request.flags & ~PrinterJobFlags::InputFileKind) | kind;
}

std::uint32_t CPrintJob::FileKindFlags(QChar letter) const
{
    const std::uint32_t options = m_queue->Options();
    std::uint32_t flags = 0;
    if (options & CPrintQueue::RawData)
        flags |= PrinterJobFlags::Raw;
    if (options & CPrintQueue::CrLfForLf)
        flags |= PrinterJobFlags::LineFeedReturns;
    if (letter == u'f')
        flags |= PrinterJobFlags::DropControls;
    else if (letter == u'p')
        flags |= PrinterJobFlags::PageHeader;
    else if (letter == u'r')
        flags |= PrinterJobFlags::FortranCarriageControl;
    else if (letter == u'v' || letter == u'o')
        flags |= PrinterJobFlags::Raw;
    // Raw data goes to the printer byte for byte.
    if (flags & PrinterJobFlags::Raw)
        flags &= ~PrinterJobFlags::LineFeedReturns;
    return flags;
}

void CPrintJob::StartPrintRequest(const QString& path, const DataFileEntry& entry)
{
    m_request = PrinterThreadJob();
    m_inputFileList = path;
    m_request.inputFiles = QStringList{path};

    const CPrintQueue& queue = *m_queue;
    m_printerName = queue.PrinterName();
    m_request.printerName = m_printerName;
    // A copy: the queue's settings may change while the printer thread holds the request.
    m_request.deviceSettings = queue.DeviceSettings();
    m_request.title = entry.sourceName;
    m_request.headerText = entry.title;
    m_request.codePageFile = queue.CodePage();
    m_request.textCodePage = queue.TextCodePage() == CPrintQueue::kUtf8 ? 65001u : 0u;
    m_request.marginLeft = queue.Margins()[0];
    m_request.marginTop = queue.Margins()[1];
    m_request.marginRight = queue.Margins()[2];
    m_request.marginBottom = queue.Margins()[3];
    PrinterFont font;
    font.faceName = queue.GetFont().faceName;
    font.height = queue.GetFont().height;
    font.weight = queue.GetFont().weight;
    font.italic = queue.GetFont().italic != 0;
    m_request.font = font;
    // The colour is stored as a Windows COLORREF: red in the low byte.
    const std::uint32_t colour = queue.FontColour();
    m_request.textColor = QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF),
                                 int((colour >> 16) & 0xFF));

    const std::uint32_t options = queue.Options();
    std::uint32_t flags = 0;
    if (queue.Landscape())
        flags |= PrinterJobFlags::Landscape;
    if (options & CPrintQueue::ScaleFontWidth)
        flags |= PrinterJobFlags::ScaleFontWidth;
    if (options & CPrintQueue::UseLinesPerInch)
        flags |= PrinterJobFlags::LinesPerInch;
    if (options & CPrintQueue::MetricMargins)
        flags |= PrinterJobFlags::MetricMargins;
    if (options & CPrintQueue::ScsPrinter)
        flags |= PrinterJobFlags::ScsData;
    if (options & CPrintQueue::RawData) {
        m_request.initBytes = queue.InitBytes();
        m_request.termBytes = queue.TermBytes();
    }
    if (options & CPrintQueue::SuppressInitialFormFeed)
        flags |= PrinterJobFlags::SkipBlankPages;
    if (options & CPrintQueue::AppendFormFeed)
        flags |= PrinterJobFlags::AppendFormFeed;
    if (options & CPrintQueue::PrintNulls)
        flags |= PrinterJobFlags::NulAsBlank;
    // A banner page only when the control file asks for one (its L line).
    if (!(options & CPrintQueue::SuppressBanner) && m_bannerAsked) {
        flags |= PrinterJobFlags::Banner;
        m_request.user = m_user;
        m_request.host = m_host;
        m_request.jobClass = m_class;
        m_request.jobName = m_jobName;
        m_request.jobNumber = m_jobNumber;
        m_request.created = m_created;
    }
    m_request.linesPerPage = queue.Rows();
    m_request.columns = m_width;
    m_request.indent = m_indent;

    if (options & CPrintQueue::DiskFile) {
        flags |= PrinterJobFlags::PrintToFile;
        m_outputFileName = ExpandOutputFileName(queue.PrinterFileName(), entry,
                                                FormatTimestamp(true, true));
        // A job cut short never leaves output that looks whole. The name comes from settings
        // and from what clients send: the printer thread's output takes it by the rule for
        // every written name (another user's link, pipe, device or file is not used).
        m_request.fileOpenMode = PrinterThreadJob::FileOpenWrite | PrinterThreadJob::FileOpenWhole;
        // A new file for each job is the job's own, whatever name its template gives: never
        // one that exists (another job's output).
        if (options & CPrintQueue::CreateDiskFile)
            m_request.fileOpenMode |=
                PrinterThreadJob::FileOpenCreate | PrinterThreadJob::FileOpenExclusive;
        else
            // Appended to, and made by the first job: whether the file is there is decided when
            // the output gets its place, so a job printed before this one is never written over.
            m_request.fileOpenMode |= PrinterThreadJob::FileOpenCreateMissing;
        m_request.outputFile = m_outputFileName;
    }
    m_request.flags = flags;
}

QString CPrintJob::ExpandOutputFileName(const QString& templateText, const DataFileEntry& entry,
                                        const QString& timestamp) const
{
    QString name = templateText;
    ExpandEnvironment(name);
    QString stamp = timestamp;
    stamp.replace(u':', u'-');
    name.replace(QStringLiteral("$SOURCE"), fileNamePart(entry.sourceName));
    name.replace(QStringLiteral("$USER"), fileNamePart(m_user));
    name.replace(QStringLiteral("$JOBNO"), FormatString(u"%.3d", m_jobNumber));
    name.replace(QStringLiteral("$DATE"), stamp.left(10));
    name.replace(QStringLiteral("$TIME"), stamp.mid(11, 8));
    name.replace(QStringLiteral("$COMPUTERNAME"), fileNamePart(GetClientComputerName(true)));
    return name;
}

void CPrintJob::ExpandEnvironment(QString& text)
{
    ExpandEnvironmentReferences(text);
}

void CPrintJob::FormatDequeued(QString* reply)
{
    if (reply) {
        const QString format = LoadResourceString(IDS_DEQUEUED);
        for (const DataFileEntry& entry : m_dataFiles)
            *reply += FormatString(format, entry.spoolName);
        *reply += FormatString(format, m_controlName);
    }
    m_removed = true;
}

bool CPrintJob::RequestAbort()
{
    // A request still waiting in the printer thread is skipped there with status 13; one being
    // printed stops between pages.
    int status = m_request.status.load();
    while (m_requestPending || status == PrinterJobStatus::Printing) {
        if (PrinterJobStatus::isFinal(status))
            return false;
        if (m_request.status.compare_exchange_weak(status, PrinterJobStatus::Aborted))
            return true;
    }
    return false;
}

QString CPrintJob::GetFileList() const
{
    QStringList names;
    for (const DataFileEntry& entry : m_dataFiles)
        names.append(entry.sourceName);
    return names.join(QStringLiteral(", "));
}

std::int64_t CPrintJob::GetTotalSize() const
{
    std::int64_t total = 0;
    for (const DataFileEntry& entry : m_dataFiles)
        total += entry.size * entry.copies;
    return total;
}

QString CPrintJob::StateText(int state)
{
    switch (state) {
    case Ready:
        return LoadResourceString(IDS_STATE_READY);
    case Paused:
        return LoadResourceString(IDS_STATE_PAUSED);
    case Printing:
        return LoadResourceString(IDS_STATE_PRINTING);
    case Held:
        return LoadResourceString(IDS_STATE_HELD);
    default:
        return LoadResourceString(IDS_STATE_UNKNOWN);
    }
}

QString CPrintJob::GetStateText() const
{
    if (m_stoppedMidPrint)
        return FormatString(LoadResourceString(IDS_STATE_STOPPED), StateText(m_jobState));
    return StateText(m_jobState);
}
