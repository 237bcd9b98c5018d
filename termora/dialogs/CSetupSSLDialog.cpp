/*
 * Edits the encryption settings of a session profile. Load fills the controls from the profile,
 * then ShowGroups shows and enables those that belong to the selected protocol. Check boxes, file
 * paths, user name, client password and cipher list go into the profile while the user edits;
 * protocol, authentication and key interval wait for OnPageStore, which checks them first. One
 * file row serves two profile fields, the TLS server certificate and the SSH private key, so
 * ShowGroups has to run after each protocol change. OnFileEdited picks the field by the same
 * protocol choice.
 */
#include "termora/dialogs/CSetupSSLDialog.h"

#include "common/ResourceText.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/CCipherListDialog.h"
#include "termora/dialogs/CipherSuiteList.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/dialogs/HelpTopics.h"
#include "termora/dialogs/SessionSettingsOwner.h"
#include "termora/dialogs/SystemCertificateExport.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/SessionProfileOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using Control = CSetupSSLDialog::Control;

// Relies on the TLS codes being ordered from TlsV1 to TlsV1_3, with 0 (no encryption) and kSsh
// outside that range. A code beyond TlsV1_3 does not count as TLS here.
bool isTls(std::uint32_t code)
{
    return code >= sslopt::TlsV1 && code <= sslopt::TlsV1_3;
}

// One check box of the page: its control id, its caption and the bit of SSLOptions it switches.
struct Box
{
    int id;
    const char* text;
    std::uint32_t bit;
};
// The order matters: the constructor places the first entry, STARTTLS, above the server group by
// its position, and the others fill the group's rows from top to bottom. The
// SystemCertificateStore entry has to stay in the table, because the constructor takes
// m_systemStore from it and ShowTls and ShowGroups read that pointer.
constexpr Box kBoxes[] = {
    {Control::StartTls, "Host will initiate connection (using STARTTLS)", sslopt::StartTls},
    {Control::ShowCertificate, "Display certificate when connected", sslopt::ShowCertificate},
    {Control::AcceptSelfSigned, "Accept self-signed certificates", sslopt::AcceptSelfSigned},
    {Control::AcceptExpired, "Accept expired certificates", sslopt::AcceptExpired},
    {Control::AcceptNotYetValid, "Accept certificates not yet valid", sslopt::AcceptNotYetValid},
    {Control::AcceptAnyInvalid, "Accept ANY invalid certificate", sslopt::AcceptAnyInvalid},
    {Control::SystemCertificateStore, "Use system certificate store",
     sslopt::SystemCertificateStore},
};

} // namespace

// The rows of the protocol box, in display order. The TLS codes are the values stored in
// SSLOptions, while kSsh exists only inside this page: Load derives it from MethodV2 in SSHOptions
// and OnPageStore turns it back.
const CSetupSSLDialog::Protocol CSetupSSLDialog::kProtocols[6] = {
    {"None", 0},          {"TLSv1", sslopt::TlsV1},     {"TLSv1.1", sslopt::TlsV1_1},
    {"TLSv1.2", sslopt::TlsV1_2}, {"TLSv1.3", sslopt::TlsV1_3}, {"SSHv2", kSsh},
};

// The codes are values under sshopt::AuthMask; OnPageStore ORs the chosen one into SSHOptions
// unchanged.
const CSetupSSLDialog::Protocol CSetupSSLDialog::kAuthentications[3] = {
    {"Keyboard-interactive", sshopt::AuthKeyboardInteractive},
    {"Password", sshopt::AuthPassword},
    {"Public key", sshopt::AuthPublicKey},
};

CSetupSSLDialog::CSetupSSLDialog(CTermoraSessionProfile& profile, SessionSettingsOwner& owner,
                                 QWidget* parent)
    : SessionSettingsPage(profile, owner, Control::Dialog, helptopic::SecurityPage, parent)
{
    m_protocol = new QComboBox(this);
    SetControlId(m_protocol, Control::Protocol);
    for (const Protocol& protocol : kProtocols)
        m_protocol->addItem(QString::fromLatin1(protocol.name), protocol.code);
    m_ciphers = Make<QPushButton>(Control::Ciphers, QStringLiteral("Ciphers"));
    m_serverGroup = new QGroupBox(QStringLiteral("Server certificate:"), this);
    SetControlId(m_serverGroup, Control::ServerGroup);
    m_clientGroup = new QGroupBox(QStringLiteral("Client certificate:"), this);
    SetControlId(m_clientGroup, Control::ClientGroup);
    m_fileLabel = new QLabel(this);
    SetControlId(m_fileLabel, Control::FileLabel);
    m_fileLabel->setTextFormat(Qt::PlainText);
    m_file = MakeEdit(Control::File);
    m_fileBrowse = Make<QPushButton>(Control::FileBrowse, QStringLiteral("Browse..."));
    m_refresh = Make<QPushButton>(Control::Refresh, QStringLiteral("Refresh"));
    m_clientFile = MakeEdit(Control::ClientFile);
    auto* clientBrowse = Make<QPushButton>(Control::ClientBrowse, QStringLiteral("Browse..."));
    m_clientPassword = MakeEdit(Control::ClientPassword);
    m_clientPassword->setEchoMode(QLineEdit::Password);
    m_authentication = new QComboBox(this);
    SetControlId(m_authentication, Control::Authentication);
    for (const Protocol& method : kAuthentications)
        m_authentication->addItem(QString::fromLatin1(method.name), method.code);
    m_user = MakeEdit(Control::User);
    m_interval = MakeEdit(Control::Interval);
    // An auto-default button takes the Enter key once it has the focus. With this off, Enter in
    // the page does not open a file or cipher dialog by accident.
    for (QPushButton* button : {m_ciphers, m_fileBrowse, m_refresh, clientBrowse})
        button->setAutoDefault(false);

    auto* serverLayout = new QGridLayout(m_serverGroup);
    auto* clientLayout = new QGridLayout(m_clientGroup);
    int serverRow = 0;
    for (const Box& b : kBoxes) {
        auto* box = Make<QCheckBox>(b.id, QString::fromLatin1(b.text));
        m_boxes.emplace_back(box, b.bit);
        // A plain copy for the lambda, which outlives this pass of the loop. The clicked signal
        // comes from the user only, so setChecked in Load does not run OnBox.
        const std::uint32_t bit = b.bit;
        connect(box, &QCheckBox::clicked, this, [this, box, bit] { OnBox(box, bit); });
        // This box shares its row with Refresh and takes two of the three columns; the other boxes
        // of the group span all three. STARTTLS matches neither branch, as it goes into the page's
        // own grid below.
        if (bit == sslopt::SystemCertificateStore) {
            m_systemStore = box;
            serverLayout->addWidget(box, serverRow, 0, 1, 2);
            serverLayout->addWidget(m_refresh, serverRow++, 2);
        } else if (bit != sslopt::StartTls) {
            serverLayout->addWidget(box, serverRow++, 0, 1, 3);
        }
    }
    auto* clientFileLabel = new QLabel(QStringLiteral("Certificate file (.pem)"), this);
    SetControlId(clientFileLabel, Control::ClientFileLabel);
    auto* passwordLabel = new QLabel(QStringLiteral("Password"), this);
    SetControlId(passwordLabel, Control::PasswordLabel);
    clientLayout->addWidget(clientFileLabel, 0, 0);
    clientLayout->addWidget(m_clientFile, 0, 1);
    clientLayout->addWidget(clientBrowse, 0, 2);
    clientLayout->addWidget(passwordLabel, 1, 0);
    clientLayout->addWidget(m_clientPassword, 1, 1);

    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Encryption Protocol:"), this), row, 0);
    grid->addWidget(m_protocol, row, 1);
    grid->addWidget(m_ciphers, row++, 2);
    // The STARTTLS box, first in kBoxes. It lies outside the server group, so hiding the group
    // would not hide it; ShowTls therefore switches the boxes one by one.
    grid->addWidget(m_boxes.front().first, row++, 0, 1, 3);
    grid->addWidget(m_serverGroup, row++, 0, 1, 3);
    grid->addWidget(m_fileLabel, row++, 0, 1, 3);
    grid->addWidget(m_file, row, 0, 1, 2);
    grid->addWidget(m_fileBrowse, row++, 2);
    grid->addWidget(m_clientGroup, row++, 0, 1, 3);
    // Adds one labelled row and records both widgets in m_sshControls, the list by which ShowSsh
    // switches the SSH part. A row added another way would stay visible under the other protocols.
    auto sshRow = [&](int id, const char* text, QWidget* control) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        SetControlId(label, id);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row++, 1, 1, 2);
        m_sshControls.push_back(label);
        m_sshControls.push_back(control);
    };
    sshRow(Control::AuthenticationLabel, "Authentication Type:", m_authentication);
    sshRow(Control::UserLabel, "Username:", m_user);
    sshRow(Control::IntervalLabel, "Key regeneration interval (minutes):", m_interval);
    grid->setRowStretch(row, 1);

    // The activated and textEdited signals report user actions only. Load and ShowGroups can
    // therefore set selections and texts without marking the page modified or writing back to the
    // profile.
    connect(m_protocol, qOverload<int>(&QComboBox::activated), this,
            &CSetupSSLDialog::OnSelectProtocol);
    connect(m_authentication, qOverload<int>(&QComboBox::activated), this, [this] {
        MarkModified();
        ShowGroups();
    });
    connect(m_file, &QLineEdit::textEdited, this, &CSetupSSLDialog::OnFileEdited);
    connect(m_clientFile, &QLineEdit::textEdited, this, [this] {
        m_profile->ClientCertificateFile = m_clientFile->text();
        MarkModified();
    });
    connect(m_clientPassword, &QLineEdit::textEdited, this, [this] {
        m_profile->ClientCertificatePassword = m_clientPassword->text();
        MarkModified();
    });
    connect(m_user, &QLineEdit::textEdited, this, [this] {
        m_profile->SSHUserName = m_user->text();
        MarkModified();
    });
    // The number is only marked as changed here; it is parsed and checked in OnPageStore, so a
    // half-typed value never reaches the profile.
    connect(m_interval, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    connect(m_ciphers, &QPushButton::clicked, this, &CSetupSSLDialog::OnCiphers);
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        SystemCertificateExport::Export(Store().DataFile(QLatin1String(kExportName)));
    });
    // A path put into the box by code sends no textEdited, so the handler stores the chosen path
    // itself.
    connect(clientBrowse, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> chosen = BrowseFile(
                *m_clientFile, QStringLiteral("pem"), dialogtext::CertificateFileFilter,
                dialogtext::CertificateFileTitle, Store().DataFolder() + QStringLiteral("*.pem")))
            m_profile->ClientCertificateFile = *chosen;
    });
    // The dialog's filter, title and pattern follow the protocol: TLS looks for "*.pem" in the
    // data folder, while SSH has an empty extension, so its pattern ends in "*.". OnFileEdited
    // then reads the path from m_file and stores it in the matching field.
    connect(m_fileBrowse, &QPushButton::clicked, this, [this] {
        const std::optional<std::uint32_t> code = ChosenCode();
        const bool ssh = code && *code == kSsh;
        const QString extension = ssh ? QString() : QStringLiteral("pem");
        if (BrowseFile(*m_file, extension,
                       ssh ? dialogtext::AllFilesFilter : dialogtext::CertificateFileFilter,
                       ssh ? dialogtext::PrivateKeyFileTitle : dialogtext::CertificateFileTitle,
                       Store().DataFolder() + QStringLiteral("*.") + extension))
            OnFileEdited();
    });
    // Comes last because Load, and ShowGroups after it, touch the controls created above.
    Load();
}

bool CSetupSSLDialog::OnPageLoad(CTermoraSessionProfile& profile)
{
    // The page changes to another profile object; the handlers reach the profile through
    // m_profile, so later edits go to the new one.
    m_profile = &profile;
    Load();
    return true;
}

std::optional<std::uint32_t> CSetupSSLDialog::ChosenCode() const
{
    const int index = m_protocol->currentIndex();
    if (index < 0)
        return std::nullopt;
    return m_protocol->itemData(index).toUInt();
}

// Fills the controls from the profile, without changing it. The file row is left to ShowGroups,
// since its content depends on the protocol selected here.
void CSetupSSLDialog::Load()
{
    m_loading = true;
    const CTermoraSessionProfile& p = *m_profile;
    for (auto& [box, bit] : m_boxes)
        box->setChecked((p.SSLOptions & bit) != 0);
    m_clientFile->setText(p.ClientCertificateFile);
    m_clientPassword->setText(p.ClientCertificatePassword);
    m_user->setText(p.SSHUserName);
    // The cast gives the unsigned type under which the rows hold their codes. An authentication
    // without a row gives index -1, which OnPageStore refuses when SSH is chosen.
    m_authentication->setCurrentIndex(
        m_authentication->findData(unsigned(p.SSHOptions & sshopt::AuthMask)));
    m_interval->setText(QString::number(p.SSHRekeyMinutes));

    // TLS bits take precedence, and the SSH method is looked at only when they are zero. With both
    // zero the code is 0 and "None" is selected; with MethodV2 it becomes kSsh and "SSHv2" is
    // selected.
    std::uint32_t code = p.SSLOptions & sslopt::ProtocolMask;
    if (code == 0) {
        const std::uint32_t method = p.SSHOptions & sshopt::MethodMask;
        code = method == sshopt::MethodV2 ? kSsh : method;
    }
    // A code without a row stays selected as nothing, and stays in the profile.
    m_protocol->setCurrentIndex(m_protocol->findData(unsigned(code)));
    m_protocol->setEnabled(!m_owner.SecurityChangesDisabled());
    m_loading = false;
    ShowGroups();
}

// Switches the TLS controls, apart from the file row, which SSH uses too and ShowGroups handles.
void CSetupSSLDialog::ShowTls(bool on)
{
    for (auto& [box, bit] : m_boxes) {
        box->setVisible(on);
        box->setEnabled(on);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{m_serverGroup, m_clientGroup, m_ciphers}) {
        control->setVisible(on);
        control->setEnabled(on);
    }
    // The system's certificates are exported into the data folder: without one, nowhere.
    if (on)
        m_refresh->setEnabled(m_systemStore->isChecked() && Store().HasDataFolder());
}

void CSetupSSLDialog::ShowSsh(bool on)
{
    for (QWidget* control : m_sshControls) {
        control->setVisible(on);
        control->setEnabled(on);
    }
}

// Brings the visible controls in line with the protocol, the authentication and the system store
// box, so it has to run after a change of any of them. Under the policy both tls and ssh are
// false, which hides the settings of either protocol, whatever the profile holds.
void CSetupSSLDialog::ShowGroups()
{
    const std::optional<std::uint32_t> code = ChosenCode();
    const bool locked = m_owner.SecurityChangesDisabled();
    const bool tls = !locked && code && isTls(*code);
    const bool ssh = !locked && code && *code == kSsh;
    ShowTls(tls);
    ShowSsh(ssh);
    const bool fileShown = tls || ssh;
    for (QWidget* control : std::initializer_list<QWidget*>{m_fileLabel, m_file, m_fileBrowse})
        control->setVisible(fileShown);
    m_loading = true;
    if (tls) {
        m_fileLabel->setText(LoadResourceString(dialogtext::ServerCertificateLabel));
        m_file->setText(m_profile->ServerCertificateFile);
        // With the system's store in use, the file box and its button are disabled but the label
        // stays enabled. The path stays in the profile and is shown again.
        const bool own = !m_systemStore->isChecked();
        for (QWidget* control : std::initializer_list<QWidget*>{m_fileLabel, m_file, m_fileBrowse})
            control->setEnabled(own || control == m_fileLabel);
    } else if (ssh) {
        m_fileLabel->setText(LoadResourceString(dialogtext::PrivateKeyFileLabel));
        m_file->setText(m_profile->SSHPrivateKeyFile);
        // The key file matters for public key authentication only; with "Password" chosen, for
        // example, the whole file row is greyed but keeps its path.
        const bool publicKey =
            m_authentication->currentData().toUInt() == sshopt::AuthPublicKey;
        for (QWidget* control : std::initializer_list<QWidget*>{m_fileLabel, m_file, m_fileBrowse})
            control->setEnabled(publicKey);
    }
    m_loading = false;
}

void CSetupSSLDialog::OnSelectProtocol(int index)
{
    if (m_loading || index < 0)
        return;
    const std::uint32_t code = m_protocol->itemData(index).toUInt();
    // The warning only informs: the choice stands after it is closed.
    if (code == sslopt::TlsV1 || code == sslopt::TlsV1_1)
        platform::messageBox(LoadResourceString(dialogtext::OldTlsWarning), QString(),
                             platform::MB_OK | platform::MB_ICONWARNING, window());
    // The profile keeps its old protocol for now. ShowGroups goes by the combo box, and the new
    // code is written in OnPageStore.
    ShowGroups();
    MarkModified();
}

void CSetupSSLDialog::OnBox(QCheckBox* box, std::uint32_t bit)
{
    // The profile has to be updated before ShowGroups and MarkModified run. Only the system store
    // box affects other controls, namely Refresh and the file row.
    SetBit(m_profile->SSLOptions, bit, box->isChecked());
    if (bit == sslopt::SystemCertificateStore)
        ShowGroups();
    MarkModified();
}

// Stores the shared file row in the field of the chosen protocol at once. A later protocol change
// reloads the row from the profile, so a path not stored by then would be lost.
void CSetupSSLDialog::OnFileEdited()
{
    const std::optional<std::uint32_t> code = ChosenCode();
    if (code && isTls(*code))
        m_profile->ServerCertificateFile = m_file->text();
    else if (code && *code == kSsh)
        m_profile->SSHPrivateKeyFile = m_file->text();
    MarkModified();
}

void CSetupSSLDialog::OnCiphers()
{
    const std::optional<std::uint32_t> code = ChosenCode();
    // The old versions need the security level lowered, which the list then offers.
    QStringList directives;
    if (code && (*code == sslopt::TlsV1 || *code == sslopt::TlsV1_1))
        directives.append(QStringLiteral("@SECLEVEL=0"));
    CCipherListDialog dialog(CipherSuiteList::ForProtocol(code.value_or(0)),
                             m_profile->CipherList, directives, this);
    dialog.SetHelp([this] { m_owner.Help(helptopic::SecurityPage); });
    // The edited list is taken over only after OK; any other end leaves the profile and the
    // modified state as they were.
    if (platform::runModalDialog(dialog) != QDialog::Accepted)
        return;
    m_profile->CipherList = dialog.CipherList();
    MarkModified();
}

// Checks the input, then writes protocol, authentication and interval. Every refusal comes before
// the first write, so a refused page leaves these three as they were in the profile.
bool CSetupSSLDialog::OnPageStore()
{
    // Checked for every protocol, also while the interval row is hidden; 0 and 32767 are both
    // accepted.
    const std::optional<int> interval = ReadInteger(*m_interval, 0, 32767);
    if (!interval)
        return false;
    const std::optional<std::uint32_t> code = ChosenCode();
    const bool ssh = code && *code == kSsh;
    const int authentication = m_authentication->currentIndex();
    // Without a chosen authentication there would be no code to store below. The key file is
    // tested on the box, which shows the SSH path while SSH is selected; a path of blanks counts
    // as empty.
    if (ssh && !m_owner.SecurityChangesDisabled()) {
        if (authentication < 0)
            return Refuse(m_authentication, dialogtext::TlsAuthMissing);
        if (m_authentication->itemData(authentication).toUInt() == sshopt::AuthPublicKey
            && m_file->text().trimmed().isEmpty())
            return Refuse(m_file, dialogtext::TlsKeyMissing);
    }
    CTermoraSessionProfile& p = *m_profile;
    // The profile's own code stands while nothing else was chosen, and always under the policy.
    if (!code || m_owner.SecurityChangesDisabled())
        return true;
    // Both protocol fields are cleared before one is set. Going from TLSv1.2 to SSHv2, a TLS code
    // left behind would win in Load and the page would show TLSv1.2 again. The other option bits
    // are kept, and "None" adds nothing after the clearing.
    p.SSLOptions &= ~sslopt::ProtocolMask;
    p.SSHOptions &= ~(sshopt::MethodMask | sshopt::AuthMask);
    if (isTls(*code)) {
        p.SSLOptions |= *code;
    } else if (ssh) {
        p.SSHOptions |= sshopt::MethodV2;
        // The interval is written for SSH only; under TLS or "None" the profile keeps its earlier
        // number.
        p.SSHRekeyMinutes = *interval;
        p.SSHOptions |= m_authentication->itemData(authentication).toUInt();
    }
    return true;
}
