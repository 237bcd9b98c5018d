#pragma once
// TransferProgressSource: what the progress window of a file transfer reads of the transfer and
// asks of it. The session's transfer implements it and owns the window; the window tells it when
// it goes away, so that neither keeps a pointer to the other past its life.

#include <QString>
#include <cstdint>

class TransferProgressSource
{
public:
    virtual ~TransferProgressSource() = default;

    virtual bool Running() const = 0;
    virtual bool Downloading() const = 0;
    virtual QString PcFileName() const = 0;
    // Bytes sent or received so far; the PC file's size (uploads).
    virtual std::int64_t BytesTransferred() const = 0;
    virtual std::int64_t PcFileSize() const = 0;
    // The transfer asked to keep the window open when it completes.
    virtual bool KeepProgressOpen() const = 0;
    // The session's number and name, for the question before a cancel.
    virtual int SessionNumber() const = 0;
    virtual QString SessionName() const = 0;

    // Cancel as the progress window's Cancel (no question asked here).
    virtual void Cancel() = 0;
    // Reset and then Clear to the host.
    virtual void SendClearKey() = 0;
    // The window is going away.
    virtual void ProgressWindowClosed() = 0;

protected:
    TransferProgressSource() = default;
};
