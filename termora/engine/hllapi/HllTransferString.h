#pragma once
// HllTransferString: the parameter string of WinHLLAPI Send File (90) and Receive File (91):
// the PC file (in double quotes when it holds blanks), the host file with its session prefix
// ("A:"), and after "(" the options. ASCII and CRLF set the text options; every other word goes
// into the command's extra options. The transfer takes the rest from the session's profile.

#include "termora/engine/filetransfer/TransferRequest.h"

class HllTransferString
{
public:
    static TransferRequest Parse(const QString& text, bool download);
    // The WinHLLAPI return code of a start: 0 started, 302 PC file not found, 305 other PC file
    // error, 310 anything else.
    static int ReturnCode(transfer::StartResult result);
};
