#pragma once

#include "orvaneftp/ui/CSessionPropertyPage.h"

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

// Connection: the connect and data time-outs, the connect retries, the keep-alive interval,
// passive mode, the TLS mode and whether the server's certificate is shown.
class CProxyPropertyPage : public CSessionPropertyPage
{
public:
    CProxyPropertyPage(COrvaneftpApp& app, CFtpPersistentSession* session,
                       QWidget* parent = nullptr);

    // A time-out slider's value: the nearest multiple of 10, at least 10.
    static int RoundedTimeout(int position);
    // The keep-alive slider's value: the nearest multiple of 10 (0: none).
    static int RoundedKeepAlive(int position);
    // The entry of the TLS combo that shows a mode (-1 for a mode it has no entry for), and the
    // mode an entry stands for.
    static int TlsEntryOfMode(uint32_t mode);
    static uint32_t TlsModeOfEntry(int entry);

protected:
    void Load() override;
    void Store() override;

private:
    void UpdateLabels();

    QSlider* m_connectTimeout = nullptr;
    QSlider* m_retries = nullptr;
    QSlider* m_dataTimeout = nullptr;
    QSlider* m_keepAlive = nullptr;
    QLabel* m_connectLabel = nullptr;
    QLabel* m_retriesLabel = nullptr;
    QLabel* m_dataLabel = nullptr;
    QLabel* m_keepAliveLabel = nullptr;
    QCheckBox* m_passive = nullptr;
    QCheckBox* m_certificate = nullptr;
    QComboBox* m_tls = nullptr;
    uint32_t m_loadedTlsMode = 0;
    int m_loadedTlsEntry = 0;
};
