/*
 * Runs the connect dialog on a working copy, m_profile, of one stored profile, and writes that
 * copy back to the store when the user connects or opens the advanced settings. StartDialog picks
 * the profile through FillLists, LoadFromProfile turns its option bits into the m_ members, and
 * PushToControls shows them. Clicks on connection type, IP version and terminal type change
 * m_profile straight away, while the host and port texts reach it only through
 * CheckAndBuildHostList, which therefore has to succeed before StoreProfile on the Connect and
 * Advanced paths. m_loading is raised while code fills the controls, so that the handlers ignore
 * the signals this causes. m_profile.Modified decides whether an existing profile is overwritten
 * and whether the user is asked before another one is shown.
 */
#include "termora/dialogs/CTermoraConnectDialog.h"

#include "common/CTermoraCodePage.h"
#include "common/DialogButtons.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/CTermoraHostDialog.h"
#include "termora/dialogs/ConnectHostList.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kProgram = QStringLiteral("Termora");
// A profile's WinHLLAPI letter when it has none.
constexpr char16_t kNoSessionLetter = u' ';
// The certificate errors a profile lets through for its host's certificate.
constexpr std::uint32_t kAcceptedCertificateErrors = sslopt::AcceptExpired
    | sslopt::AcceptNotYetValid | sslopt::AcceptSelfSigned | sslopt::AcceptAnyInvalid;

// The port box's range message.
QString portRangeText()
{
    return QStringLiteral("Please enter an integer between 1 and 65535.");
}

void warn(QWidget* owner, const QString& text)
{
    platform::messageBox(text, QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION, owner);
}

// The TLS protocol code the TLS choice leaves: the profile's own, else TLS 1.2, the lowest
// version the session then accepts (the highest the library offers is still negotiated).
std::uint32_t tlsCodeFor(std::uint32_t sslOptions)
{
    // OnConnectionType zeroes these bits when Telnet or SSH is clicked, so a later click on TLS
    // finds no code and gets TLS 1.2, even if the profile came with another one. A click on TLS
    // while a code is still there keeps it.
    const std::uint32_t code = sslOptions & sslopt::ProtocolMask;
    return code != sslopt::TlsNone ? code : sslopt::TlsV1_2;
}

} // namespace

// The index in this table is the row in the type list, and TerminalRowOf returns the same numbers,
// so the two must change together. Rows come before columns: choosing "5250" passes 27 and 132 to
// SetTerminalType.
const CTermoraConnectDialog::TerminalChoice CTermoraConnectDialog::kTerminalChoices[7] = {
    {"3270", kFamily3279, 24, 80},         {"3270 Printer", kFamily3287, 24, 80},
    {"5250", kFamily5250, 27, 132},        {"5250 Printer", kFamily5250Printer, 24, 80},
    {"VT100", kFamilyVt100, 24, 80},       {"VT220", kFamilyVt220, 24, 80},
    {"ANSI", kFamilyAnsi, 24, 80},
};

// Two families share row 0, yet choosing that row writes kFamily3279. A 3278 profile keeps its
// family when it is merely shown, because SelectTerminalType sets the row with m_loading raised.
int CTermoraConnectDialog::TerminalRowOf(std::uint32_t family)
{
    switch (family) {
    case kFamily3278:
    case kFamily3279:
        return 0;
    case kFamily3287:
        return 1;
    case kFamily5250:
        return 2;
    case kFamily5250Printer:
        return 3;
    case kFamilyVt100:
        return 4;
    case kFamilyVt220:
        return 5;
    case kFamilyAnsi:
        return 6;
    default:
        return -1;
    }
}

// Builds and connects the controls but puts no profile into them. That waits for StartDialog,
// because the policies, the IPv6 setting and the two callbacks are set between construction and
// DoModal.
CTermoraConnectDialog::CTermoraConnectDialog(CTermoraPersistentData& store, QWidget* parent)
    : QDialog(parent), m_store(store), m_profile(store),
      m_showAtStartup((store.configuration.preferences
                       & ProgramConfiguration::kShowConnectDialogAtStart)
                      != 0)
{
    SetControlId(this, Control::Dialog);

    m_sessionBox = new QComboBox(this);
    SetControlId(m_sessionBox, Control::Session);
    m_sessionBox->setEditable(true);
    // A typed name stays out of the drop-down list until StoreProfile has really made the profile
    // and adds it there.
    m_sessionBox->setInsertPolicy(QComboBox::NoInsert);
    m_hostBox = new QLineEdit(this);
    SetControlId(m_hostBox, Control::Host);
    m_portBox = new QLineEdit(this);
    SetControlId(m_portBox, Control::Port);
    // Five digits hold 65535 but also 99999, so ReadControls still has to check the range.
    m_portBox->setMaxLength(5);
    m_typeList = new QListWidget(this);
    SetControlId(m_typeList, Control::TerminalTypes);
    // Room for the seven types and no more.
    m_typeList->setMaximumHeight(m_typeList->fontMetrics().height() * 8 + 8);
    m_advanced = new QPushButton(QStringLiteral("&Advanced..."), this);
    SetControlId(m_advanced, Control::Advanced);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // this one.
    m_advanced->setAutoDefault(false);

    const char* connectionTexts[3] = {"Telnet", "TLSv1", "SSH"};
    const int connectionIds[3] = {Control::Telnet, Control::Tls, Control::Ssh};
    // The loop index is used as the ConnectionType, so the texts and ids above must stay in the
    // order Telnet, Tls, Ssh. The clicked signal comes from the user and not from setChecked, so
    // showing a profile does not run OnConnectionType.
    for (int i = 0; i < 3; ++i) {
        m_connectionButtons[i] = new QRadioButton(QString::fromLatin1(connectionTexts[i]), this);
        SetControlId(m_connectionButtons[i], connectionIds[i]);
        connect(m_connectionButtons[i], &QAbstractButton::clicked, this,
                [this, i] { OnConnectionType(ConnectionType(i)); });
    }
    m_ipButtons[0] = new QRadioButton(QStringLiteral("IPv4"), this);
    SetControlId(m_ipButtons[0], Control::IpV4);
    m_ipButtons[1] = new QRadioButton(QStringLiteral("IPv6"), this);
    SetControlId(m_ipButtons[1], Control::IpV6);
    for (int i = 0; i < 2; ++i)
        connect(m_ipButtons[i], &QAbstractButton::clicked, this, [this, i] { OnIpVersion(i == 1); });
    m_showAtStartupBox = new QCheckBox(QStringLiteral("Show Connect Dialog at startup"), this);
    SetControlId(m_showAtStartupBox, Control::ShowAtStartup);

    QDialogButtonBox* buttons = DialogButtons::OkCancel(*this, QStringLiteral("&Connect"));
    m_helpButton = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    SetControlId(m_helpButton, Control::Help);
    // m_help is looked up at the click, which lets SetHelp be called after the constructor has
    // run.
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (m_help)
            m_help();
    });

    // The session box: a name chosen from the list, or a name typed and left.
    connect(m_sessionBox, qOverload<int>(&QComboBox::activated), this,
            &CTermoraConnectDialog::OnSessionChosen);
    connect(m_sessionBox->lineEdit(), &QLineEdit::editingFinished, this,
            &CTermoraConnectDialog::OnSessionEdited);
    // Only notes that something changed. The texts themselves are read later by ReadControls.
    auto markChanged = [this] {
        if (!m_loading)
            m_profile.Modified = true;
    };
    connect(m_hostBox, &QLineEdit::textEdited, this, markChanged);
    connect(m_portBox, &QLineEdit::textEdited, this, markChanged);
    // Unlike clicked and textEdited, this signal also fires when code sets the row, so its handler
    // depends on m_loading.
    connect(m_typeList, &QListWidget::currentRowChanged, this,
            &CTermoraConnectDialog::OnTerminalTypeChosen);
    connect(m_showAtStartupBox, &QAbstractButton::clicked, this,
            &CTermoraConnectDialog::OnShowAtStartup);
    connect(m_advanced, &QAbstractButton::clicked, this, &CTermoraConnectDialog::OnAdvanced);

    // Layout.
    auto* sessionGroup = new QGroupBox(QStringLiteral("Session Name"), this);
    (new QVBoxLayout(sessionGroup))->addWidget(m_sessionBox);
    auto* hostGroup = new QGroupBox(QStringLiteral("Host Name"), this);
    auto* hostLayout = new QFormLayout(hostGroup);
    hostLayout->addRow(m_hostBox);
    hostLayout->addRow(QStringLiteral("Telnet Port:"), m_portBox);
    hostLayout->addRow(QStringLiteral("Terminal Type:"), m_typeList);
    m_codePageLabel = new QLabel(this);
    m_codePageLabel->setObjectName(QStringLiteral("CodePage"));
    m_codePageLabel->setTextFormat(Qt::PlainText);
    hostLayout->addRow(QStringLiteral("Code Page:"), m_codePageLabel);
    hostLayout->addRow(m_advanced);
    auto* connectionGroup = new QGroupBox(QStringLiteral("Connection type:"), this);
    auto* connectionLayout = new QHBoxLayout(connectionGroup);
    // The connection and IP buttons end up under the same group box, where Qt would treat all five
    // as one exclusive set. Separate button groups let one of each kind be checked.
    auto* connectionButtons = new QButtonGroup(this);
    for (QRadioButton* button : m_connectionButtons) {
        connectionLayout->addWidget(button);
        connectionButtons->addButton(button);
    }
    connectionLayout->addSpacing(16);
    auto* ipButtons = new QButtonGroup(this);
    for (QRadioButton* button : m_ipButtons) {
        connectionLayout->addWidget(button);
        ipButtons->addButton(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sessionGroup);
    layout->addWidget(hostGroup);
    layout->addWidget(connectionGroup);
    layout->addWidget(m_showAtStartupBox);
    layout->addWidget(buttons);
}

CTermoraConnectDialog::~CTermoraConnectDialog() = default;

bool CTermoraConnectDialog::DoModal()
{
    StartDialog();
    return platform::runModalDialog(*this) == QDialog::Accepted;
}

void CTermoraConnectDialog::StartDialog()
{
    // The name must be set before FillLists, which looks up the profile by it. FillLists gets
    // false because PushToControls follows directly.
    m_sessionName = m_store.configuration.sessionName;
    FillLists(false);
    PushToControls();
    setWindowTitle(FormatString(LoadResourceString(dialogtext::ConnectCaption), kProgram));
    m_helpButton->setVisible(bool(m_help));
    m_advanced->setEnabled(bool(m_sessionsDialog));
    // The session box itself stays enabled with a read-only text, so a stored session can still be
    // picked from the list but no new name typed. This comes after the line that enables
    // m_advanced by its callback, and overrides it.
    if (m_sessionChangesDisabled) {
        m_hostBox->setEnabled(false);
        m_portBox->setEnabled(false);
        m_typeList->setEnabled(false);
        m_advanced->setEnabled(false);
        for (QRadioButton* button : m_connectionButtons)
            button->setEnabled(false);
        for (QRadioButton* button : m_ipButtons)
            button->setEnabled(false);
        m_sessionBox->lineEdit()->setReadOnly(true);
    }
    // Of the settings, only the connection type is locked by this policy; host, port, terminal
    // type and IP version remain open unless the other policy is set too.
    if (m_securityChangesDisabled) {
        for (QRadioButton* button : m_connectionButtons)
            button->setEnabled(false);
    }
    m_sessionBox->setFocus();
}

// Refills the session names and reloads the working copy from the store, both at the start and
// after the advanced dialog, which may have changed the set of profiles. With an empty store
// m_profile stays as it is.
void CTermoraConnectDialog::FillLists(bool pushToControls)
{
    m_loading = true;
    m_sessionBox->clear();
    QStringList names;
    for (const auto& entry : m_store.SessionProfiles())
        names.append(entry.second->Name);
    names.sort(Qt::CaseInsensitive);
    m_sessionBox->addItems(names);
    if (!names.isEmpty()) {
        auto stored = m_store.FindSessionProfile(m_sessionName);
        // A name that is not in the store, such as one just deleted, falls back to the first
        // profile in sorted order.
        if (!stored)
            stored = m_store.FindSessionProfile(names.first());
        if (stored)
            TakeStoredProfile(*stored);
    }
    // The types are fixed, so a second call must not append them again.
    if (m_typeList->count() == 0) {
        for (const TerminalChoice& choice : kTerminalChoices) {
            QString text = QString::fromLatin1(choice.text);
            // Only the last word comes from the resources: "3270 Printer" is cut to "3270" and the
            // loaded word is put after it.
            if (text.endsWith(QLatin1String(" Printer")))
                text = FormatString(u"%s %s", text.left(4),
                                    LoadResourceString(dialogtext::PrinterWord));
            m_typeList->addItem(text);
        }
    }
    m_loading = false;
    // Follows the copy, so that after a fallback the box names the profile whose values are shown.
    m_sessionName = m_profile.Name;
    LoadFromProfile();
    if (pushToControls)
        PushToControls();
}

// Derives the shown values from m_profile without touching its TLS or SSH codes. TLS is tested
// first, so a profile with both kinds of bits is shown as TLS.
void CTermoraConnectDialog::LoadFromProfile()
{
    const ConnectHostList::Shown shown = ConnectHostList::Show(m_profile.Host);
    m_hosts = shown.hosts;
    m_port = shown.port;
    if ((m_profile.SSLOptions & sslopt::ProtocolMask) != 0)
        m_connectionType = Tls;
    else if ((m_profile.SSHOptions & sshopt::MethodMask) != 0)
        m_connectionType = Ssh;
    else
        m_connectionType = Telnet;
    m_ipVersion = (m_profile.HostOptions & hostopt::UseIPv6) ? 1 : 0;
    if (!m_ipv6Available) {
        // This changes the profile and not just the display. Modified is set so that the cleared
        // bit reaches the stored profile.
        if (m_profile.HostOptions & hostopt::UseIPv6) {
            m_profile.HostOptions &= ~hostopt::UseIPv6;
            m_profile.Modified = true;
        }
        m_ipVersion = 0;
        for (QRadioButton* button : m_ipButtons) {
            button->setEnabled(false);
            button->setVisible(false);
        }
    }
}

void CTermoraConnectDialog::PushToControls()
{
    m_loading = true;
    m_sessionBox->setEditText(m_sessionName);
    m_hostBox->setText(m_hosts);
    m_portBox->setText(QString::number(m_port));
    // m_connectionType starts at -1, which must not be used as an index; Telnet is shown for it.
    m_connectionButtons[m_connectionType >= 0 ? m_connectionType : 0]->setChecked(true);
    m_ipButtons[m_ipVersion]->setChecked(true);
    m_showAtStartupBox->setChecked(m_showAtStartup);
    m_loading = false;
    // Must come after the flag is cleared: SelectTerminalType raises and clears m_loading itself,
    // so a call further up would end the protection for the controls set after it.
    SelectTerminalType();
}

// Also used to put the list back after a refused choice, since it goes by the family in m_profile.
// A family without a row leaves nothing current or selected, and CheckAndBuildHostList then
// insists on a choice.
void CTermoraConnectDialog::SelectTerminalType()
{
    m_loading = true;
    const int row = TerminalRowOf(m_profile.Family);
    if (row < 0)
        m_typeList->clearSelection();
    m_typeList->setCurrentRow(row);
    m_loading = false;
    m_codePageLabel->setText(CodePageText());
}

// Non-character families show the description from the code page table, or the bare file name if
// the table cannot be loaded. Character families show the label of the matching row, or the plain
// number if no row matches.
QString CTermoraConnectDialog::CodePageText() const
{
    if (!IsCharacterFamily(m_profile.Family)) {
        // The host code page's own description, as the Host settings page shows it.
        const QString file = m_profile.GetHostCodePage(m_store);
        CTermoraCodePage table(false);
        if (file.isEmpty())
            table.SetDefault();
        else if (!table.LoadFile(CTermoraSessionProfile::CodePagePath(m_store, file),
                                 CTermoraCodePage::LoadErrors::Quiet))
            return file;
        return table.GetDescription();
    }
    int codePage = m_profile.ANSICodePage;
    // A new profile takes the Unix host options when it is stored.
    if (!m_store.FindSessionProfile(m_sessionName)) {
        // Works on a throwaway copy, so the label can preview the code page without changing
        // m_profile. StoreProfile makes the same SetUnixHostOptions call for a new character
        // session, and the two must agree for the label to be right.
        CTermoraSessionProfile created(m_profile);
        created.SetUnixHostOptions();
        codePage = created.ANSICodePage;
    }
    for (const CTermoraHostDialog::AnsiCodePage& row : CTermoraHostDialog::kAnsiCodePages)
        if (row.codePage == codePage)
            return QString::fromLatin1(row.label).simplified();
    return QString::number(codePage);
}

// The port is checked before anything is assigned, so a failure leaves the members as they were. "
// 23 " is accepted as 23, while an empty text, "0" and "70000" are refused. The results go into
// the members only; m_profile is not touched here.
bool CTermoraConnectDialog::ReadControls()
{
    bool number = false;
    const int port = m_portBox->text().trimmed().toInt(&number);
    if (!number || port < 1 || port > 65535) {
        warn(this, portRangeText());
        m_portBox->setFocus();
        return false;
    }
    m_port = port;
    m_sessionName = m_sessionBox->currentText();
    m_hosts = m_hostBox->text();
    m_showAtStartup = m_showAtStartupBox->isChecked();
    m_ipVersion = m_ipButtons[1]->isChecked() ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        if (m_connectionButtons[i]->isChecked())
            m_connectionType = i;
    }
    return true;
}

// Each failed check tells the user, moves the focus to the control concerned and returns before
// m_profile is written. A host text of " , ," is caught as empty: without its commas only blanks
// are left, and trimming removes those.
bool CTermoraConnectDialog::CheckAndBuildHostList()
{
    if (!ReadControls())
        return false;
    if (m_sessionName.isEmpty()) {
        warn(this, LoadResourceString(dialogtext::SessionNameMissing));
        m_sessionBox->setFocus();
        return false;
    }
    // Blanks and commas name no host either: an empty host list is never stored.
    if (m_hosts.split(u',').join(QString()).trimmed().isEmpty()) {
        warn(this, LoadResourceString(dialogtext::HostMissing));
        m_hostBox->setFocus();
        return false;
    }
    // In a QListWidget the current row and the selection are separate, and a row can be current
    // without being selected, so both are tested.
    if (m_typeList->currentRow() < 0 || m_typeList->selectedItems().isEmpty()) {
        warn(this, LoadResourceString(dialogtext::TerminalTypeMissing));
        m_typeList->setFocus();
        return false;
    }
    const std::optional<QString> hostList = ConnectHostList::Build(m_hosts, m_port);
    if (!hostList) {
        warn(this, LoadResourceString(dialogtext::InvalidPort));
        m_portBox->setFocus();
        return false;
    }
    // Comparing first keeps an untouched profile unmodified, so that StoreProfile does not rewrite
    // it.
    if (m_profile.Host != *hostList) {
        m_profile.Host = *hostList;
        m_profile.Modified = true;
    }
    // From here on the name decides what StoreProfile does: a name in the store updates that
    // profile, any other makes a new one.
    m_profile.Name = m_sessionName;
    return true;
}

// Expects CheckAndBuildHostList to have put name and host into m_profile. A new name gets its own
// object, built from the working copy; an existing profile is overwritten in place, and only if
// something changed.
void CTermoraConnectDialog::StoreProfile()
{
    std::shared_ptr<CTermoraSessionProfile> stored = m_store.FindSessionProfile(m_profile.Name);
    if (!stored) {
        auto created = std::make_shared<CTermoraSessionProfile>(m_profile);
        created->SetName(m_store, m_profile.Name);
        // The start-up script and the WinHLLAPI letter belong to the session of the profile shown
        // before: a script that logs on there must not type its user name (or a password) into
        // another host, and the letter names one session only. The trust that host earned stays
        // with it too: its saved SSH host key would make another host's first key look changed,
        // and the certificate errors accepted for it would let another host's certificate
        // through unasked.
        if (created->Host != m_sourceHost) {
            created->ScriptFile.clear();
            created->ShortName = kNoSessionLetter;
            created->SSHHostKey.clear();
            created->SSLOptions &= ~kAcceptedCertificateErrors;
        }
        // A VT session made here takes what a Unix shell expects, as one made on the command
        // line.
        if (IsCharacterFamily(created->Family))
            created->SetUnixHostOptions();
        m_store.AddSessionProfile(created, false);
        // Brings the cleared script, letter, host key and certificate bits back into the working
        // copy. Otherwise the next store of a changed copy would write the old values over the new
        // profile.
        TakeStoredProfile(*created);
        m_loading = true;
        // MatchFixedString ignores case, so a name differing only in case from a listed one is not
        // added again.
        if (m_sessionBox->findText(created->Name, Qt::MatchFixedString) < 0) {
            QStringList names;
            for (int i = 0; i < m_sessionBox->count(); ++i)
                names.append(m_sessionBox->itemText(i));
            names.append(created->Name);
            names.sort(Qt::CaseInsensitive);
            // The list is rebuilt rather than appended to, which keeps it sorted. This disturbs
            // the text in the box, and PushToControls below restores it.
            m_sessionBox->clear();
            m_sessionBox->addItems(names);
        }
        m_loading = false;
        m_sessionName = m_profile.Name;
        PushToControls();
    } else if (m_profile.Modified) {
        stored->CopyFrom(m_profile);
        m_profile.Modified = false;
    }
    // Runs even for an unchanged profile, because accept may have changed the session name in the
    // configuration.
    m_store.Save();
}

void CTermoraConnectDialog::TakeStoredProfile(const CTermoraSessionProfile& stored)
{
    m_profile.CopyFrom(stored);
    m_profile.Modified = false;
    // Kept apart from m_profile.Host, which CheckAndBuildHostList overwrites before StoreProfile
    // compares the two. If a profile for host "a" is stored under a new name with host "a", it
    // keeps its script and host key; with host "b" it loses them.
    m_sourceHost = stored.Host;
}

// Answering No discards the changes only if the new name is in the store, since its profile then
// replaces the copy. For an unknown name the copy is kept and renamed, so a new session starts
// from the values of the previous profile.
void CTermoraConnectDialog::SelectProfile(const QString& name)
{
    if (m_profile.Modified) {
        const int answer = platform::messageBox(
            FormatString(LoadResourceString(dialogtext::SaveChanges), m_profile.Name), QString(),
            platform::MB_YESNO | platform::MB_ICONQUESTION, this);
        if (answer == platform::IDYES)
            StoreProfile();
    }
    // Set after the question, because StoreProfile sets m_sessionName to the name of a profile it
    // has just made.
    m_sessionName = name;
    if (auto stored = m_store.FindSessionProfile(name)) {
        TakeStoredProfile(*stored);
        LoadFromProfile();
    } else {
        m_profile.SetName(m_store, name);
    }
    PushToControls();
}

// Checks and takes over the values of the profile being left before it shows the chosen one. If
// the check fails, the box goes back to the previous name and nothing is switched.
void CTermoraConnectDialog::OnSessionChosen(int index)
{
    if (m_loading || index < 0)
        return;
    const QString chosen = m_sessionBox->itemText(index);
    const QString previous = m_profile.Name;
    // The check reads the box, which already shows the chosen name: the current values belong
    // to the previous one.
    m_loading = true;
    m_sessionBox->setEditText(previous);
    m_loading = false;
    // A working copy without a name skips the check, which would refuse it for that missing name
    // and so block the choice of a stored session.
    if (!previous.isEmpty() && !CheckAndBuildHostList()) {
        m_loading = true;
        m_sessionBox->setEditText(previous);
        m_loading = false;
        return;
    }
    // Choosing the current session again only refreshes the controls and asks nothing.
    if (chosen.compare(m_profile.Name, Qt::CaseInsensitive) != 0 || previous.isEmpty())
        SelectProfile(chosen);
    else
        PushToControls();
}

void CTermoraConnectDialog::OnSessionEdited()
{
    if (m_loading)
        return;
    const QString typed = m_sessionBox->currentText();
    if (typed == m_profile.Name)
        return;
    if (m_profile.Name.isEmpty()) {
        // A first name for the new profile: the values shown stay.
        m_sessionName = typed;
        return;
    }
    SelectProfile(typed);
}

void CTermoraConnectDialog::OnTerminalTypeChosen(int row)
{
    if (m_loading || row < 0 || row >= int(std::size(kTerminalChoices)))
        return;
    // The list already shows the new row at this point. m_profile still has the old family, so
    // SelectTerminalType can restore the row from it, without calling this handler again.
    if (m_profile.OpenSessionCount > 0 || m_sessionChangesDisabled) {
        warn(this, LoadResourceString(dialogtext::TerminalTypeInUse));
        SelectTerminalType();
        return;
    }
    const TerminalChoice& choice = kTerminalChoices[row];
    m_profile.SetTerminalType(m_store, choice.family, choice.rows, choice.columns);
    m_profile.Modified = true;
    // The family decides which kind of code page applies, so the label is worked out anew.
    m_codePageLabel->setText(CodePageText());
}

// Keeps the TLS code and the SSH method from being set together, so that LoadFromProfile later
// recognises the same type. Going from SSH to TLS, for example, zeroes the method bits and then
// sets a protocol code.
void CTermoraConnectDialog::OnConnectionType(ConnectionType type)
{
    if (m_loading)
        return;
    m_connectionType = type;
    switch (type) {
    case Telnet:
        m_profile.SSLOptions &= ~sslopt::ProtocolMask;
        m_profile.SSHOptions &= ~sshopt::MethodMask;
        break;
    case Tls:
        m_profile.SSHOptions &= ~sshopt::MethodMask;
        m_profile.SSLOptions =
            (m_profile.SSLOptions & ~sslopt::ProtocolMask) | tlsCodeFor(m_profile.SSLOptions);
        break;
    case Ssh:
        m_profile.SSLOptions &= ~sslopt::ProtocolMask;
        // SSH-2: the first version is refused when connecting.
        m_profile.SSHOptions = (m_profile.SSHOptions & ~sshopt::MethodMask) | sshopt::MethodV2;
        // The authentication bits survive a switch to Telnet or TLS, so coming back to SSH finds
        // the earlier choice. Password is filled in only when there is none.
        if ((m_profile.SSHOptions & sshopt::AuthMask) == 0)
            m_profile.SSHOptions |= sshopt::AuthPassword;
        break;
    }
    m_profile.Modified = true;
}

// Sets or clears the same bit that LoadFromProfile reads, so the choice returns when the stored
// profile is shown again.
void CTermoraConnectDialog::OnIpVersion(bool ipv6)
{
    if (m_loading)
        return;
    m_ipVersion = ipv6 ? 1 : 0;
    if (ipv6)
        m_profile.HostOptions |= hostopt::UseIPv6;
    else
        m_profile.HostOptions &= ~hostopt::UseIPv6;
    m_profile.Modified = true;
}

// Changes the preferences in memory; the Save at the end of StoreProfile writes them out.
void CTermoraConnectDialog::OnShowAtStartup(bool on)
{
    m_showAtStartup = on;
    if (on)
        m_store.configuration.preferences |= ProgramConfiguration::kShowConnectDialogAtStart;
    else
        m_store.configuration.preferences &= ~std::uint32_t(ProgramConfiguration::kShowConnectDialogAtStart);
}

// Stores the working copy first, because the sessions dialog is given only a name and the profile
// has to be in the store under it. The lists are reloaded even when that dialog is cancelled.
void CTermoraConnectDialog::OnAdvanced()
{
    if (!m_sessionsDialog || !CheckAndBuildHostList())
        return;
    StoreProfile();
    QString name = m_sessionName;
    if (m_sessionsDialog(name)) {
        m_sessionName = name;
        // The chosen name may be gone from the store. The defaults last only if the store is
        // empty, since FillLists otherwise copies the first profile over them.
        if (!m_store.FindSessionProfile(name))
            m_profile.SetDefaults(m_store);
    }
    FillLists(true);
    m_sessionBox->setFocus();
}

void CTermoraConnectDialog::accept()
{
    if (!CheckAndBuildHostList())
        return;
    // Set before StoreProfile so that its Save includes the name, which StartDialog uses next time
    // to choose the profile.
    if (m_sessionName != m_store.configuration.sessionName)
        m_store.configuration.sessionName = m_sessionName;
    // Must be asked before StoreProfile, after which the profile exists in either case.
    m_madeProfile = !m_store.FindSessionProfile(m_profile.Name);
    StoreProfile();
    QDialog::accept();
}
