// The printer data path: a 3287 printer session in record mode (plain TN3270 or TN3270E with
// RESPONSES, by the first byte's mode bit) takes a run of records (SCS-DATA, LU3 writes,
// PRINT-EOJ, UNBIND, ...), each ended by IAC EOR, through the Telnet parser in pieces; its jobs
// end in print files for the printer thread. The SCS format scan and the LU3 print text also read
// the records directly (the text over cells made of the record's bytes).
//
// Whatever the records hold: every format the scan keeps is a whole command of the block, the
// print files of the handed-on jobs exist, the session's screen stays 24 x 80 and its cursor on
// it, and the job log never holds more rows than the screen. With TN3270E each record that asks
// for a response gets exactly one, and no record more than one.
#include "fuzz/FuzzSessionBed.h"
#include "fuzz/RecordSessions.h"

#include "common/printing/PrinterThreadJob.h"
#include "termora/engine/printer/PrinterSession.h"
#include "termora/engine/printer/ScsFormatScan.h"
#include "termora/engine/tn3270/Lu3PrintText.h"
#include "testsupport/SessionTestSupport.h"
#include "termora/model/TerminalFamilies.h"

#include <QFile>

#include <vector>

namespace {

QByteArray negotiation(bool tn3270e)
{
    if (!tn3270e)
        return QByteArray::fromHex("fffb00fffd00fffb19fffd19");
    return QByteArray::fromHex("fffd28" "fffa280802fff0" "fffa280204")
        + QByteArrayLiteral("IBM-3287-1") + QByteArray::fromHex("fff0" "fffa2803070002fff0");
}

void checkScan(const QByteArray& block)
{
    const ScsFormatScan found = ScsFormatScan::Scan(block);
    for (const QByteArray* command : {&found.horizontal, &found.vertical}) {
        if (command->isEmpty())
            continue;
        FUZZ_CHECK(command->size() >= 3 && command->at(0) == '\x2b');
        FUZZ_CHECK(block.contains(*command));
    }
}

void checkLu3Text(const QByteArray& record)
{
    std::vector<ScreenCell> cells(std::size_t(record.size() / 2));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i].character = std::uint8_t(record[qsizetype(2 * i)]);
        cells[i].attribute = std::uint8_t(record[qsizetype(2 * i + 1)]) & 0x4C;
    }
    const auto fromHost = [](std::uint8_t code) { return char16_t(code); };
    for (const int length : {40, 64, 80}) {
        const QString lines = Lu3PrintText::Lines(cells, length, true, fromHost);
        // Each line at most `length` characters (a form feed before it), each ended by CR LF.
        for (const QString& line : lines.split(QStringLiteral("\r\n")))
            FUZZ_CHECK(QString(line).remove(u'\f').size() <= length);
    }
    const QString stream = Lu3PrintText::Stream(cells, 132, fromHost);
    FUZZ_CHECK(stream.isEmpty() || stream.endsWith(u'\n') || stream.endsWith(u'\r'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    static constexpr fuzz::Model kModels[] = {{kFamily3287, 24, 80}};
    const fuzz::RecordRun run = fuzz::readRecordRun(input, kModels);
    fuzz::useModel(run.model);
    for (const QByteArray& record : run.records) {
        checkScan(record);
        checkLu3Text(record);
    }

    sessiontest::SessionBed& bed = fuzz::sessionBed();
    auto session = bed.MakeSession();
    session->PretendConnected();
    session->InstallPersonality(session->CurrentFamily());
    session->Receive(negotiation(run.mode));
    FUZZ_CHECK(session->CurrentFamily() == kFamily3287);
    fuzz::feedThroughTelnet(*session, run.records, run.piece);
    // The receive time-out ends a job the records left open.
    for (int tick = 0; tick < 11; ++tick)
        session->Printer().Tick();
    FUZZ_CHECK(session->Printer().State() == PrinterSession::JobState::NoJob);
    FUZZ_CHECK(session->Printer().Log().Rows().size() <= session->Rows());
    FUZZ_CHECK(session->CursorAddress() >= 0 && session->CursorAddress() < session->Rows() * session->Columns());
    if (run.mode) {
        // The same records straight in a second session's HostData slot: each record that asks
        // for a response gets exactly one.
        auto direct = bed.MakeSession();
        direct->PretendConnected();
        direct->InstallPersonality(direct->CurrentFamily());
        direct->Receive(negotiation(true));
        direct->TakeSent();
        const std::vector<QByteArray> answers = fuzz::feedDirectEach(*direct, run.records);
        for (std::size_t i = 0; i < run.records.size(); ++i)
            fuzz::checkOneResponse(run.records[i], answers[i]);
    }
    for (const auto& job : bed.frame.printJobs) {
        for (const QString& file : job->inputFiles) {
            FUZZ_CHECK(QFile::exists(file));
            QFile::remove(file);
        }
    }
    bed.frame.printJobs.clear();
    return 0;
}
