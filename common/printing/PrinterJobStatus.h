#pragma once
// The states of a print job, as the printer thread reports them to the job's window: 1 to 3 while
// it waits and prints, then one final status (4 printed, 13 aborted, every other a failure).

namespace PrinterJobStatus {

inline constexpr int Queued = 1;
inline constexpr int Printing = 2;
// Printing a page: the job record given with the message holds the page number.
inline constexpr int PrintingPage = 3;
inline constexpr int Printed = 4;
// The printer's device settings could not be read from the job.
inline constexpr int InvalidParameters = 5;
inline constexpr int PrinterNotAvailable = 6;
inline constexpr int StartDocumentFailed = 7;
inline constexpr int InputOpenFailed = 8;
// An input file could not be read, or its data could not be translated.
inline constexpr int InputReadFailed = 9;
inline constexpr int StartPageFailed = 10;
inline constexpr int PageOutputFailed = 11;
inline constexpr int EndPageFailed = 12;
inline constexpr int Aborted = 13;
inline constexpr int EndDocumentFailed = 14;
inline constexpr int OutputOpenFailed = 15;
inline constexpr int OutputWriteFailed = 16;
// Not a state: the worker asks the job's window for the print set-up dialog (flag
// PrintSetupDialog) with the worker's copy of the job, before the job's first page. The window
// answers in that record (AnswerPrintSetup): the chosen settings, or status 13 to cancel.
inline constexpr int AskPrintSetup = 17;

// True for the statuses that end a job.
constexpr bool isFinal(int status)
{
    return status >= Printed && status <= OutputWriteFailed;
}

} // namespace PrinterJobStatus
