/*
 * Stands at the owner's end of a socket: the socket's callbacks fill public fields, and a test
 * reads these directly or through the small query methods. A test gets control back either by
 * waiting in waitForReplies while messages are pumped, or through afterReply, which runs inside
 * the delivery of a reply. Answers the socket asks for, such as the state or the settings, must be
 * set before the step that needs them.
 */
#pragma once
// A session stand-in for CFtpSocket tests: records every reply, log line, trace block and
// listing, and answers the profile questions from fields the test sets; the certificate question
// goes to the windows the test gives.

#include "orvaneftp/engine/protocol/CFtpSocket.h"
#include "orvaneftp/engine/protocol/CFtpSocketOwner.h"
#include "orvaneftp/engine/app/FtpUserInterface.h"
#include "platform/MessagePump.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class FtpSocketOwnerRecorder : public CFtpSocketOwner
{
public:
    struct Reply
    {
        int code = 0;
        int closeFlag = 0;
        int error = 0;
    };

    void OnReply(int code, int closeFlag, int error) override
    {
        replies.push_back({code, closeFlag, error});
        // Runs after the reply is stored, so the callback already finds it in replies and
        // lastCode().
        if (afterReply)
            afterReply(code);
    }
    void OnListingData(const char* buffer, int count) override
    {
        // Replaces the previous listing rather than adding to it, and copies the bytes, so the
        // caller may reuse its buffer.
        listing = QByteArray(buffer, count);
        listingDone = true;
    }
    void LogLine(FtpLogKind kind, const QString& text) override
    {
        // The text is filled in last, so a percent sign inside it is not taken for a placeholder.
        log << QStringLiteral("%1 %2").arg(kind).arg(text);
    }
    int SessionState() const override { return state; }
    void AddReceivedBytes(std::uint64_t count) override { receivedBytes += count; }
    void ClearReceivedBytes() override { receivedBytes = 0; }
    void SetAnnouncedSize(std::uint64_t size) override { announcedSize = size; }
    SSL_CTX* SessionTlsContext() const override { return tlsContext; }
    int ShowServerCertificate(SSL* tls) override
    {
        ++certificateChecks;
        // Without windows the answer is a refusal; the check has been counted by then either way.
        return CFtpSocket::AskAboutServerCertificate(tls, [this](SSL* asked, long verifyResult) {
            return windows != nullptr && windows->ConfirmCertificate(asked, verifyResult);
        });
    }
    void TraceSocketData(char direction, int, const char* data, int length) override
    {
        // Blocks are joined without a separator; the direction character in front marks where each
        // one begins.
        trace += direction;
        trace += QByteArray(data, length);
    }
    bool HasMainWindow() const override { return true; }
    ConnectSettings GetConnectSettings() const override { return settings; }
    bool GetSystemFtpProxy(QString&, std::uint16_t&) override { return false; }

    // Waits (pumping messages) until `count` replies have come in all.
    bool waitForReplies(std::size_t count, std::uint32_t timeoutMs = 10000)
    {
        return platform::pumpUntil([&] { return replies.size() >= count; }, timeoutMs);
    }
    int lastCode() const { return replies.empty() ? 0 : replies.back().code; }
    std::vector<int> codes() const
    {
        std::vector<int> result;
        for (const Reply& reply : replies)
            result.push_back(reply.code);
        return result;
    }
    bool logHas(const QString& text) const
    {
        for (const QString& line : log)
            if (line.contains(text))
                return true;
        return false;
    }

    std::vector<Reply> replies;
    std::function<void(int)> afterReply;
    QStringList log;
    QByteArray trace;
    QByteArray listing;
    bool listingDone = false;
    int state = 0;
    std::uint64_t receivedBytes = 0;
    std::uint64_t announcedSize = 0;
    SSL_CTX* tlsContext = nullptr;
    int certificateChecks = 0;
    FtpUserInterface* windows = nullptr;
    ConnectSettings settings;
};
