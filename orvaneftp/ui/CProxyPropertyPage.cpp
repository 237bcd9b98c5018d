/*
 * Edits a session's connection settings. Load puts the profile's values into the controls, and
 * Store reads the controls and hands the values to the session. The labels and Store pass the
 * time-out and keep-alive positions through the same rounding, so the user sees what will be
 * saved. Load also remembers the TLS mode, because the combo box cannot show every mode.
 */
#include "orvaneftp/ui/CProxyPropertyPage.h"

#include "common/ResourceText.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>

#include <algorithm>

using Session = CFtpPersistentSession;

CProxyPropertyPage::CProxyPropertyPage(COrvaneftpApp& app, CFtpPersistentSession* session,
                                       QWidget* parent)
    : CSessionPropertyPage(app, session, parent)
{
    setObjectName(QStringLiteral("CProxyPropertyPage"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    auto slider = [this, grid, &row](const char* text, int id, int low, int high, int step,
                                     QLabel*& label) {
        auto* control = new QSlider(Qt::Horizontal, this);
        control->setObjectName(QString::number(id));
        control->setRange(low, high);
        control->setSingleStep(step);
        control->setPageStep(std::max(low, 1));
        label = new QLabel(this);
        // The value label takes the number after its slider's, 1038 for 1037, which is why the
        // slider ids below go up by two.
        label->setObjectName(QString::number(id + 1));
        label->setMinimumWidth(50);
        grid->addWidget(new QLabel(QString::fromLatin1(text), this), row, 0);
        grid->addWidget(control, row, 1);
        grid->addWidget(label, row, 2);
        ++row;
        // Connected after setRange, which can itself change the value (0 becomes 10 for a
        // time-out); UpdateLabels would then run while the later sliders and labels are still
        // null.
        connect(control, &QSlider::valueChanged, this, [this] { UpdateLabels(); });
        return control;
    };
    m_connectTimeout = slider("Connect timeout:", 1037, 10, 1800, 10, m_connectLabel);
    m_retries = slider("Connect retries:", 1039, 0, 10, 1, m_retriesLabel);
    m_dataTimeout = slider("Data transfer timeout:", 1041, 10, 1800, 10, m_dataLabel);
    m_keepAlive = slider("Keep alive interval:", 1043, 0, 1800, 10, m_keepAliveLabel);
    m_passive = new QCheckBox(QStringLiteral("Use Passive Mode"), this);
    m_passive->setObjectName(QStringLiteral("1068"));
    grid->addWidget(m_passive, row++, 0, 1, 3);
    m_tls = new QComboBox(this);
    m_tls->setObjectName(QStringLiteral("1071"));
    m_tls->addItems({LoadResourceString(ftpuitext::NoSsl), QStringLiteral("TLSv1"), QStringLiteral("TLSv1.1"),
                     QStringLiteral("TLSv1.2"), QStringLiteral("TLSv1.3")});
    grid->addWidget(new QLabel(QStringLiteral("Security:"), this), row, 0);
    grid->addWidget(m_tls, row++, 1, 1, 2);
    m_certificate = new QCheckBox(QStringLiteral("Display Server Certificate when connected"), this);
    m_certificate->setObjectName(QStringLiteral("1069"));
    grid->addWidget(m_certificate, row++, 0, 1, 3);
    grid->setRowStretch(row, 1);
    WatchEdits();
}

int CProxyPropertyPage::RoundedTimeout(int position)
{
    // Adding 5 before the integer division rounds to the nearest ten: 14 gives 19 / 10 * 10 = 10,
    // and 15 gives 20.
    return std::max(10, (position + 5) / 10 * 10);
}

int CProxyPropertyPage::RoundedKeepAlive(int position)
{
    // Unlike a time-out this may reach 0, so positions 1 to 4 count as none and 5 becomes 10.
    return std::max(0, (position + 5) / 10 * 10);
}

// Modes 1 to 3 share entry 1, and 4, 5 and 6 give entries 2, 3 and 4. TlsModeOfEntry turns entry 1
// into mode 3, so a loaded mode 1 or 2 is stored as 3.
int CProxyPropertyPage::TlsEntryOfMode(uint32_t mode)
{
    if (mode == 0)
        return 0;
    if (mode <= 3)
        return 1;
    if (mode <= 6)
        return int(mode) - 2;
    return -1;
}

uint32_t CProxyPropertyPage::TlsModeOfEntry(int entry)
{
    // Entry -1, no selection, also gives 0 here, so Store has to deal with an unlisted mode before
    // it asks.
    return entry <= 0 ? 0 : uint32_t(entry) + 2;
}

void CProxyPropertyPage::UpdateLabels()
{
    m_connectLabel->setText(QStringLiteral("%1s").arg(RoundedTimeout(m_connectTimeout->value())));
    m_retriesLabel->setText(QString::number(m_retries->value()));
    m_dataLabel->setText(QStringLiteral("%1s").arg(RoundedTimeout(m_dataTimeout->value())));
    m_keepAliveLabel->setText(QStringLiteral("%1s").arg(RoundedKeepAlive(m_keepAlive->value())));
}

void CProxyPropertyPage::Load()
{
    const Session& session = *m_session;
    // setValue clamps to the slider's range: a stored time-out of 5 shows as 10, and Store then
    // writes 10.
    m_connectTimeout->setValue(int(session.Profile().connectTimeout));
    m_retries->setValue(session.Profile().retries);
    m_dataTimeout->setValue(int(session.Profile().dataTimeout));
    m_keepAlive->setValue(int(session.Profile().keepAliveInterval));
    m_passive->setChecked(session.Profile().optionFlags & Session::kOptionPassive);
    m_certificate->setChecked(session.Profile().optionFlags & Session::kOptionShowCertificate);
    m_loadedTlsMode = session.Profile().tlsMode;
    m_loadedTlsEntry = TlsEntryOfMode(session.Profile().tlsMode);
    m_tls->setCurrentIndex(m_loadedTlsEntry);
    // Needed although the sliders are connected: valueChanged is not raised when a loaded value
    // equals the slider's present position.
    UpdateLabels();
}

void CProxyPropertyPage::Store()
{
    Session& session = *m_session;
    const uint32_t connectTimeout = uint32_t(RoundedTimeout(m_connectTimeout->value()));
    const int32_t retries = m_retries->value();
    const uint32_t dataTimeout = uint32_t(RoundedTimeout(m_dataTimeout->value()));
    const uint32_t keepAlive = uint32_t(RoundedKeepAlive(m_keepAlive->value()));
    // A mode the list has no entry for (implicit TLS) stays as it is unless the user chose
    // another entry: opening and saving never lowers the session's security.
    const int entry = m_tls->currentIndex();
    // Mode 7, for example, loads as entry -1: left alone it is written back as 7, while choosing
    // the first entry writes 0.
    const uint32_t tlsMode =
        entry == m_loadedTlsEntry && m_loadedTlsEntry < 0 ? m_loadedTlsMode : TlsModeOfEntry(entry);
    session.SetConnectionSettings(connectTimeout, retries, dataTimeout, keepAlive, tlsMode);
    session.SetOptionFlags(Session::kOptionPassive,
                           m_passive->isChecked() ? Session::kOptionPassive : 0);
    session.SetOptionFlags(Session::kOptionShowCertificate,
                           m_certificate->isChecked() ? Session::kOptionShowCertificate : 0);
}
