#pragma once
// A scripted TN3270E host on 127.0.0.1 that plays IND$FILE: after TN3270E is agreed it binds the
// LU and writes a screen with one input field, then waits for the IND$FILE command the client
// types and enters. GET sends the host file, PUT takes the client's file, in DFT mode (structured
// fields 0xD0: Open, Insert, Get, Close, and the message the transfer ends with) or in CUT mode
// (screen frames "C" control, "A" data, "B" send the next block, "<" send it again), as the
// terminal's record layouts say. The host keeps a file's bytes as they travel (no code page).
//
// It can also end a transfer itself with an error message after some blocks, send a damaged
// record first, drop the connection in the middle of a download, and ask once for a CUT block
// again. A client record with the cancel AID (0xF2)
// makes it end the transfer with its cancel message.

#include "tests/peers/TelnetRecordHost.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <vector>

class IndFileHost : public TelnetRecordHost
{
public:
    struct Script
    {
        // CUT mode (screen frames), else DFT.
        bool cut = false;
        // The host file a GET sends.
        QByteArray download;
        // Data bytes per DFT Insert, PC bytes per CUT data frame.
        int blockBytes = 2000;
        // The buffer size the DFT Open names (0: none).
        int bufferSize = 0;
        // After this many blocks the host ends the transfer with its error message (-1: never).
        int cancelAfterBlocks = -1;
        // DFT download: after this many blocks the host drops the connection (-1: never).
        int dropAfterBlocks = -1;
        // With cancelAfterBlocks: a damaged record goes before the message.
        QByteArray damagedRecord;
        // The host refuses the command: its error message at once, no data channel.
        bool refuse = false;
        // CUT upload: the first block is asked for once more.
        bool resendOnce = false;
        QByteArray completeMessage = "TRANS03 File transfer complete";
        QByteArray errorMessage = "TRANS99 Host ended the transfer";
        QByteArray cancelMessage = "TRANS13 File transfer canceled";
        // Transfers one after the other (each command typed on the screen the last one left).
        int transfers = 1;
    };

    explicit IndFileHost(Script script);
    ~IndFileHost() override;

    // The screen with the input field is up: the client may type the (first) command.
    bool ready() const { return m_ready; }
    // The transfers the host has played to their end so far.
    int transfersDone() const { return m_transfersDone; }
    // Once finished: the command as the host read it, the file a PUT brought (as it travelled),
    // whether the client sent the cancel AID, the CUT blocks the client sent (checksum and count
    // checked) and the data records of a DFT upload (their data lengths).
    const QString& command() const { return m_command; }
    const QByteArray& uploaded() const { return m_uploaded; }
    bool cancelSeen() const { return m_cancelSeen; }
    const std::vector<int>& blockLengths() const { return m_blockLengths; }
    // A Structured Field record (WSF) with the fields, for damaged records of a test.
    static QByteArray StructuredFields(const QByteArray& fields);

private:
    const char* Run() override;
    // One transfer from the command on.
    const char* RunTransfer();
    // The next 3270-DATA record of the client, its TN3270E header taken off.
    bool NextClientRecord(QByteArray& record);
    bool SendRecord(const QByteArray& data);
    // A record whose data went through Framed already, behind the next header.
    bool SendFramedRecord(const QByteArray& framed);
    // DFT
    const char* DftDownload();
    const char* DftUpload();
    // Waits for the terminal's record that starts with `expected` after the AID 0x88.
    const char* ExpectDft(const QByteArray& expected, QByteArray* record = nullptr);
    // Open FT:MSG, the message, Close; then the screen back.
    const char* DftMessage(const QByteArray& message);
    // CUT
    const char* CutDownload();
    const char* CutUpload();
    // A screen frame: Erase/Write with the cells from 0 on (null cells stay null).
    bool SendFrame(const QByteArray& cells);
    const char* CutMessage(const QByteArray& message);
    // Waits for the client's Enter (true) or cancel AID (false, noted).
    const char* ExpectAid(bool& enter, QByteArray* record = nullptr);

    Script m_script;
    std::atomic<bool> m_ready {false};
    std::atomic<int> m_transfersDone {0};
    std::uint16_t m_sequence = 0;
    // Written by the host's thread until finished().
    QString m_command;
    QByteArray m_uploaded;
    bool m_cancelSeen = false;
    std::vector<int> m_blockLengths;
    // The DFT download's Insert records (Write Structured Field), framed.
    std::vector<QByteArray> m_framedInserts;
    Unit m_optionAnswer {Unit::Command};
    std::vector<Unit> m_negotiation;
};
