#pragma once
// PrinterSessionPort: what a printer session needs of its session, as the session fills it in:
// the profile, names and code pages, the main frame's printer thread, the session log, the trace
// and the repaint of the job log.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class CTermoraSessionProfile;
struct PrinterThreadJob;

struct PrinterSessionPort
{
    std::function<const CTermoraSessionProfile&()> profile;
    // The session's name (the jobs' title).
    std::function<QString()> sessionName;
    // A file name with the print variables expanded ($SESSION, $DATE, environment references).
    std::function<QString(const QString& name)> expandFileName;
    // The host code page file (SCS jobs translate with it) and whether it is double-byte.
    std::function<QString()> hostCodePageFile;
    std::function<bool()> doubleByteHostCodePage;
    std::function<unsigned()> ansiCodePage;
    // Hands a job to the application's printer thread; false when it was dropped.
    std::function<bool(std::unique_ptr<PrinterThreadJob> job)> submitJob;
    // A job-log line for the session log (when logging is on) and for the trace.
    std::function<void(const QString& line)> logText;
    std::function<void(const QString& line)> trace;
    // The job log changed: the session repaints it.
    std::function<void()> logChanged;
    std::function<void(const QString& text)> showStatus;
    // A failed job of a session without a job log, told to the user (once, with its cause).
    std::function<void(const QString& text)> tellUser;
    // The screen's size: the job log's rows and their width.
    std::function<int()> rows;
    std::function<int()> columns;
    // The jobs' owner value (the session).
    std::uintptr_t owner = 0;
};
