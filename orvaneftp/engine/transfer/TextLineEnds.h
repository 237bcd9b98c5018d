#pragma once

#include <QByteArray>

// The line ends of a text transfer: FTP's ASCII type carries CR LF on the wire, and files here
// end their lines with LF alone. Blocks are converted one after the other as they come; a CR at
// the end of one block waits for the next, which tells whether an LF follows it.
class TextLineEnds
{
public:
    // Wire to file: each CR LF becomes LF; any other CR stays.
    QByteArray ToLocal(const char* data, qsizetype size);
    // What is held back when the transfer ends (a CR that ended the last block).
    QByteArray FinishLocal();
    // File to wire: each LF that no CR precedes becomes CR LF; a CR LF stays as it is.
    QByteArray ToNetwork(const char* data, qsizetype size);
    // A new transfer begins.
    void Reset();

private:
    bool m_heldCr = false;   // ToLocal: the last block ended with a CR
    bool m_afterCr = false;  // ToNetwork: the last byte sent was a CR
};
