#pragma once
// The services of an FTP session in the peer tests, whose TLS context trusts the test server's
// own certificate.

#include "orvaneftp/engine/protocol/CFtpTlsContexts.h"
#include "orvaneftp/engine/tests/FtpSessionHarness.h"

#include <QFile>
#include <QString>

#include <openssl/ssl.h>

#include <cstdint>

class FtpPeerServices : public FtpHarnessServices
{
public:
    FtpPeerServices() = default;
    FtpPeerServices(const FtpPeerServices&) = delete;
    FtpPeerServices& operator=(const FtpPeerServices&) = delete;
    ~FtpPeerServices() override
    {
        if (trusting != nullptr)
            SSL_CTX_free(trusting);
    }

    SSL_CTX* TlsContext(uint32_t) override { return trusting; }

    // Makes the context that trusts the certificate file and gives these services to the
    // harness's session; false when no context could be made.
    bool TrustFor(FtpSessionHarness& harness, const QString& certificateFile)
    {
        trusting = CFtpTlsContexts::Create(CFtpTlsContexts::Any);
        if (trusting == nullptr)
            return false;
        SSL_CTX_load_verify_locations(trusting, QFile::encodeName(certificateFile).constData(),
                                      nullptr);
        window = harness.window.handle();
        harness.session.SetServices(this);
        return true;
    }

    SSL_CTX* trusting = nullptr;
};
