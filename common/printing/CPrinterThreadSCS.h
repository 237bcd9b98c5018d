#pragma once
// The printer thread of the programs that print host data: besides text and raw jobs it takes SCS
// (SNA character string) data, the printer data stream of 3270 and 5250 printer sessions and of
// host print jobs sent over LPD. Before such a job prints, its data is translated into 8-bit text
// with control characters (ScsInterpreter) through the host code page the job names.
//
// The code page is loaded on the worker for each SCS job. A code page file that cannot be loaded
// fails the job with status 9 (its data cannot be translated), and so does data whose text would
// be far longer than itself (ScsInterpreter::OutputLimit); nothing is shown to the user from the
// worker, the job's window reports the status.

#include "common/CTermoraCodePage.h"
#include "common/printing/CPrinterThread.h"
#include "common/printing/ScsPageDefaults.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <optional>

class CPrinterThreadSCS : public CPrinterThread
{
public:
    CPrinterThreadSCS();
    ~CPrinterThreadSCS() override;

    // With flag ScsData loads the job's code page file (empty: the built-in one), then prints the
    // job as the base does.
    int ProcessJob(PrinterThreadJob& job) override;
    // SCS data through InterpretScs; anything else through the base (hex escapes).
    bool TransformData(QByteArray& data, const PrinterThreadJob& job) override;
    // SCS data through an ScsInterpreter in blocks, from the page format of the job being printed;
    // false when the job's code page could not be loaded.
    bool MakeBlockTranslator(const PrinterThreadJob& job,
                             std::unique_ptr<DataBlockTranslator>& translator) override;
    // Replaces the SCS data with its text, starting from the page format of the job being
    // printed (the thread's columns, lines per page and first column). False when the job's
    // code page could not be loaded or the text would be too long.
    virtual bool InterpretScs(QByteArray& data, const PrinterThreadJob& job);

    // The translation itself, without a thread: SCS data to text. flags: PrinterJobFlags (the
    // transparent-data bits are used). Nothing when the text would be too long.
    static std::optional<QByteArray> InterpretScsData(const QByteArray& data, const ScsPageDefaults& defaults,
                                       std::uint32_t flags, const CTermoraCodePage& codePage);

private:
    // The page format SCS data starts from: the thread's, set up for the job being printed.
    ScsPageDefaults ScsPageDefaultsOfJob() const;

    // Used only on the worker, which loads it at the start of each SCS job.
    CTermoraCodePage m_codePage;
    bool m_codePageLoaded = true;
};
