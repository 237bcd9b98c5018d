#pragma once
// CDdexecApp: the DDE command runner. One run performs one DDE client transaction (execute, poke
// or request) with the service "Termora" on one topic, delivers a request's answer to the
// clipboard, a user environment variable or standard output, and ends with the DDE result.
//
// Command line: the topic, then the command text made of the other arguments joined with one
// blank (an argument that holds a blank is put in double quotes). Its first word chooses the
// transaction: "poke" item data, "execute" command, "request" [/E name | /C] item; any other
// text is executed whole. Text goes as CF_TEXT in Windows-1252. Every failure is the result and
// one line on standard error that says what went wrong; no arguments, or "--help" alone, print
// the usage there instead of running a transaction. An answer written to standard output ends
// with a line end. A failed delivery leaves the result as it is, except that an answer that
// cannot reach the clipboard makes a successful result kDeliveryFailed. On a desktop the program
// (main.cpp) serves the clipboard from a child process until another program has taken it.
//
// A process exit status holds 8 bits: main() ends with the low byte of the result. The library's
// error codes (0x4001 to 0x4011 for these transactions) keep their low bytes distinct and never 0.

#include "ddexec/DdexecCommand.h"
#include "platform/DdeCodes.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>

class CDdexecApp
{
public:
    static constexpr int kTransactionTimeoutMs = 10000;
    // The result when a successful request's answer could not reach the clipboard (there is
    // none without a display): the library's system error, whose low byte is not 0.
    static constexpr std::uint32_t kDeliveryFailed = platform::dde::DMLERR_SYS_ERROR;

    explicit CDdexecApp(int timeoutMs = kTransactionTimeoutMs, std::FILE* output = stdout,
                        std::FILE* errors = stderr)
        : m_timeoutMs(timeoutMs), m_output(output), m_errors(errors)
    {
    }

    // The whole job, arguments without the program name; false (the program ends at once)
    // after it was done, true when the delivery failed.
    bool InitInstance(const QStringList& arguments);
    // The stored result: 0 or the DDE error code.
    std::uint32_t ExitInstance() const { return m_result; }
    // The exit status the process ends with.
    static int ExitStatus(std::uint32_t result) { return int(result & 0xFF); }

    // The topic and the transaction of the arguments (without the program name).
    static DdexecCommand ParseCommandLine(const QStringList& arguments);
    // Arguments joined with one blank, those that hold a blank in double quotes.
    static QString JoinArguments(const QStringList& arguments);
    // No arguments, or "--help" (or "-h") alone: the usage is all the run does.
    static bool AsksForUsage(const QStringList& arguments);
    static QString UsageText();
    // Whether the command asks for the clipboard (which needs the GUI application).
    static bool NeedsClipboard(const DdexecCommand& command)
    {
        return command.verb == DdexecCommand::Verb::Request
            && command.delivery == DdexecCommand::Delivery::Clipboard;
    }

    // The three transactions, each a whole conversation; 0 or the library's error code.
    std::uint32_t DdeExecuteCommand(const QString& topic, const QString& command);
    std::uint32_t DdeRequestItem(const QString& topic, const QString& item, QString& answer);
    std::uint32_t DdePokeItem(const QString& topic, const QString& item, const QString& data);

    // What went wrong, for standard error: the failed transaction (result not 0) of the command.
    QString DescribeFailure(const DdexecCommand& command, std::uint32_t result);

private:
    bool Deliver(const DdexecCommand& command, const QString& answer);
    void Tell(const QString& message);

    int m_timeoutMs;
    std::FILE* m_output;
    std::FILE* m_errors;
    std::uint32_t m_result = 0;
};
