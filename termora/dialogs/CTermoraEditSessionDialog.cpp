/*
 * Runs the session settings dialog: nine pages work on one profile copy, m_profile, which goes
 * back to the store on OK, Apply, Save As or a Yes when switching sessions. StartDialog fills the
 * copy and builds the pages, ShowPage stores the page it leaves and loads the one it enters,
 * StorePages asks the pages to store, and StoreProfile writes the copy to the store. m_selected is
 * the stored profile being edited, null when there is none. m_loading keeps the list handlers
 * quiet while the code itself changes the lists.
 */
#include "termora/dialogs/CTermoraEditSessionDialog.h"

#include "common/DialogButtons.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ui/CTermoraSaveAsDialog.h"
#include "common/ui/TabChain.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/CSetupSSLDialog.h"
#include "termora/dialogs/CTermoraColorsDialog.h"
#include "termora/dialogs/CTermoraDisplayDialog.h"
#include "termora/dialogs/CTermoraFirewallDialog.h"
#include "termora/dialogs/CTermoraHostDialog.h"
#include "termora/dialogs/CTermoraKybdDialog.h"
#include "termora/dialogs/CTermoraPrinterDialog.h"
#include "termora/dialogs/CTermoraTerminalDialog.h"
#include "termora/dialogs/CTermoraToolbarsDialog.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/dialogs/SessionSettingsPage.h"
#include "termora/model/CTermoraPersistentData.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The order in which the pages are asked: Host, Security, Keyboard, Colors, Proxy Server,
// Printer, Terminal, Toolbars, Display.
constexpr int kSendOrder[] = {0, 8, 5, 2, 7, 4, 1, 6, 3};

const QString kProgram = QStringLiteral("Termora");

void warn(QWidget* owner, const QString& text)
{
    platform::messageBox(text, QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION, owner);
}

// The name Save As proposes: the first host of the list, without its port.
QString proposedName(const QString& hostList)
{
    QString first = hostList.section(u',', 0, 0);
    const qsizetype colon = first.lastIndexOf(u':');
    if (colon >= 0)
        first = first.left(colon);
    return first;
}

} // namespace

// The pages edit the working copy m_profile, and StoreProfile writes it back. The session to open
// defaults to the one last confirmed with OK, which accept() keeps in the configuration.
CTermoraEditSessionDialog::CTermoraEditSessionDialog(CTermoraPersistentData& store,
                                                     QWidget* parent)
    : QDialog(parent), m_store(store), m_profile(store),
      m_requestedName(store.configuration.sessionName)
{
    SetControlId(this, Control::Dialog);
    m_sessionBox = new QComboBox(this);
    SetControlId(m_sessionBox, Control::Sessions);
    m_saveAs = new QPushButton(QStringLiteral("Save &As..."), this);
    SetControlId(m_saveAs, Control::SaveAs);
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    SetControlId(m_delete, Control::Delete);
    m_pageList = new QListWidget(this);
    SetControlId(m_pageList, Control::Pages);
    m_pageFrame = new QGroupBox(this);
    SetControlId(m_pageFrame, Control::PageFrame);
    for (QPushButton* button : {m_saveAs, m_delete})
        button->setAutoDefault(false);

    QDialogButtonBox* buttons = DialogButtons::OkCancel(*this);
    QPushButton* cancel = DialogButtons::Cancel(*buttons);
    m_apply = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::ApplyRole);
    SetControlId(m_apply, Control::Apply);
    m_helpButton = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    SetControlId(m_helpButton, Control::Help);
    for (QPushButton* button : {cancel, m_apply, m_helpButton})
        button->setAutoDefault(false);
    connect(m_apply, &QPushButton::clicked, this, &CTermoraEditSessionDialog::OnApply);
    connect(m_helpButton, &QPushButton::clicked, this, &CTermoraEditSessionDialog::OnHelp);
    connect(m_saveAs, &QPushButton::clicked, this, &CTermoraEditSessionDialog::OnSaveAs);
    connect(m_delete, &QPushButton::clicked, this, &CTermoraEditSessionDialog::OnDelete);
    // activated reports only the user's choice, while the page list's currentRowChanged also fires
    // when code moves the row; m_loading is there to tell the two apart.
    connect(m_sessionBox, qOverload<int>(&QComboBox::activated), this,
            &CTermoraEditSessionDialog::OnSelectSession);
    connect(m_pageList, &QListWidget::currentRowChanged, this,
            &CTermoraEditSessionDialog::OnSelectPage);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Session:"), this));
    top->addWidget(m_sessionBox, 1);
    top->addWidget(m_saveAs);
    top->addWidget(m_delete);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Setup Items"), this));
    left->addWidget(m_pageList);
    auto* middle = new QHBoxLayout;
    middle->addLayout(left);
    middle->addWidget(m_pageFrame, 1);
    new QGridLayout(m_pageFrame);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);
}

CTermoraEditSessionDialog::~CTermoraEditSessionDialog() = default;

SessionSettingsPage* CTermoraEditSessionDialog::Page(int index) const
{
    const auto found = m_pages.find(index);
    return found == m_pages.end() ? nullptr : found->second;
}

bool CTermoraEditSessionDialog::DoModal()
{
    StartDialog();
    return platform::runModalDialog(*this) == QDialog::Accepted;
}

// The working profile is filled before the pages are made, as they are built on it. m_modified is
// cleared last, so that nothing reported while the pages were loaded counts as a change by the
// user. The pages are made on the first start and kept for later ones.
void CTermoraEditSessionDialog::StartDialog()
{
    m_loading = true;
    QStringList names;
    for (const auto& entry : m_store.SessionProfiles())
        names.append(entry.second->Name);
    names.sort(Qt::CaseInsensitive);
    m_sessionBox->clear();
    m_sessionBox->addItems(names);
    if (!names.isEmpty()) {
        // A requested session that is not in the store is replaced by the first name of the sorted
        // list.
        std::shared_ptr<CTermoraSessionProfile> stored = m_store.FindSessionProfile(m_requestedName);
        if (!stored)
            stored = m_store.FindSessionProfile(names.first());
        m_selected = stored;
        if (stored) {
            m_profile.CopyFrom(*stored);
            m_sessionName = stored->Name;
        }
    }
    m_sessionBox->setCurrentIndex(m_sessionBox->findText(m_sessionName, Qt::MatchFixedString));
    UpdateDeleteButton();

    if (m_pages.empty()) {
        QWidget* area = m_pageFrame;
        // Pages are added in ascending order so that insertItem puts them at the row equal to
        // their index; ShowPage and OnSelectPage use one number for both.
        AddPage(0, new CTermoraHostDialog(m_profile, *this, area),
                LoadResourceString(dialogtext::FirstSessionPageName));
        AddPage(1, new CTermoraTerminalDialog(m_profile, *this, area),
                LoadResourceString(dialogtext::FirstSessionPageName + 1));
        AddPage(2, new CTermoraColorsDialog(m_profile, *this, area),
                LoadResourceString(dialogtext::FirstSessionPageName + 2));
        AddPage(3, new CTermoraDisplayDialog(m_profile, *this, area),
                LoadResourceString(dialogtext::FirstSessionPageName + 3));
        AddPage(4, new CTermoraPrinterDialog(m_profile, *this, area),
                LoadResourceString(dialogtext::FirstSessionPageName + 4));
        AddPage(5, new CTermoraKybdDialog(m_profile, *this, area),
                LoadResourceString(dialogtext::FirstSessionPageName + 5));
        AddPage(6, new CTermoraToolbarsDialog(m_profile, *this, area),
                LoadResourceString(dialogtext::FirstSessionPageName + 6));
        AddPage(7, new CTermoraFirewallDialog(m_profile, *this, area),
                LoadResourceString(dialogtext::FirstSessionPageName + 7));
        AddPage(8, new CSetupSSLDialog(m_profile, *this, area),
                LoadResourceString(dialogtext::FirstSessionPageName + 8));
        // Tab goes from the list of pages into the page, and from there to the dialog's
        // buttons drawn below it.
        TabChain::MoveAfter(*m_pageList, *m_pageFrame);
    }
    // The list is as wide as its longest name.
    m_pageList->setFixedWidth(m_pageList->sizeHintForColumn(0) + 2 * m_pageList->frameWidth() + 8);
    m_loading = false;

    // The requested page is given by its dialog id, not by its row; an id that is not in the list
    // opens row 0.
    int first = 0;
    for (int row = 0; row < m_pageList->count(); ++row) {
        if (m_pageList->item(row)->data(Qt::UserRole).toUInt() == m_requestedPage) {
            first = row;
            break;
        }
    }
    ShowPage(first);
    setWindowTitle(FormatString(LoadResourceString(dialogtext::SessionSetupCaption), kProgram));
    m_helpButton->setEnabled(bool(m_help));
    m_modified = false;
    m_apply->setEnabled(false);
}

// The frame owns the page through its layout; m_pages only points to it. The page stays hidden
// until ShowPage loads it, since the pages lie in the same grid cell.
void CTermoraEditSessionDialog::AddPage(int index, SessionSettingsPage* page, const QString& name)
{
    m_pages[index] = page;
    page->hide();
    static_cast<QGridLayout*>(m_pageFrame->layout())->addWidget(page, 0, 0);
    auto* item = new QListWidgetItem(name);
    item->setData(Qt::UserRole, unsigned(page->DialogId()));
    m_pageList->insertItem(index, item);
}

void CTermoraEditSessionDialog::SetModified(bool modified)
{
    m_modified = modified;
    m_apply->setEnabled(modified);
}

// Changes the button but not m_modified, so AskSaveChanges does not count it as a change.
void CTermoraEditSessionDialog::EnableApply(bool enabled)
{
    m_apply->setEnabled(enabled);
}

void CTermoraEditSessionDialog::Help(std::uint32_t topic)
{
    if (m_help)
        m_help(topic);
}

void CTermoraEditSessionDialog::ApplySettings(CTermoraSessionProfile* profile)
{
    if (m_applySettings)
        m_applySettings(profile);
}

// Stops at the first page that answers false and brings it to the front; pages later in kSendOrder
// do not get the message. The switch goes through ShowPage, so it happens only if the page on view
// lets itself be stored.
bool CTermoraEditSessionDialog::SendToPages(
    const std::function<bool(SessionSettingsPage&)>& message)
{
    for (int index : kSendOrder) {
        SessionSettingsPage* page = Page(index);
        if (page && !message(*page)) {
            ShowPage(index);
            return false;
        }
    }
    return true;
}

bool CTermoraEditSessionDialog::StorePages()
{
    m_sessionName = m_sessionBox->currentText().isEmpty() ? m_sessionName
                                                          : m_sessionBox->currentText();
    return SendToPages([](SessionSettingsPage& page) { return page.OnPageStore(); });
}

// Stores the page being left before loading the next, because they share m_profile and the new one
// must see the old one's edits. If the old page refuses, nothing has changed yet and false comes
// back. Asking for the page already on view does not reload it.
bool CTermoraEditSessionDialog::ShowPage(int index)
{
    SessionSettingsPage* page = Page(index);
    if (!page)
        return false;
    if (page == m_currentPage)
        return true;
    if (m_currentPage) {
        if (!m_currentPage->OnPageStore())
            return false;
        m_currentPage->hide();
    }
    m_currentPage = page;
    // A page that declines to load still becomes the current one, but stays hidden and leaves the
    // frame empty.
    if (page->OnPageLoad(m_profile)) {
        page->show();
        page->setFocus();
    } else {
        page->hide();
    }
    // Moving the row emits currentRowChanged; m_loading keeps OnSelectPage from acting on it.
    m_loading = true;
    m_pageList->setCurrentRow(index);
    m_loading = false;
    m_pageFrame->setTitle(m_pageList->item(index)->text());
    m_currentIndex = index;
    m_currentPageId = std::uint16_t(m_pageList->item(index)->data(Qt::UserRole).toUInt());
    return true;
}

void CTermoraEditSessionDialog::OnSelectPage(int row)
{
    if (m_loading || row < 0)
        return;
    // The list has already moved when this runs, so a refused switch means putting the row back to
    // the page still on view.
    if (row < int(m_pages.size()) && !ShowPage(row)) {
        m_loading = true;
        m_pageList->setCurrentRow(m_currentIndex);
        m_loading = false;
    }
}

void CTermoraEditSessionDialog::UpdateDeleteButton()
{
    // Deleting needs a stored profile that no open session uses. The count may change after this,
    // so OnDelete tests it again.
    m_delete->setEnabled(m_selected && m_selected->OpenSessionCount == 0);
}

// The hidden pages are loaded too, since SendToPages later asks them to store and they would
// otherwise still show the previous session's values. Only the page on view may become visible.
void CTermoraEditSessionDialog::LoadIntoPages()
{
    for (int index : kSendOrder) {
        if (SessionSettingsPage* page = Page(index)) {
            const bool shown = page->OnPageLoad(m_profile);
            if (page == m_currentPage)
                page->setVisible(shown);
        }
    }
}

void CTermoraEditSessionDialog::LoadProfile(const std::shared_ptr<CTermoraSessionProfile>& stored)
{
    m_selected = stored;
    if (stored)
        m_profile.CopyFrom(*stored);
    SetModified(false);
    UpdateDeleteButton();
    LoadIntoPages();
}

void CTermoraEditSessionDialog::OnSelectSession(int index)
{
    if (m_loading || index < 0)
        return;
    // Read before anything else, as StoreProfile can refill the box and lose the choice.
    const QString chosen = m_sessionBox->itemText(index);
    if (m_selected) {
        // Not StorePages: the box already shows the new choice, which would be taken as the name
        // of the session being left.
        if (!SendToPages([](SessionSettingsPage& page) { return page.OnPageStore(); })) {
            m_sessionName = m_profile.Name;
            m_sessionBox->setCurrentIndex(
                m_sessionBox->findText(m_sessionName, Qt::MatchFixedString));
            return;
        }
        // Has to come before LoadProfile, which overwrites the working copy. An answer other than
        // Yes drops the changes.
        AskSaveChanges();
    }
    m_sessionName = chosen;
    LoadProfile(m_store.FindSessionProfile(chosen));
}

void CTermoraEditSessionDialog::AskSaveChanges()
{
    if (!m_modified)
        return;
    const int answer = platform::messageBox(
        FormatString(LoadResourceString(dialogtext::SaveChanges), m_profile.Name), QString(),
        platform::MB_YESNO | platform::MB_ICONQUESTION, this);
    if (answer == platform::IDYES)
        StoreProfile();
}

// Looks for the stored profile by the working copy's name. If found, it is updated in place, so
// pointers to it stay valid; otherwise a copy is added and becomes m_selected. Save runs in both
// cases.
bool CTermoraEditSessionDialog::StoreProfile()
{
    std::shared_ptr<CTermoraSessionProfile> stored = m_store.FindSessionProfile(m_profile.Name);
    if (stored) {
        if (m_modified) {
            // The number of open sessions belongs to the stored profile, so it is kept across the
            // copy. With 2 sessions open and 0 in the working copy it must still read 2, or
            // OnDelete would let the profile go.
            const std::int16_t openSessions = stored->OpenSessionCount;
            stored->CopyFrom(m_profile);
            stored->OpenSessionCount = openSessions;
            stored->Modified = true;
            SetModified(false);
        }
        ApplySettings(stored.get());
    } else {
        auto created = std::make_shared<CTermoraSessionProfile>(m_profile);
        created->Modified = true;
        m_selected = created;
        SetModified(false);
        m_store.AddSessionProfile(created, false);
        m_loading = true;
        QStringList names;
        for (int i = 0; i < m_sessionBox->count(); ++i)
            names.append(m_sessionBox->itemText(i));
        // The list is rebuilt to put the new name at its sorted place, in the order StartDialog
        // uses.
        names.append(m_sessionName);
        names.sort(Qt::CaseInsensitive);
        m_sessionBox->clear();
        m_sessionBox->addItems(names);
        m_sessionBox->setCurrentIndex(m_sessionBox->findText(m_sessionName, Qt::MatchFixedString));
        m_loading = false;
        UpdateDeleteButton();
    }
    return m_store.Save() == 0;
}

bool CTermoraEditSessionDialog::Apply()
{
    // Without a stored profile there is nothing to update, so the settings need a name first.
    // OnSaveAs returns nothing; whether it went through shows in m_selected.
    if (!m_selected) {
        OnSaveAs();
        return m_selected != nullptr;
    }
    if (!StorePages())
        return false;
    // A second round, sent only once the pages have all stored, so OnPageApplied runs on the
    // complete profile.
    if (!SendToPages([](SessionSettingsPage& page) { return page.OnPageApplied(); }))
        return false;
    StoreProfile();
    return true;
}

void CTermoraEditSessionDialog::OnApply()
{
    Apply();
    m_apply->setEnabled(false);
}

void CTermoraEditSessionDialog::accept()
{
    if (!Apply())
        return;
    // StoreProfile saved before the name changed, so a new name needs a save of its own.
    if (m_store.configuration.sessionName != m_sessionName) {
        m_store.configuration.sessionName = m_sessionName;
        m_store.Save();
    }
    QDialog::accept();
}

void CTermoraEditSessionDialog::OnSaveAs()
{
    if (!StorePages())
        return;
    const QString proposal = proposedName(m_profile.Host);
    CTermoraSaveAsDialog names(kProgram, this);
    // The current session's name is not proposed for its own copy; the field starts empty then.
    names.name = proposal != m_sessionName ? proposal : QString();
    while (platform::runModalDialog(names) == QDialog::Accepted) {
        const QString name = names.Name();
        if (m_store.FindSessionProfile(name)) {
            warn(this, LoadResourceString(dialogtext::NameExists));
            continue;
        }
        // The file name is tried out on a temporary copy, so a refusal leaves the working profile
        // with its own name and file name. A file can exist in the data folder although no profile
        // has the name.
        CTermoraSessionProfile probe(m_profile);
        probe.FileName.clear();
        probe.SetName(m_store, name);
        const QString fileName = probe.GetFileName();
        if (QFileInfo::exists(m_store.DataFolder() + fileName)) {
            warn(this, FormatString(LoadResourceString(dialogtext::FileExists), fileName));
            continue;
        }
        m_sessionName = name;
        m_profile.FileName.clear();
        m_profile.SetName(m_store, name);
        m_profile.OpenSessionCount = 0;
        // The copy becomes a profile of its own: it is stored whatever the flag said.
        m_modified = true;
        // The name was found free above, so this takes StoreProfile's branch for a new profile,
        // which also sets m_selected.
        StoreProfile();
        return;
    }
}

void CTermoraEditSessionDialog::OnDelete()
{
    if (!StorePages() || !m_selected)
        return;
    if (m_selected->OpenSessionCount != 0) {
        warn(this, LoadResourceString(dialogtext::DeleteActiveSession));
        return;
    }
    if (!m_store.DeleteSessionProfile(m_sessionName, true))
        return;
    m_selected.reset();
    m_loading = true;
    int position = m_sessionBox->findText(m_sessionName, Qt::MatchFixedString);
    if (position >= 0)
        m_sessionBox->removeItem(position);
    // After the removal the same position holds the next session: deleting 1 of 0 to 2 selects
    // what was 2. Deleting 2 leaves a count of 2 and so goes to the first.
    if (position >= m_sessionBox->count())
        position = 0;
    m_sessionBox->setCurrentIndex(m_sessionBox->count() > 0 ? position : -1);
    m_loading = false;
    // With no session left, the working copy goes back to defaults without a name. m_selected
    // stays null, so Apply will go through Save As.
    if (m_sessionBox->count() == 0) {
        m_profile.SetDefaults(m_store);
        m_profile.Name.clear();
        m_profile.FileName.clear();
        if (m_currentPage)
            m_currentPage->OnPageLoad(m_profile);
        m_sessionName.clear();
        m_sessionBox->setEditText(QString());
        SetModified(false);
        UpdateDeleteButton();
    } else {
        m_sessionName = m_sessionBox->currentText();
        // There is no question about changes here: they belonged to the deleted session.
        LoadProfile(m_store.FindSessionProfile(m_sessionName));
    }
    m_sessionBox->setFocus();
}

void CTermoraEditSessionDialog::OnHelp()
{
    if (m_currentPage)
        m_currentPage->OnPageHelp();
}
