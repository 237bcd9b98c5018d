#pragma once
// A relay on 127.0.0.1 between an FTP client and a server that cuts the data connection alone,
// as a firewall or a NAT that drops the data flow does: control connections are passed on as
// they are, except that the server's passive replies (227) name a port of the relay, which
// passes each data connection on to the server's; once armed, the next data connection that has
// carried the given number of bytes is reset at both ends, and the control connection goes on.
// A data connection can also be held after a number of bytes, then let go on, or cut there.

#include "tests/peers/LoopbackAcceptor.h"
#include "tests/peers/RelayThreads.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>

class FtpDataCutRelay
{
public:
    explicit FtpDataCutRelay(unsigned serverPort);
    ~FtpDataCutRelay();
    FtpDataCutRelay(const FtpDataCutRelay&) = delete;
    FtpDataCutRelay& operator=(const FtpDataCutRelay&) = delete;

    // 0 when the relay could not listen.
    unsigned port() const { return m_acceptor.port(); }
    // The next data connection is reset once it carried this many bytes (either way): the
    // client's end at once, the server's `serverDelayMs` later (a dropped flow is seen by one
    // side first; the server's word on the transfer comes after the client met the cut).
    void CutNextDataAfter(uint64_t bytes, int serverDelayMs = 500);
    // The next data connection stops passing bytes on once it carried this many (either way),
    // until ResumeData(), CutPausedData() or until the client closes it (a stop): a transfer
    // caught under way.
    void PauseNextDataAfter(uint64_t bytes)
    {
        m_armedAt = m_dataConnections.load();
        m_pauseAfter = bytes;
    }
    bool DataPaused() const { return m_dataPaused; }
    // What the last paused data connection carried before it paused.
    uint64_t bytesAtPause() const { return m_bytesAtPause; }
    void ResumeData() { EndPause(PauseEnd::kResume); }
    // The paused data connection is reset as a cut resets it (the client's end at once, the
    // server's `serverDelayMs` later): a cut that comes after a known number of bytes.
    void CutPausedData(int serverDelayMs = 500)
    {
        m_serverDelayMs = serverDelayMs;
        EndPause(PauseEnd::kCut);
    }
    // The server's next 226 after a STOR or APPE is held back (the client waits for the end of
    // its upload) until released.
    void HoldNextUploadEnd() { m_holdUploadEnd = true; }
    bool Holding() const { return m_holding; }
    void ReleaseHeld();
    // Data connections cut so far.
    int cuts() const { return m_cuts; }
    // Bytes the cut connections carried to the server before the cut.
    uint64_t bytesBeforeCut() const { return m_bytesBeforeCut; }

private:
    void RelayControl(int client);
    // The 227 reply rewritten to a port of the relay that leads to the server's data port.
    QByteArray OfferDataPort(const QByteArray& reply);
    void RelayData(int listener, uint32_t address, unsigned serverPort);
    enum class PauseEnd { kResume, kCut, kClosed };
    void EndPause(PauseEnd how);
    // Waits while the data connection is paused: how the pause ended (kClosed: the client closed
    // the connection meanwhile, or the relay stops).
    PauseEnd WaitWhilePaused(int client);
    // Resets the client's end at once and the server's a while later.
    void Cut(int client, int server, uint64_t carried);

    unsigned m_serverPort;
    std::atomic<uint64_t> m_cutAfter{0};
    std::atomic<int> m_serverDelayMs{0};
    std::atomic<bool> m_holdUploadEnd{false};
    std::atomic<bool> m_holding{false};
    int m_releaseFd = -1;
    std::atomic<uint64_t> m_pauseAfter{0};
    // Data connections accepted so far, and their number when the relay was last armed: a cut
    // or a pause is for a connection that came after its arming, not one still ending.
    std::atomic<uint64_t> m_dataConnections{0};
    std::atomic<uint64_t> m_armedAt{0};
    std::atomic<bool> m_dataPaused{false};
    std::atomic<uint64_t> m_bytesAtPause{0};
    std::atomic<PauseEnd> m_pauseEnd{PauseEnd::kResume};
    // Readable when the test ended the pause (ResumeData, CutPausedData).
    int m_pauseEndFd = -1;
    std::atomic<int> m_cuts{0};
    std::atomic<uint64_t> m_bytesBeforeCut{0};
    RelayThreads m_threads;
    // Last: it stops before the rest goes.
    LoopbackAcceptor m_acceptor;
};
