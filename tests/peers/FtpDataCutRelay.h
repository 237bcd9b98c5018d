#pragma once
// A relay on 127.0.0.1 between an FTP client and a server that cuts the data connection alone,
// as a firewall or a NAT that drops the data flow does: control connections are passed on as
// they are, except that the server's passive replies (227) name a port of the relay, which
// passes each data connection on to the server's; once armed, the next data connection that has
// carried the given number of bytes is reset at both ends, and the control connection goes on.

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

    unsigned m_serverPort;
    std::atomic<uint64_t> m_cutAfter{0};
    std::atomic<int> m_serverDelayMs{0};
    std::atomic<bool> m_holdUploadEnd{false};
    std::atomic<bool> m_holding{false};
    int m_releaseFd = -1;
    std::atomic<int> m_cuts{0};
    std::atomic<uint64_t> m_bytesBeforeCut{0};
    RelayThreads m_threads;
    // Last: it stops before the rest goes.
    LoopbackAcceptor m_acceptor;
};
