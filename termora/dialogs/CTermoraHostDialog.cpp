/*
 * Edits how a session reaches its host: host list and port, code page, script, log and clipboard
 * files, session number, timing and option bits. The constructor builds the controls, sets the Tab
 * order, connects the signals and then loads the profile. Text fields wait in their widgets until
 * OnPageStore has checked them, whereas option boxes change the profile's bits on the click
 * itself. The chosen host code page waits in m_codePage. The terminal family decides which code
 * page control is shown and whether a session letter can be picked.
 */
#include "termora/dialogs/CTermoraHostDialog.h"

#include "common/CTermoraCodePage.h"
#include "common/CTermoraCodePageDialog.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ui/TabChain.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/ConnectHostList.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/dialogs/HelpTopics.h"
#include "termora/dialogs/ScriptFileChooser.h"
#include "termora/dialogs/SessionSettingsOwner.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Load and OnPageStore both ask this, so a printer session shows no letter and its stored
// ShortName is left untouched.
bool isPrinterFamily(std::uint32_t family)
{
    return family == kFamily3287 || family == kFamily5250Printer;
}

// Every entry names a host, and a port given in an entry is all digits: the checks the list
// passes before it is built.
bool entriesWellFormed(const QString& hosts, bool& badPort)
{
    // A bad port is reported apart from the return value, so that OnPageStore can refuse the port
    // field instead of the host field. The scan goes on after a bad port: an empty entry further
    // on still returns false, and the host message then wins.
    badPort = false;
    for (const QString& typed : hosts.split(u',')) {
        const QString entry = typed.trimmed();
        if (entry.isEmpty())
            return false;
        const qsizetype colons = entry.count(u':');
        // One colon separates host and port, as in "mvs:992". With several colons the entry must
        // start with a bracket for the text after the last one to be read as a port; without the
        // bracket, the colons are taken as part of the host and no port is checked.
        if (colons == 1 || (colons > 1 && entry.startsWith(u'['))) {
            const qsizetype at = entry.lastIndexOf(u':');
            const QString host = entry.left(at);
            if (host.isEmpty() || host == u"[]")
                return false;
            const QString port = entry.mid(at + 1);
            for (QChar c : port)
                badPort = badPort || !c.isDigit();
            // The loop above finds nothing wrong in an empty port, so an entry such as "mvs:" is
            // caught here.
            if (port.isEmpty())
                badPort = true;
        }
    }
    return true;
}

} // namespace

// Load adds these rows to the combo box in this order, with the number as item data, and
// OnPageStore takes an index below the table's size for a listed row. The labels may change
// freely, as a listed choice is stored from the item data, not from its text.
const CTermoraHostDialog::AnsiCodePage CTermoraHostDialog::kAnsiCodePages[29] = {
    {-1, "Use font encoding"},
    {932, "932   (ANSI/OEM - Japanese Shift-JIS)"},
    {936, "936   (ANSI/OEM - Simplified Chinese GBK)"},
    {949, "949   (ANSI/OEM - Korean)"},
    {950, "950   (ANSI/OEM - Traditional Chinese Big5)"},
    {1250, "1250  (ANSI - Central Europe)"},
    {1251, "1251  (ANSI - Cyrillic)"},
    {1252, "1252  (ANSI - Latin I)"},
    {1253, "1253  (ANSI - Greek)"},
    {1254, "1254  (ANSI - Turkish)"},
    {1255, "1255  (ANSI - Hebrew)"},
    {1256, "1256  (ANSI - Arabic)"},
    {1257, "1257  (ANSI - Baltic)"},
    {1258, "1258  (ANSI/OEM - Viet Nam)"},
    {20866, "20866 (Russian - KOI8)"},
    {20936, "20936 (Simplified Chinese GB2312)"},
    {21866, "21866 (Ukrainian - KOI8-U)"},
    {28591, "28591 (ISO 8859-1 Latin I)"},
    {28592, "28592 (ISO 8859-2 Central Europe)"},
    {28593, "28593 (ISO 8859-3 Latin 3)"},
    {28594, "28594 (ISO 8859-4 Baltic)"},
    {28595, "28595 (ISO 8859-5 Cyrillic)"},
    {28596, "28596 (ISO 8859-6 Arabic)"},
    {28597, "28597 (ISO 8859-7 Greek)"},
    {28598, "28598 (ISO 8859-8 Hebrew: Visual Ordering)"},
    {28599, "28599 (ISO 8859-9 Latin 5)"},
    {28603, "28603 (ISO 8859-13 Latin 7)"},
    {28605, "28605 (ISO 8859-15 Latin 9)"},
    {65001, "65001 (UTF-8)"},
};

CTermoraHostDialog::CTermoraHostDialog(CTermoraSessionProfile& profile, SessionSettingsOwner& owner,
                                       QWidget* parent)
    : SessionSettingsPage(profile, owner, Control::Dialog, helptopic::HostPage, parent)
    , m_codePage(std::make_unique<CTermoraCodePage>(false))
{
    m_host = MakeEdit(Control::Host);
    m_port = MakeEdit(Control::Port);
    m_codePageName = MakeEdit(Control::CodePage);
    m_codePageName->setReadOnly(true);
    m_ansiCodePage = new QComboBox(this);
    SetControlId(m_ansiCodePage, Control::AnsiCodePage);
    // Editable, so that a code page number missing from the table can be typed. NoInsert keeps
    // typed text from becoming an item, which would disturb the index test in OnPageStore.
    m_ansiCodePage->setEditable(true);
    m_ansiCodePage->setInsertPolicy(QComboBox::NoInsert);
    m_codePageBrowse = Make<QPushButton>(Control::CodePageBrowse, QStringLiteral("Browse..."));
    m_script = MakeEdit(Control::Script);
    m_log = MakeEdit(Control::Log);
    m_clipboard = MakeEdit(Control::Clipboard);
    m_sessionNumber = MakeEdit(Control::SessionNumber);
    m_keepAlive = MakeEdit(Control::KeepAlive);
    m_delay = MakeEdit(Control::ReconnectDelay);
    m_shortNameLabel = new QLabel(QStringLiteral("WinHLLAPI Session ID:"), this);
    SetControlId(m_shortNameLabel, Control::ShortNameLabel);
    m_shortName = new QComboBox(this);
    SetControlId(m_shortName, Control::ShortName);
    // Index 0 stands for no letter and the letters follow from 1, so C is at index 3. OnPageStore
    // relies on the first place being the word for none.
    m_shortName->addItem(LoadResourceString(dialogtext::NoneWord));
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        m_shortName->addItem(QString(QChar(letter)));

    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Host Name:"), this), row, 0);
    grid->addWidget(m_host, row, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Port:"), this), row, 3);
    grid->addWidget(m_port, row++, 4);
    grid->addWidget(new QLabel(QStringLiteral("Code Page:"), this), row, 0);
    grid->addWidget(m_codePageName, row, 1, 1, 2);
    // Shares its cell with the read-only name field above; Load shows one of the two, depending on
    // the terminal family.
    grid->addWidget(m_ansiCodePage, row, 1, 1, 2);
    grid->addWidget(m_codePageBrowse, row++, 3);

    // Adds one line of label, path field and browse button and moves the shared row counter on.
    // The button is returned because ConnectControls gives each one its own action.
    auto fileRow = [&](const char* label, QLineEdit* edit, int browseId) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        grid->addWidget(edit, row, 1, 1, 2);
        QPushButton* browse = Make<QPushButton>(browseId, QStringLiteral("Browse..."));
        // Qt makes push buttons in a dialog auto-default, which could let Enter in a field open a
        // file dialog.
        browse->setAutoDefault(false);
        grid->addWidget(browse, row++, 3);
        return browse;
    };
    QPushButton* scriptBrowse = fileRow("Script File:", m_script, Control::ScriptBrowse);
    QPushButton* logBrowse = fileRow("Log File:", m_log, Control::LogBrowse);
    QPushButton* clipboardBrowse =
        fileRow("Clipboard File:", m_clipboard, Control::ClipboardBrowse);

    grid->addWidget(new QLabel(QStringLiteral("Preferred Session Number:"), this), row, 0);
    grid->addWidget(m_sessionNumber, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Keep-alive Interval (secs.):"), this), row, 2);
    grid->addWidget(m_keepAlive, row++, 3);

    struct Box
    {
        int id;
        const char* text;
        std::uint32_t bit;
    };
    const Box boxes[] = {
        {Control::ConnectAtStart, "Connect at startup", hostopt::ConnectAtStart},
        {Control::AutoReconnect, "Reconnect if disconnected by host:", hostopt::AutoReconnect},
        {Control::TopOnUpdate, "Bring to top when host updates screen", hostopt::TopOnUpdate},
        {Control::SuppressHostAlarms, "Suppress alarms from host", hostopt::SuppressHostAlarms},
        {Control::LoggingEnabled, "Enable logging", hostopt::LoggingEnabled},
        {Control::LogAppend, "Append to existing log file", hostopt::LogAppend},
        {Control::OpenInNewWindow, "Start in a new window", hostopt::OpenInNewWindow},
    };
    // Tab takes the fields row by row, as they are drawn; the browse buttons were made after them.
    QList<QWidget*> drawn = {m_host,      m_port,         m_codePageName,   m_ansiCodePage,
                             m_codePageBrowse, m_script,  scriptBrowse,     m_log,
                             logBrowse,   m_clipboard,    clipboardBrowse,  m_sessionNumber,
                             m_keepAlive};
    for (const Box& b : boxes) {
        auto* box = Make<QCheckBox>(b.id, QString::fromLatin1(b.text));
        drawn.append(box);
        // The delay field stands on the same line as the reconnect box, so Tab must reach it
        // directly after that box.
        if (b.bit == hostopt::AutoReconnect)
            drawn.append(m_delay);
        const std::uint32_t bit = b.bit;
        connect(box, &QCheckBox::clicked, this, [this, box, bit] { OnOptionBox(box, bit); });
        if (bit == hostopt::AutoReconnect) {
            m_reconnect = box;
            grid->addWidget(box, row, 0, 1, 2);
            grid->addWidget(new QLabel(QStringLiteral("Delay (secs.):"), this), row, 2);
            grid->addWidget(m_delay, row++, 3);
        } else {
            grid->addWidget(box, row++, 0, 1, 3);
        }
    }
    grid->addWidget(m_shortNameLabel, row, 0);
    grid->addWidget(m_shortName, row++, 1);
    drawn.append(m_shortName);
    // Needs the complete list, so it follows the last control added to the page.
    TabChain::Order(drawn);
    grid->setRowStretch(row, 1);

    // The signals are connected before the first Load, so filling the combo boxes already triggers
    // their handlers, with m_loading set at that time.
    ConnectControls(scriptBrowse, logBrowse, clipboardBrowse);
    Load();
}

void CTermoraHostDialog::ConnectControls(QPushButton* scriptBrowse, QPushButton* logBrowse,
                                         QPushButton* clipboardBrowse)
{
    // textEdited reports typing but not setText. Code that fills one of these fields on the user's
    // behalf, like the script browse below, therefore has to call MarkModified itself.
    for (QLineEdit* edit : {m_host, m_port, m_script, m_log, m_sessionNumber, m_delay, m_clipboard,
                            m_keepAlive})
        connect(edit, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    // Unlike textEdited, the two combo box signals also fire when code changes the box, as Load
    // does when it clears and refills it.
    connect(m_ansiCodePage, &QComboBox::currentTextChanged, this, [this] { MarkModified(); });
    connect(m_shortName, &QComboBox::currentIndexChanged, this, [this] { MarkModified(); });
    connect(m_codePageBrowse, &QPushButton::clicked, this, &CTermoraHostDialog::OnBrowseCodePage);
    connect(scriptBrowse, &QPushButton::clicked, this, [this] {
        const std::optional<QString> chosen =
            ScriptFileChooser::Choose(this, Store(), m_script->text());
        // Choosing the file that is already entered does not count as a change.
        if (chosen && *chosen != m_script->text()) {
            m_script->setText(*chosen);
            MarkModified();
        }
    });
    // The extension is fetched at each click and serves both the file filter and the suggested
    // name: a profile named Prod with extension log gives Prod.log in the data folder.
    connect(logBrowse, &QPushButton::clicked, this, [this] {
        const QString extension = Store().LogExtension();
        BrowseFile(*m_log, extension, dialogtext::LogFileFilter, dialogtext::LogFileTitle,
                   Store().DataFolder() + m_profile->Name + u'.' + extension);
    });
    connect(clipboardBrowse, &QPushButton::clicked, this, [this] {
        BrowseFile(*m_clipboard, QStringLiteral("txt"), dialogtext::TextFileFilter,
                   dialogtext::ClipboardFileTitle, Store().DataFolder() + QStringLiteral("*.txt"));
    });
}

// Defined here, where CTermoraCodePage is a complete type, as the unique_ptr member needs for
// deleting it.
CTermoraHostDialog::~CTermoraHostDialog() = default;

// Switches the page to another profile. The option boxes and OnPageStore write through the same
// pointer, so the profile has to stay alive while the page uses it.
bool CTermoraHostDialog::OnPageLoad(CTermoraSessionProfile& profile)
{
    m_profile = &profile;
    Load();
    return true;
}

void CTermoraHostDialog::Load()
{
    m_loading = true;
    const CTermoraSessionProfile& p = *m_profile;
    const ConnectHostList::Shown shown = ConnectHostList::Show(p.Host);
    m_host->setText(shown.hosts);
    m_port->setText(QString::number(shown.port));
    m_script->setText(p.ScriptFile);
    m_log->setText(p.LogFile);
    m_clipboard->setText(p.ClipboardFile);

    const QString codePage = p.GetHostCodePage(Store());
    // An empty name in the profile stands for the default code page. The name field shows the
    // loaded page's description, not its file.
    if (codePage.isEmpty())
        m_codePage->SetDefault();
    else
        m_codePage->LoadFile(CTermoraSessionProfile::CodePagePath(Store(), codePage));
    m_codePageName->setText(m_codePage->GetDescription());

    // Any number below 1 means no preference, as the frame reads it.
    m_sessionNumber->setText(p.SessionNumber < 1 ? QString() : QString::number(p.SessionNumber));
    // The boxes are not kept as members, so they are found again by object name, which is the
    // control id as a number. The ids in this table must match those given in the constructor; a
    // box without a row here would never show its stored bit.
    for (auto* box : findChildren<QCheckBox*>()) {
        const std::uint32_t id = box->objectName().toUInt();
        const std::pair<std::uint32_t, std::uint32_t> bits[] = {
            {1410, hostopt::ConnectAtStart},     {1411, hostopt::AutoReconnect},
            {1439, hostopt::TopOnUpdate},        {1718, hostopt::SuppressHostAlarms},
            {1763, hostopt::LoggingEnabled},     {1764, hostopt::LogAppend},
            {1768, hostopt::OpenInNewWindow}};
        for (const auto& [boxId, bit] : bits) {
            if (boxId == id)
                box->setChecked((p.HostOptions & bit) != 0);
        }
    }
    m_delay->setText(QString::number(p.ReconnectDelay));
    m_delay->setEnabled((p.HostOptions & hostopt::AutoReconnect) != 0);
    // The profile counts in thousandths of a second and the field in seconds: 90000 shows as 90,
    // and OnPageStore multiplies by 1000 again.
    m_keepAlive->setText(QString::number(p.KeepAliveInterval / 1000));

    const bool printer = isPrinterFamily(p.Family);
    m_shortName->setEnabled(!printer);
    m_shortNameLabel->setEnabled(!printer);
    // A null character and a space both mean no letter. A character that is not in the list makes
    // findText return -1, which std::max turns into index 0, the same choice.
    if (printer || p.ShortName.isNull() || p.ShortName == u' ')
        m_shortName->setCurrentIndex(0);
    else
        m_shortName->setCurrentIndex(std::max(0, m_shortName->findText(QString(p.ShortName))));

    const bool character = IsCharacterFamily(p.Family);
    m_codePageName->setVisible(!character);
    m_codePageName->setEnabled(!character);
    m_codePageBrowse->setVisible(!character);
    m_codePageBrowse->setEnabled(!character);
    m_ansiCodePage->setVisible(character);
    m_ansiCodePage->setEnabled(character);
    // Load runs again for each profile the page is given, so the old items must go first or the
    // list would grow.
    m_ansiCodePage->clear();
    if (character) {
        int selected = -1;
        for (const AnsiCodePage& row : kAnsiCodePages) {
            m_ansiCodePage->addItem(QString::fromLatin1(row.label), row.codePage);
            if (row.codePage == p.ANSICodePage)
                selected = m_ansiCodePage->count() - 1;
        }
        // A stored number outside the table gets an item of its own, so that it is shown and kept.
        // With 29 table rows at 0 to 28, a stored 437 becomes item 29, and OnPageStore reads it
        // back from its text.
        if (selected < 0) {
            m_ansiCodePage->addItem(QString::number(p.ANSICodePage), p.ANSICodePage);
            selected = m_ansiCodePage->count() - 1;
        }
        m_ansiCodePage->setCurrentIndex(selected);
    }
    m_loading = false;
}

// Writes the bit into the profile at once, which is why OnPageStore does not store HostOptions and
// can test the logging bit there. The delay can be edited only while reconnecting is ticked.
void CTermoraHostDialog::OnOptionBox(QCheckBox* box, std::uint32_t bit)
{
    SetBit(m_profile->HostOptions, bit, box->isChecked());
    if (bit == hostopt::AutoReconnect)
        m_delay->setEnabled(box->isChecked());
    MarkModified();
}

// Checks the fields in turn and stops with false at the first one that fails. The delay must be
// valid even while its field is disabled, because it is stored in any case.
bool CTermoraHostDialog::OnPageStore()
{
    const std::optional<int> port = ReadInteger(*m_port, 1, 65535);
    if (!port)
        return false;
    const std::optional<int> delay = ReadInteger(*m_delay, 0, 99);
    if (!delay)
        return false;
    const std::optional<int> keepAlive = ReadInteger(*m_keepAlive, 0, 32767);
    if (!keepAlive)
        return false;
    const QString hosts = m_host->text().trimmed();
    bool badPort = false;
    if (hosts.isEmpty() || !entriesWellFormed(hosts, badPort))
        return Refuse(m_host, dialogtext::HostMissing);
    // An empty field means no preference. A stored value below 1 already says so and is kept, so 0
    // stays 0, while clearing a stored 5 gives -1.
    int sessionNumber = m_profile->SessionNumber < 1 ? m_profile->SessionNumber : -1;
    if (!m_sessionNumber->text().trimmed().isEmpty()) {
        bool number = false;
        sessionNumber = m_sessionNumber->text().trimmed().toInt(&number);
        if (!number || sessionNumber < 1 || sessionNumber > m_owner.MaximumSessions())
            return Refuse(m_sessionNumber,
                          FormatString(LoadResourceString(dialogtext::SessionNumberRange),
                                       m_owner.MaximumSessions()));
    }
    if ((m_profile->HostOptions & hostopt::LoggingEnabled) && m_log->text().trimmed().isEmpty())
        return Refuse(m_log, dialogtext::LogFileMissing);
    if (IsCharacterFamily(m_profile->Family)) {
        const int index = m_ansiCodePage->currentIndex();
        // The text counts as typed when no item is current, when it differs from the current
        // item's label, or when the item is the extra one Load added after the table. Picking 1252
        // and then overwriting the text with 1250 leaves the index on 1252, so comparing the texts
        // is what brings out the 1250.
        const bool typed = index < 0 || m_ansiCodePage->itemText(index) != m_ansiCodePage->currentText()
                           || index >= int(std::size(kAnsiCodePages));
        if (typed) {
            bool number = false;
            const int value = m_ansiCodePage->currentText().trimmed().toInt(&number);
            if (!number)
                return Refuse(m_ansiCodePage, dialogtext::ValueNotNumeric);
            if (value != m_profile->ANSICodePage) {
                m_profile->ANSICodePage = value;
                MarkModified();
            }
        } else {
            m_profile->ANSICodePage = m_ansiCodePage->itemData(index).toInt();
        }
    }
    // A bad port inside an entry and a list that cannot be built end in the same refusal, with the
    // focus on the port field.
    const std::optional<QString> list = badPort ? std::nullopt : ConnectHostList::Build(hosts, *port);
    if (!list)
        return Refuse(m_port, dialogtext::InvalidPort);

    // Nothing below can refuse any more, so the remaining fields are written together.
    CTermoraSessionProfile& p = *m_profile;
    p.Host = *list;
    p.SetHostCodePage(Store(), m_codePage->GetFilePath());
    p.ScriptFile = m_script->text();
    p.LogFile = m_log->text();
    p.ClipboardFile = m_clipboard->text();
    p.SessionNumber = std::int16_t(sessionNumber);
    p.ReconnectDelay = std::int16_t(*delay);
    p.KeepAliveInterval = *keepAlive * 1000;
    // Index 0 is stored as a space, which Load shows as no letter again; otherwise the item's
    // single letter is stored.
    if (!isPrinterFamily(p.Family))
        p.ShortName = m_shortName->currentIndex() <= 0 ? QChar(u' ')
                                                       : m_shortName->currentText().at(0);
    return true;
}

// Changes just m_codePage and the name shown; the profile gets the path in OnPageStore.
// Cancelling, choosing the same file or a failed load returns early, without marking the page as
// modified.
void CTermoraHostDialog::OnBrowseCodePage()
{
    CTermoraCodePageDialog dialog(this, true);
    dialog.SetInitialPath(m_codePage->GetFilePath());
    // The code pages come with the program: the dialog lists the install folder.
    const QString installFolder = m_owner.InstallFolder();
    dialog.SetDefaultFolder(installFolder.isEmpty() ? Store().DataFolder() : installFolder);
    if (platform::runModalDialog(dialog) != QDialog::Accepted)
        return;
    const QString chosen = dialog.GetCodePage().GetFilePath();
    if (chosen == m_codePage->GetFilePath())
        return;
    // An empty path from the dialog stands for the default code page, so there is no file to load.
    if (chosen.isEmpty())
        m_codePage->SetDefault();
    else if (!m_codePage->LoadFile(chosen))
        return;
    m_codePageName->setText(m_codePage->GetDescription());
    MarkModified();
}
