// The 3287 printer family: SCS data and LU3 buffer prints go to the session's print jobs, and the
// host hears whether each block was stored.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "common/TextEncoding.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/telnet/TelnetCodes.h"
#include "termora/engine/tn3270/Lu3PrintText.h"
#include "termora/engine/tn3270/Tn3270Codes.h"

#include <algorithm>

using namespace tn3270;

namespace {

// The printer's answers: 0x0200 positive; 0x0410 intervention required (the block could not be
// stored); 0x0401 operation check (the record was malformed).
constexpr std::uint16_t kPrinterPositive = 0x0200;
constexpr std::uint16_t kPrinterInterventionRequired = 0x0410;
constexpr std::uint16_t kPrinterOperationCheck = 0x0401;
// Pages of an LU3 print with fixed line lengths end only at form feeds.
constexpr int kUnpagedLines = 32767;

} // namespace

void Tn3270Family::PrintScs(const std::uint8_t* bytes, int length)
{
    const QByteArray data(reinterpret_cast<const char*>(bytes), length);
    AnswerPrint(m_session.PrintJobs().ReceivePrintData(data, PrintDataKind::Scs));
}

void Tn3270Family::AnswerPrint(bool stored, bool malformed)
{
    SendPrinterResponse(malformed ? kPrinterOperationCheck
                        : stored  ? kPrinterPositive
                                  : kPrinterInterventionRequired);
}

bool Tn3270Family::PrintBuffer(std::uint8_t wcc)
{
    if (!(wcc & WccStartPrint))
        return true;
    PrintJobSink& jobs = m_session.PrintJobs();
    jobs.StartJob();
    const std::span<const ScreenCell> cells = Cells().first(std::size_t(std::max(ScreenSize(), 0)));
    const auto fromHost = [this](std::uint8_t code) { return m_session.FromHost(code); };
    QString text;
    static constexpr int kLineLengths[4] = {0, 40, 64, 80};
    const int format = (wcc & WccPrintFormatMask) >> 4;
    if (format != 0) {
        jobs.SetJobPage(kUnpagedLines, kLineLengths[format]);
        text = Lu3PrintText::Lines(cells, kLineLengths[format], jobs.KeepBlankLines(), fromHost);
    } else {
        // The profile's page, also where an earlier print of this job set fixed line lengths.
        jobs.UseProfilePage();
        text = Lu3PrintText::Stream(cells, jobs.JobColumns(), fromHost);
    }
    return jobs.ReceivePrintData(WideToMultiByte(text, unsigned(m_session.AnsiCodePage())),
                                 PrintDataKind::Text);
}

void Tn3270Family::SendPrinterResponse(std::uint16_t code)
{
    if (m_state.answered)
        return;
    const bool positive = code == kPrinterPositive;
    if (!Tn3270EOn()) {
        const std::uint8_t record[5] = {0x01, 0x6C, 0xD9, std::uint8_t(code >> 8),
                                        std::uint8_t(code & 0xFF)};
        m_session.AppendOutputEscaped(record, 5);
    } else {
        // A RESPONSE goes only where RESPONSES was agreed and the record asked for one (a
        // negative one also for ERROR-RESPONSE).
        const std::uint8_t asked = m_state.lastHeader[2];
        if (!ResponsesAgreed() || asked == RfNoResponse
            || (positive && asked != RfAlwaysResponse))
            return;
        SendHeader3270E(DtResponse, positive ? RfPositive : RfNegative);
        const std::uint8_t byte = code == kPrinterOperationCheck      ? SenseOperationCheck
                                  : code == 0x0408                    ? 3
                                  : code == kPrinterInterventionRequired ? SenseInterventionRequired
                                                                      : SenseCommandReject;
        m_session.AppendOutputEscaped(&byte, 1);
    }
    m_state.answered = true;
    EndOutputRecord();
    m_session.FlushOutput();
}
