// Text formatting shared by the page and file paths: lines and pages cut from the job's data, the
// printer control characters, page headers, and the file output with its encodings.
#include "common/printing/CPrinterThread.h"
#include "common/printing/NewOutputFile.h"
#include "common/printing/OutputTarget.h"
#include "common/printing/WholeOutputFile.h"

#include "common/CodePageConverter.h"
#include "common/TextEncoding.h"
#include "common/printing/FormatTime.h"
#include "common/printing/PrinterJobFlags.h"
#include "common/printing/PrinterJobStatus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileDevice>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The job's columns, lines, indent and tab width were 16-bit fields; larger values are cut to
// what they could hold, so no count of blanks or lines grows without bound.
constexpr int kLargestTextCount = 32767;

int textCountOf(int value, int fallback)
{
    return value > 0 ? std::min(value, kLargestTextCount) : fallback;
}

// 8-bit job data is text in the ANSI code page (Windows-1252, every byte round-trips).
const std::array<char16_t, 256>& ansiCharacters()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> characters{};
        QByteArray bytes(256, '\0');
        for (int i = 0; i < 256; ++i)
            bytes[i] = static_cast<char>(i);
        const QString text = CodePageConverter::fromBytes(bytes, 0);
        for (int i = 0; i < 256; ++i)
            characters[static_cast<std::size_t>(i)] =
                i < text.size() ? text[i].unicode() : static_cast<char16_t>(i);
        return characters;
    }();
    return table;
}

bool isDroppedTextControl(char16_t c)
{
    return c == 0 || (c >= 1 && c <= 7) || c == 11 || (c >= 14 && c <= 31);
}

// The column after a tab at column: the next stop of 1, 1 + width, 1 + 2 width ...
int nextTextTabStop(int column, int width)
{
    const long long next = (static_cast<long long>(column - 1) / width + 1) * width + 1;
    return static_cast<int>(std::min<long long>(next, std::numeric_limits<int>::max() / 2));
}

// Without a return at a line feed the next line goes on from the column this one ended at. Past
// the last column nothing more is printed on a page, so the carried column stops just past it (or
// at the first column, when the indent is wider than the line): a file line then never starts
// with more blanks than the line holds, however many lines came before.
int carriedColumn(int column, int columns, int firstColumn)
{
    return std::min(column, std::max(columns + 1, firstColumn));
}

bool writeWholeBytes(QFileDevice& file, QByteArrayView bytes)
{
    return bytes.isEmpty() || file.write(bytes.constData(), bytes.size()) == bytes.size();
}

} // namespace

QByteArray CPrinterThread::WithCrLf(QByteArrayView data, bool wide)
{
    const qsizetype end = data.size();
    QByteArray out;
    out.reserve(end + end / 8);
    const qsizetype step = wide ? 2 : 1;
    qsizetype at = 0;
    for (; at + step <= end; at += step) {
        if (data[at] == '\n' && (!wide || data[at + 1] == '\0'))
            out.append(wide ? QByteArrayView("\r\0", 2) : QByteArrayView("\r", 1));
        out.append(data.constData() + at, step);
    }
    if (at < end)
        out.append(data.constData() + at, end - at);
    return out;
}

// A page takes at most as many lines as it has (each line up to a line feed moves down at least
// one, a FORTRAN '+' line none) and ends at a form feed: that much past the position is enough to
// print it as from the whole of the data.
int CPrinterThread::FillPage(JobDataReader& reader, const PrinterThreadJob& job,
                             qsizetype& position)
{
    using namespace PrinterJobFlags;
    // What was printed goes, so the stretch held stays about a block and a page.
    if (position >= kDataBlockSize || (position > 0 && position * 2 >= m_data.size())) {
        m_data.remove(0, position);
        position = 0;
    }
    const bool wide = (job.flags & Utf16Input) != 0;
    const bool fortran = (job.flags & FortranCarriageControl) != 0;
    const qsizetype step = wide ? 2 : 1;
    const int linesPerPage = std::max(1, m_linesPerPage);
    const auto& ansi = ansiCharacters();
    int lines = 0;
    bool lineStart = true;
    char16_t control = 0;
    qsizetype at = position;
    for (;;) {
        for (; at + step <= m_data.size(); at += step) {
            char16_t c = ansi[static_cast<unsigned char>(m_data[at])];
            if (wide)
                c = static_cast<char16_t>(static_cast<unsigned char>(m_data[at]) |
                                          static_cast<unsigned char>(m_data[at + 1]) << 8);
            if (c == u'\f')
                return 0;
            if (c == 0 && (job.flags & NulAsBlank))
                c = u' ';
            else if ((job.flags & DropControls) && isDroppedTextControl(c))
                continue;
            if (lineStart) {
                control = c;
                lineStart = false;
            }
            if (c == u'\n') {
                if ((!fortran || control != u'+') && ++lines >= linesPerPage)
                    return 0;
                lineStart = true;
            }
        }
        if (reader.AtEnd())
            return 0;
        if (const int failed = reader.ReadMore(m_data, m_lastError); failed != 0)
            return failed;
    }
}

void CPrinterThread::SetUpTextFormat(const PrinterThreadJob& job, int defaultColumns,
                                     int defaultLinesPerPage)
{
    const int indent = std::clamp(job.indent, 0, kLargestTextCount - 1);
    m_columns = textCountOf(job.columns, defaultColumns);
    m_linesPerPage = textCountOf(job.linesPerPage, defaultLinesPerPage);
    // A page header takes two lines: the data keeps at least one, so every page moves on.
    if (job.flags & PrinterJobFlags::PageHeader)
        m_linesPerPage = std::max(m_linesPerPage, 3);
    m_tabWidth = textCountOf(job.tabWidth, 8);
    m_firstLine = 1;
    m_currentLine = 1;
    m_firstColumn = indent + 1;
    m_currentColumn = m_firstColumn;
    m_fortranLineCarried = false;
}

int CPrinterThread::OpenOutputFile(PrinterThreadJob& job, QFile& direct, WholeOutputFile& whole,
                                   QFileDevice*& output)
{
    const bool create = (job.fileOpenMode & PrinterThreadJob::FileOpenCreate) != 0;
    const bool exclusive = create && (job.fileOpenMode & PrinterThreadJob::FileOpenExclusive);
    const bool createMissing = (job.fileOpenMode & PrinterThreadJob::FileOpenCreateMissing) != 0;
    errno = 0;
    if (!(job.fileOpenMode & PrinterThreadJob::FileOpenWhole)) {
        output = &direct;
        if (exclusive)
            return OpenNewOutputFile(direct, job.outputFile);
        if (job.outputFile.isEmpty())
            return ENOENT;
        // Without create an existing file is written at its end; a missing one is an error
        // unless the job may make it. A pipe is written as a whole job's output below (never
        // held by a pipe nobody reads), and not opened before: its reader would see an end.
        // Anything else is opened without blocking and written directly.
        OutputTarget target;
        const int flags = create ? O_CREAT | O_TRUNC : createMissing ? O_CREAT | O_APPEND : O_APPEND;
        bool pipe = false;
        if (const int failed = target.OpenUnlessPipe(job.outputFile, flags, pipe); failed != 0)
            return failed;
        if (!pipe) {
            const int fd = target.Release();
            const QIODevice::OpenMode mode =
                create ? QIODevice::WriteOnly : QIODevice::WriteOnly | QIODevice::Append;
            if (!direct.open(fd, mode, QFileDevice::AutoCloseHandle)) {
                ::close(fd);
                return EIO;
            }
            return 0;
        }
    }
    output = &whole.File();
    using Mode = WholeOutputFile::Mode;
    // A pipe that takes nothing (no reader, or one that stopped reading) holds the job only a
    // moment, and only until it is cancelled or the thread stops.
    whole.SetCancelCheck([this, &job] { return IsJobAborted(job); });
    // Output that goes into a pipe tells its progress by the bytes its reader took, a few times
    // a second.
    whole.SetPipeProgress([this, &job, since = QElapsedTimer()](std::int64_t written,
                                                               std::int64_t taken,
                                                               std::int64_t size) mutable {
        job.outputWritten = written;
        job.outputTaken = taken;
        job.outputSize = size;
        if (since.isValid() && since.elapsed() < kPipeProgressMs && written < size)
            return;
        since.start();
        SendStatus(job, PrinterJobStatus::PrintingPage);
    });
    return whole.Open(job.outputFile,
                      create          ? (exclusive ? Mode::New : Mode::Replace)
                      : createMissing ? Mode::AppendOrNew
                                      : Mode::Append,
                      WorkFolder());
}

int CPrinterThread::PrintToFile(PrinterThreadJob& job)
{
    using namespace PrinterJobFlags;
    QFile direct;
    WholeOutputFile whole;
    QFileDevice* output = nullptr;
    if (const int failed = OpenOutputFile(job, direct, whole, output); failed != 0) {
        m_lastError = failed;
        return FinishJob(job, PrinterJobStatus::OutputOpenFailed);
    }
    QFileDevice& file = *output;
    const bool create = (job.fileOpenMode & PrinterThreadJob::FileOpenCreate) != 0;
    if (create && (job.flags & Utf16Output) && !writeWholeBytes(file, QByteArray("\xFF\xFE", 2))) {
        m_lastError = errno != 0 ? errno : EIO;
        return FinishJob(job, PrinterJobStatus::OutputWriteFailed);
    }

    const std::uint32_t submitted = SubmittedFlags(job);
    bool bannerDue = (job.flags & Banner) != 0;
    for (qsizetype index = 0; index < job.inputFiles.size(); ++index) {
        const QString& path = job.inputFiles[index];
        if (path.isEmpty())
            continue;
        // Each input file prints by its own flags when it has them.
        if (!job.inputFileFlags.isEmpty())
            ChooseTextDecoding(job, job.InputFileFlags(index, submitted));
        if (const int status = PrintFileInto(job, path, file, bannerDue); status != 0)
            return FinishJob(job, status);
    }
    errno = 0;
    if (!file.flush()) {
        m_lastError = errno != 0 ? errno : EIO;
        return FinishJob(job, PrinterJobStatus::OutputWriteFailed);
    }
    if (output == &whole.File()) {
        // Printed whole: now the output takes its place.
        QString name = job.outputFile;
        if (const int failed = whole.Commit(name); failed != 0) {
            if (failed == ECANCELED && IsJobAborted(job))
                return FinishJob(job, PrinterJobStatus::Aborted);
            m_lastError = failed;
            return FinishJob(job, PrinterJobStatus::OutputWriteFailed);
        }
        job.outputFile = name;
        return FinishJob(job, PrinterJobStatus::Printed);
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        m_lastError = errno != 0 ? errno : EIO;
        return FinishJob(job, PrinterJobStatus::OutputWriteFailed);
    }
    return FinishJob(job, PrinterJobStatus::Printed);
}

int CPrinterThread::PrintFileInto(PrinterThreadJob& job, const QString& path, QFileDevice& file,
                                  bool& bannerDue)
{
    using namespace PrinterJobFlags;
    SetUpTextFormat(job, 132, 60);
    const bool raw = (job.flags & Raw) != 0;
    const bool wide = (job.flags & Utf16Input) != 0;
    const PrintTarget target{nullptr, &file};
    // Raw data is read in blocks as it is written; text is cut into pages as it is read.
    qsizetype position = 0;
    std::unique_ptr<JobDataReader> reader;
    if (!raw) {
        reader = MakeJobDataReader(job);
        if (!reader)
            return PrinterJobStatus::InputReadFailed;
        if (const int failed = OpenJobData(path, job, *reader, position); failed != 0)
            return failed;
    }
    job.page = 1;

    errno = 0;
    bool written = !raw || writeWholeBytes(file, job.initBytes);
    if (written && bannerDue) {
        bannerDue = false;
        written = WriteText(job, file, FormatBannerText(job)) &&
                  (!raw || WriteText(job, file, QStringLiteral("\f")));
    }
    if (raw && written) {
        const int result = ForEachDataBlock(path, job, [&](QByteArrayView data) {
            if (job.flags & LineFeedReturns)
                return writeWholeBytes(file, WithCrLf(data, wide));
            return writeWholeBytes(file, data);
        });
        if (result != 0 && result != kSinkFailed)
            return result;
        written = result == 0 && writeWholeBytes(file, job.termBytes);
    } else if (!raw) {
        while (written) {
            if (const int failed = FillPage(*reader, job, position); failed != 0)
                return failed;
            if (position >= m_data.size())
                break;
            SendStatus(job, PrinterJobStatus::PrintingPage);
            if (job.flags & PageHeader)
                written = PrintPageHeader(target, job);
            written = written && PrintLines(target, m_data, position, m_data.size(), &job);
            if (const int failed = SkipBlankData(*reader, job, position); failed != 0)
                return failed;
            ++job.page;
            if (written && position < m_data.size() && IsJobAborted(job))
                return PrinterJobStatus::Aborted;
        }
    }
    if (!written) {
        if (m_lastError == 0)
            m_lastError = errno != 0 ? errno : EIO;
        return PrinterJobStatus::OutputWriteFailed;
    }
    m_data = QByteArray();
    return IsJobAborted(job) ? PrinterJobStatus::Aborted : 0;
}

bool CPrinterThread::WriteText(PrinterThreadJob& job, QFileDevice& file, const QString& text)
{
    QByteArray bytes;
    if (job.flags & PrinterJobFlags::Utf16Output) {
        bytes.reserve(text.size() * 2);
        for (const QChar c : text) {
            bytes.append(static_cast<char>(c.unicode() & 0xFF));
            bytes.append(static_cast<char>(c.unicode() >> 8));
        }
    } else if (job.textCodePage == 65001) {
        bytes = text.toUtf8();
    } else {
        bytes = WideToMultiByte(text, 0);
    }
    errno = 0;
    if (writeWholeBytes(file, bytes))
        return true;
    m_lastError = errno != 0 ? errno : EIO;
    return false;
}

bool CPrinterThread::PrintPageHeader(const PrintTarget& target, PrinterThreadJob& job)
{
    const QString time = FormatTime(m_printedTime, "%c");
    const QString page = QStringLiteral("Page %1").arg(job.page);
    QString title = job.headerText.isEmpty() ? job.title : job.headerText;

    // 64-bit arithmetic, and a cut that never goes below nothing: the header ends at the last
    // column whatever the columns, the indent and the texts are.
    const long long room = static_cast<long long>(m_columns) - (m_firstColumn - 1);
    long long total = time.size() + title.size() + page.size();
    if (total > room - 2) {
        const long long keep = std::max(0LL, room - time.size() - page.size() - 6);
        title = title.left(static_cast<qsizetype>(keep)) + QStringLiteral("...");
        total = time.size() + title.size() + page.size();
    }
    const long long blanks = room - total - 1;
    const QString line = title + QString(static_cast<qsizetype>(std::max(0LL, blanks)), u' ') +
                         time + u' ' + page;

    m_currentColumn = m_firstColumn;
    const bool headerWritten = PrintLine(target, line, &job);
    ++m_currentLine;
    m_currentColumn = m_firstColumn;
    const bool gapWritten = headerWritten && PrintLine(target, QString(), &job);
    ++m_currentLine;
    m_currentColumn = m_firstColumn;
    return headerWritten && gapWritten;
}

// FORTRAN carriage control: the control's spacing (blank 1, '0' 2, '-' 3, '+' 0 lines, anything
// else 1) counts from the line printed last, so it takes the place of the line feed that ended
// that line. On the first line of a page it counts from above the page's first free line, so '0'
// and '-' leave their blank lines there too; a '+' there prints on the first free line, and a
// '1' needs no new page: a report that starts with '1' starts on the first sheet. A line that
// did not fit on the page before has had its spacing: it goes on the new page's first free line.
bool CPrinterThread::PrintLines(const PrintTarget& target, const QByteArray& data,
                                qsizetype& position, qsizetype end, PrinterThreadJob* job)
{
    using namespace PrinterJobFlags;
    const std::uint32_t flags = job ? job->flags : 0;
    const bool wide = (flags & Utf16Input) != 0;
    const qsizetype step = wide ? 2 : 1;
    const auto& ansi = ansiCharacters();
    end = std::min(end, data.size());
    bool printedOnPage = false;

    while (m_currentLine <= m_linesPerPage) {
        // One line: up to and including a line feed, up to a form feed (not kept), or to the end
        // of the data (taken as a form feed).
        QString line;
        qsizetype firstKept = -1;
        bool endsPage = false;
        for (;;) {
            if (position + step > end) {
                position = end;
                endsPage = true;
                break;
            }
            const qsizetype at = position;
            char16_t c = ansi[static_cast<unsigned char>(data[at])];
            if (wide)
                c = static_cast<char16_t>(static_cast<unsigned char>(data[at]) |
                                          static_cast<unsigned char>(data[at + 1]) << 8);
            position += step;
            if (c == u'\f') {
                endsPage = true;
                break;
            }
            if (c == 0 && (flags & NulAsBlank))
                c = u' ';
            else if ((flags & DropControls) && isDroppedTextControl(c))
                continue;
            if (firstKept < 0)
                firstKept = at;
            line.append(QChar(c));
            if (c == u'\n')
                break;
        }

        if (!line.isEmpty()) {
            if (flags & FortranCarriageControl) {
                const char16_t control = line[0].unicode();
                line.remove(0, 1);
                const bool carried = std::exchange(m_fortranLineCarried, false);
                if (printedOnPage && control == u'1') {
                    position = firstKept;
                    break;
                }
                if (!carried) {
                    const int spacing = control == u'0' ? 2 : control == u'-' ? 3 : control == u'+' ? 0 : 1;
                    int lineAt = m_currentLine - 1 + spacing;
                    if (!printedOnPage)
                        lineAt = std::clamp(lineAt, m_currentLine, m_linesPerPage);
                    if (lineAt > m_linesPerPage && printedOnPage) {
                        // No room left: the line starts the next page.
                        position = firstKept;
                        m_fortranLineCarried = true;
                        break;
                    }
                    // In a file the lines passed over are empty lines.
                    while (target.file && m_currentLine < lineAt) {
                        const int column = m_currentColumn;
                        m_currentColumn = m_firstColumn;
                        if (!PrintLine(target, QString(), job))
                            return false;
                        m_currentColumn = column;
                        ++m_currentLine;
                    }
                    m_currentLine = lineAt;
                }
            }
            if (!PrintLine(target, line, job))
                return false;
            printedOnPage = true;
            if (flags & LineFeedReturns)
                m_currentColumn = m_firstColumn;
        }
        if (endsPage)
            break;
        ++m_currentLine;
    }
    m_currentLine = m_firstLine;
    m_currentColumn = m_firstColumn;
    return true;
}

bool CPrinterThread::PrintLine(const PrintTarget& target, const QString& line,
                               PrinterThreadJob* job)
{
    int column = std::max(1, m_currentColumn);
    const int tabWidth = std::max(1, m_tabWidth);

    if (target.file) {
        // Written text: a carriage return goes back to the first column in overstrike mode, in
        // which later characters replace those at their columns and blanks only move on.
        QString text(column - 1, u' ');
        bool overstrike = false;
        for (const QChar ch : line) {
            switch (ch.unicode()) {
            case u'\b':
                if (!overstrike)
                    text.append(ch);
                if (column >= 2)
                    --column;
                break;
            case u'\t': {
                const int next = std::max(column, nextTextTabStop(column, tabWidth));
                if (!overstrike)
                    text.append(QString(next - column, u' '));
                column = next;
                break;
            }
            case u'\n':
                break;
            case u'\r':
                column = m_firstColumn;
                overstrike = true;
                break;
            default:
                if (overstrike) {
                    if (ch != u' ') {
                        const qsizetype index = column - 1;
                        if (index < text.size())
                            text[index] = ch;
                        else
                            text.append(QString(index - text.size(), u' ') + ch);
                    }
                } else {
                    text.append(ch);
                }
                ++column;
                break;
            }
        }
        m_currentColumn = carriedColumn(column, m_columns, m_firstColumn);
        text.append(u"\r\n");
        if (job)
            return WriteText(*job, *target.file, text);
        PrinterThreadJob plain;
        return WriteText(plain, *target.file, text);
    }

    if (!target.painter)
        return false;
    QPainter& painter = *target.painter;
    QString pending;
    int start = column;
    for (const QChar ch : line) {
        switch (ch.unicode()) {
        case u'\b':
            if (column >= 2) {
                DrawTextSegment(painter, pending, start, m_currentLine);
                --column;
                start = column;
            }
            break;
        case u'\t': {
            const int next = std::max(column, nextTextTabStop(column, tabWidth));
            pending.append(QString(next - column, u' '));
            column = next;
            break;
        }
        case u'\n':
            break;
        case u'\r':
            DrawTextSegment(painter, pending, start, m_currentLine);
            column = m_firstColumn;
            start = column;
            break;
        default:
            pending.append(ch);
            ++column;
            break;
        }
    }
    DrawTextSegment(painter, pending, start, m_currentLine);
    m_currentColumn = carriedColumn(column, m_columns, m_firstColumn);
    return true;
}

// Text is always drawn transparently, so overstruck characters stay visible. A segment may start
// in the last column (one character fits there).
void CPrinterThread::DrawTextSegment(QPainter& painter, QString& text, int startColumn, int line)
{
    if (text.isEmpty() || startColumn < 1 || startColumn > m_columns) {
        text.clear();
        return;
    }
    const qsizetype count =
        std::min<qsizetype>(text.size(), static_cast<qsizetype>(m_columns) - startColumn + 1);
    const QFontMetricsF metrics(painter.font(), painter.device());
    const qreal x = static_cast<qreal>(startColumn - 1) * m_charWidth;
    const qreal y = static_cast<qreal>(line - 1) * m_lineHeight + metrics.ascent();
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.translate(x, y);
    painter.scale(m_fontWidthScale, 1.0);
    painter.drawText(QPointF(0, 0), text.left(count));
    painter.restore();
    text.clear();
}
