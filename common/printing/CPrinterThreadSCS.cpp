/*
 * Turns host print data into printable text before the base thread prints it; jobs without the
 * ScsData flag pass straight to the base. ProcessJob has to run first, because both translation
 * routes, whole buffer and block by block, depend on the code page it loads. Both also start from
 * the same page format.
 */
#include "common/printing/CPrinterThreadSCS.h"

#include "common/printing/PrinterJobFlags.h"
#include "common/printing/ScsInterpreter.h"

#include <cerrno>

CPrinterThreadSCS::CPrinterThreadSCS() = default;

CPrinterThreadSCS::~CPrinterThreadSCS()
{
    // The worker calls the overrides above; it must be gone before this part of the object is.
    StopThread();
}

int CPrinterThreadSCS::ProcessJob(PrinterThreadJob& job)
{
    // A job without the flag keeps the previous load result, which the overrides below consult
    // only for flagged jobs.
    if ((job.flags & PrinterJobFlags::ScsData) != 0)
        m_codePageLoaded = m_codePage.LoadFile(job.codePageFile, CTermoraCodePage::LoadErrors::Quiet);
    return CPrinterThread::ProcessJob(job);
}

bool CPrinterThreadSCS::TransformData(QByteArray& data, const PrinterThreadJob& job)
{
    if ((job.flags & PrinterJobFlags::ScsData) != 0)
        return InterpretScs(data, job);
    return CPrinterThread::TransformData(data, job);
}

bool CPrinterThreadSCS::MakeBlockTranslator(const PrinterThreadJob& job,
                                            std::unique_ptr<DataBlockTranslator>& translator)
{
    if ((job.flags & PrinterJobFlags::ScsData) == 0)
        return CPrinterThread::MakeBlockTranslator(job, translator);
    // Cleared first, so a failed call leaves no earlier translator behind.
    translator.reset();
    if (!m_codePageLoaded)
        return false;
    translator = std::make_unique<ScsInterpreter>(ScsPageDefaultsOfJob(), job.flags, m_codePage);
    return true;
}

// SetUpTextFormat must have run for this job. It stores the indent as a column counted from 1:
// indent 5 becomes column 6, and 5 is returned here.
ScsPageDefaults CPrinterThreadSCS::ScsPageDefaultsOfJob() const
{
    // The print path has cut the job's indent to what a line can hold (m_firstColumn).
    return ScsPageDefaults{m_columns, m_linesPerPage, m_firstColumn - 1};
}

bool CPrinterThreadSCS::InterpretScs(QByteArray& data, const PrinterThreadJob& job)
{
    if (!m_codePageLoaded)
        return false;
    std::optional<QByteArray> text =
        InterpretScsData(data, ScsPageDefaultsOfJob(), job.flags, m_codePage);
    if (!text) {
        // Only this failure sets an error number; a missing code page leaves m_lastError
        // unchanged.
        m_lastError = EFBIG;
        return false;
    }
    // Reached only on success, so a failed translation leaves the caller's bytes intact.
    data = std::move(*text);
    return true;
}

std::optional<QByteArray> CPrinterThreadSCS::InterpretScsData(const QByteArray& data,
                                                              const ScsPageDefaults& defaults,
                                                              std::uint32_t flags,
                                                              const CTermoraCodePage& codePage)
{
    // A new interpreter for each call, so no position or state carries over between calls.
    return ScsInterpreter(defaults, flags, codePage).Interpret(data);
}
