#pragma once
// TransferCommand: the IND$FILE command line a transfer types on the host screen, by host system
// and options: "program GET host-file options" for a download, "program PUT host-file options"
// for an upload. VM/CMS and CICS take the options in parentheses, MVS/TSO without them.

#include "termora/engine/filetransfer/TransferRequest.h"

class TransferCommand
{
public:
    // The command of the request (its direction from the Download bit); `program` is the host
    // command name to use.
    static QString Build(const TransferRequest& request, const QString& program);
};
