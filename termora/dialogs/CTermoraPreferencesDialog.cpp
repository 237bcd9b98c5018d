/*
 * Edits the program-wide preferences on copies and writes them to the store only when the dialog
 * is accepted. The constructor takes the code page and the preference bits from the store, and
 * LoadPreferenceBits shows them together with the configuration folder. The browse buttons change
 * only the dialog's own copy or field. accept first settles whether the folder is usable, then
 * saves the code page and the bits, and last deals with the files and the folder setting. A
 * refused folder therefore leaves the store untouched and the dialog open.
 */
#include "termora/dialogs/CTermoraPreferencesDialog.h"

#include "common/CTermoraCodePageDialog.h"
#include "common/DialogButtons.h"
#include "common/ErrorText.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ShellCommands.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/dialogs/HelpTopics.h"
#include "termora/dialogs/PreferencesEnvironment.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/ProgramConfiguration.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bits = ProgramConfiguration;
using Control = CTermoraPreferencesDialog::Control;
// In the order of the Preferences bits 0 to 8, then bits 10, 9 and 14.
constexpr CTermoraPreferencesDialog::Check kChecks[] = {
    {Control::ShowConnectDialogAtStart, Bits::kShowConnectDialogAtStart},
    {Control::TerminateWithLastSession, Bits::kTerminateWithLastSession},
    {Control::WarnWhenHostCloses, Bits::kWarnWhenHostCloses},
    {Control::ConfirmSessionClose, Bits::kConfirmSessionClose},
    {Control::ConfirmTerminateWhileConnected, Bits::kConfirmTerminateWhileConnected},
    {Control::ShowFullScreenInstructions, Bits::kShowFullScreenInstructions},
    {Control::FullScreenKeepsSessionBars, Bits::kFullScreenKeepsSessionBars},
    {Control::FullScreenMenuBar, Bits::kFullScreenMenuBar},
    {Control::AlwaysOnTop, Bits::kAlwaysOnTop},
    {Control::SessionInNewWindow, Bits::kSessionInNewWindow},
    {Control::NoSessionTabs, Bits::kNoSessionTabs},
    {Control::SessionTabsAbove, Bits::kSessionTabsAbove},
};

// The boxes as the dialog shows them: the group each stands in, its bit and its text.
struct CheckRow
{
    // Rows of one group must stand next to each other, because the constructor starts a new group
    // box whenever this text differs from that of the row before.
    const char* group;
    std::uint32_t bit;
    const char* text;
};
// Holds the same twelve bits as kChecks, and has to: a bit listed only there would have no box,
// and CheckFor would give null to code that uses the result unchecked.
constexpr CheckRow kRows[] = {
    {"Application Startup", Bits::kShowConnectDialogAtStart, "Show Connect dialog box at startup"},
    {"Application Termination", Bits::kTerminateWithLastSession,
     "Terminate automatically when the last session closes"},
    {"Application Termination", Bits::kConfirmTerminateWhileConnected,
     "Ask for confirmation before terminating if sessions are still connected"},
    {"Session Termination", Bits::kWarnWhenHostCloses, "Warn me when the host closes a session"},
    {"Session Termination", Bits::kConfirmSessionClose, "Ask for confirmation if I close a session"},
    {"Full Screen mode", Bits::kShowFullScreenInstructions,
     "Show instructions when going to full screen mode"},
    {"Full Screen mode", Bits::kFullScreenKeepsSessionBars,
     "Honor session settings for toolbar, status bar and OIA"},
    {"Full Screen mode", Bits::kFullScreenMenuBar, "Display main menu bar"},
    {"Application Window", Bits::kAlwaysOnTop, "Always on top"},
    {"Application Window", Bits::kSessionInNewWindow, "Start each session in a new window"},
    {"Application Window", Bits::kNoSessionTabs, "Don't show session tabs (requires restart)"},
    {"Application Window", Bits::kSessionTabsAbove,
     "Session tabs above terminal window (requires restart)"},
};

// Gives the control id that belongs to a preference bit, or 0 for a bit that kChecks does not
// list.
int CheckId(std::uint32_t bit)
{
    for (const CTermoraPreferencesDialog::Check& c : kChecks) {
        if (c.bit == bit)
            return c.id;
    }
    return 0;
}

} // namespace

// Compares what two paths lead to, not only how they are spelt. Equal text is enough by itself,
// even for a folder that does not exist or for two empty paths.
bool CTermoraPreferencesDialog::SameFolder(const QString& one, const QString& other)
{
    if (one == other)
        return true;
    struct stat a{};
    struct stat b{};
    // stat follows links, and device and inode together identify a folder, so "/data/cfg/" and
    // "/data/./cfg/" count as the same. If either path cannot be read, the answer is false.
    return ::stat(QFile::encodeName(one).constData(), &a) == 0
           && ::stat(QFile::encodeName(other).constData(), &b) == 0 && a.st_dev == b.st_dev
           && a.st_ino == b.st_ino;
}

std::span<const CTermoraPreferencesDialog::Check> CTermoraPreferencesDialog::Checks()
{
    return kChecks;
}

// Takes m_preferences as a copy, against which the boxes are filled and from which accept starts.
// The boxes must exist before the connection between the two tab boxes is made and before
// LoadPreferenceBits runs, since both find them by object name.
CTermoraPreferencesDialog::CTermoraPreferencesDialog(CTermoraPersistentData& store,
                                                     PreferencesEnvironment& environment,
                                                     QWidget* parent)
    : QDialog(parent), m_store(store), m_environment(environment),
      m_preferences(store.configuration.preferences)
{
    SetControlId(this, Control::Dialog);
    if (!store.configuration.defaultCodePage.isEmpty())
        m_codePage.LoadFile(store.configuration.defaultCodePage);

    auto* layout = new QVBoxLayout(this);
    auto* files = new QGridLayout;
    m_codePageText = new QLineEdit(this);
    SetControlId(m_codePageText, Control::CodePage);
    // The field shows the code page's description, not a path, so it cannot be typed into; a
    // change goes through Browse.
    m_codePageText->setReadOnly(true);
    auto* browseCodePage = new QPushButton(QStringLiteral("Browse..."), this);
    SetControlId(browseCodePage, Control::CodePageBrowse);
    browseCodePage->setAutoDefault(false);
    m_folder = new QLineEdit(this);
    SetControlId(m_folder, Control::Folder);
    auto* browseFolder = new QPushButton(QStringLiteral("Browse..."), this);
    SetControlId(browseFolder, Control::FolderBrowse);
    browseFolder->setAutoDefault(false);
    files->addWidget(new QLabel(QStringLiteral("Default Host Code Page:"), this), 0, 0, 1, 2);
    files->addWidget(m_codePageText, 1, 0);
    files->addWidget(browseCodePage, 1, 1);
    files->addWidget(
        new QLabel(QStringLiteral("Configuration Files Folder (change requires restart):"), this),
        2, 0, 1, 2);
    files->addWidget(m_folder, 3, 0);
    files->addWidget(browseFolder, 3, 1);
    layout->addLayout(files);

    QGroupBox* box = nullptr;
    QVBoxLayout* boxLayout = nullptr;
    for (const CheckRow& row : kRows) {
        // The first row, or a row with a new group name, opens the next group box. The two
        // Application Termination rows thus share one box, and the Session Termination row after
        // them starts another.
        if (!box || box->title() != QLatin1String(row.group)) {
            box = new QGroupBox(QString::fromLatin1(row.group), this);
            boxLayout = new QVBoxLayout(box);
            layout->addWidget(box);
        }
        auto* check = new QCheckBox(QString::fromLatin1(row.text), box);
        // The id becomes the object name by which CheckFor finds the box later; no pointers to the
        // boxes are kept.
        SetControlId(check, CheckId(row.bit));
        boxLayout->addWidget(check);
    }
    QDialogButtonBox* buttons = DialogButtons::OkCancel(*this);
    QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    SetControlId(help, Control::Help);
    layout->addWidget(buttons);

    connect(browseCodePage, &QPushButton::clicked, this,
            &CTermoraPreferencesDialog::OnBrowseCodePage);
    connect(browseFolder, &QPushButton::clicked, this, &CTermoraPreferencesDialog::OnBrowseFolder);
    connect(help, &QPushButton::clicked, this,
            [this] { m_environment.Help(helptopic::Preferences); });
    // The place of the tabs means nothing without tabs, so that box is greyed while this one is
    // checked. It keeps its own check mark and can be used again when tabs come back.
    connect(CheckFor(Bits::kNoSessionTabs), &QCheckBox::toggled, this,
            [this](bool noTabs) { CheckFor(Bits::kSessionTabsAbove)->setEnabled(!noTabs); });

    LoadPreferenceBits();
    setWindowTitle(FormatString(LoadResourceString(dialogtext::PreferencesCaption), "Termora"));
}

// Searches the dialog's children by object name, and gives null if no box carries the bit.
QCheckBox* CTermoraPreferencesDialog::CheckFor(std::uint32_t bit) const
{
    return findChild<QCheckBox*>(ControlName(CheckId(bit)));
}

bool CTermoraPreferencesDialog::DoModal()
{
    return platform::runModalDialog(*this) == QDialog::Accepted;
}

// Fills the fields and boxes from the dialog's copies and the environment.
void CTermoraPreferencesDialog::LoadPreferenceBits()
{
    m_codePageText->setText(m_codePage.GetDescription());
    for (const Check& c : kChecks)
        CheckFor(c.bit)->setChecked((m_preferences & c.bit) != 0);
    // toggled is sent only when a check state changes, so the box state is set here as well and
    // does not depend on the signal during filling.
    CheckFor(Bits::kSessionTabsAbove)->setEnabled((m_preferences & Bits::kNoSessionTabs) == 0);
    QString folder = m_environment.DataPathSetting();
    // Kept as the settings hold it, empty included, because accept must tell a folder that was set
    // from the current folder shown in its place.
    m_folderSetting = folder;
    if (folder.isEmpty())
        folder = m_environment.CurrentDataFolder();
    m_folder->setText(folder);
}

// Changes m_codePage only; the store gets the new path in accept, so Cancel drops the choice.
void CTermoraPreferencesDialog::OnBrowseCodePage()
{
    CTermoraCodePageDialog dialog(this, true);
    dialog.SetInitialPath(m_codePage.GetFilePath());
    dialog.SetDefaultFolder(m_environment.InstallFolder());
    if (platform::runModalDialog(dialog) != QDialog::Accepted)
        return;
    const CTermoraCodePage& chosen = dialog.GetCodePage();
    if (chosen.GetDescription() == m_codePage.GetDescription())
        return;
    m_codePage.LoadFile(chosen.GetFilePath());
    m_codePageText->setText(m_codePage.GetDescription());
}

// Puts the chosen folder in the field and no more. It goes through the same checks in accept as a
// typed one.
void CTermoraPreferencesDialog::OnBrowseFolder()
{
    const QString chosen =
        BrowseForFolder(this, m_folder->text(), LoadResourceString(dialogtext::SelectConfigFolder));
    if (!chosen.isEmpty() && chosen != m_folder->text())
        m_folder->setText(chosen);
}

// Turns what the user typed into a folder path that ends in "/", or gives an empty string when
// there is none. With the home folder "/home/user", "~" becomes "/home/user/", and both "cfg" and
// "~\cfg" become "/home/user/cfg/".
QString CTermoraPreferencesDialog::NormalizeFolder(const QString& text)
{
    if (text.isEmpty())
        return QString();
    QString folder = text;
    // Done first, so that the tests below need to know only one separator.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A folder given from the home folder: "~", "~/name", or a relative path.
    if (folder == QLatin1String("~") || folder.startsWith(QLatin1String("~/")))
        folder = QDir::homePath() + folder.mid(1);
    else if (QDir::isRelativePath(folder))
        folder = QDir::home().filePath(folder);
    // A path that names a file stands for the file's folder.
    if (!folder.endsWith(QLatin1Char('/'))) {
        const QFileInfo named(folder);
        // Only an existing file is cut back: "/data/cfg/notes.txt" has its last slash at index 9,
        // and the first ten characters, "/data/cfg/", remain. A name that does not exist yet is
        // kept whole, as a folder that may be created.
        if (named.exists() && !named.isDir())
            folder = folder.left(folder.lastIndexOf(QLatin1Char('/')) + 1);
    }
    if (folder.isEmpty())
        return QString();
    // One fixed ending lets accept compare two normalized paths as text, with "/data/cfg" and
    // "/data/cfg/" coming out equal.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The order matters: the folder is checked, created if need be and tested for writing before
// anything goes into the store. Each refusal returns without calling QDialog::accept, which keeps
// the dialog open with the field in focus.
void CTermoraPreferencesDialog::accept()
{
    auto refuse = [this] {
        platform::messageBox(LoadResourceString(dialogtext::InvalidConfigFolder), QString(),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
        m_folder->setFocus();
    };
    const QString folder = NormalizeFolder(m_folder->text());
    const QString current = m_environment.CurrentDataFolder();
    // Without a data folder (none was left at start) the field starts empty: left so, it changes
    // nothing.
    if (folder.isEmpty() && !(current.isEmpty() && m_folder->text().isEmpty())) {
        refuse();
        return;
    }
    // The field shows the full path from here on, so the user sees which folder a message is
    // about.
    m_folder->setText(folder);
    // The current folder spelt otherwise (a link, "./") is no change: nothing to copy onto itself.
    // Nor is the folder the settings name, left as shown: one that was not used at start (refused,
    // or not made) stays set as the user set it, and is looked at again at the next start.
    const bool moved = !folder.isEmpty() && !SameFolder(folder, current)
                       && !(!m_folderSetting.isEmpty() && folder == NormalizeFolder(m_folderSetting));
    const auto refuseBecause = [&](const QString& cause) {
        platform::messageBox(
            FormatString(LoadResourceString(dialogtext::ConfigFolderNotWritable), folder, cause),
            QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
        m_folder->setFocus();
    };
    QString refusal;
    // A folder is created only for a real move. A result other than 0 is a failure, and refusal
    // holds the cause if one was given; otherwise the general message is shown.
    if (moved && m_environment.CreateFolder(folder, refusal) != 0) {
        // A folder that is not the user's own, or that other users may write, is refused by
        // name: the profiles read from it next time would be anyone's.
        if (refusal.isEmpty())
            refuse();
        else
            refuseBecause(refusal);
        return;
    }
    // A folder the user cannot write would keep none of the settings, and the next start would
    // find no profiles there: it is refused by name, with the cause.
    if (moved && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        // errno is read while the argument is built, before the message box opens, because later
        // calls may overwrite it. Both rights are tested above since making a file in a folder
        // needs write and search permission.
        refuseBecause(GetSystemErrorText(static_cast<std::uint32_t>(errno)).trimmed());
        return;
    }

    // Remembered so that a change of code page is saved even when no box has changed, with one
    // Save for both.
    bool codePageChanged = false;
    if (m_store.configuration.defaultCodePage != m_codePage.GetFilePath()) {
        m_store.configuration.defaultCodePage = m_codePage.GetFilePath();
        // Called after the new path is in the configuration, so that whatever reads it there finds
        // the new value.
        m_environment.ApplySettings();
        codePageChanged = true;
    }
    // Starts from the old bits, so those without a box survive. With bits 0 and 12 set (0x1001),
    // clearing the box of bit 0 leaves 0x1000.
    std::uint32_t preferences = m_preferences;
    for (const Check& c : kChecks) {
        // A greyed box counts by its check mark too, so the choice of tabs above the window is
        // kept while tabs are switched off.
        if (CheckFor(c.bit)->isChecked())
            preferences |= c.bit;
        else
            preferences &= ~c.bit;
    }
    if (preferences != m_store.configuration.preferences) {
        m_store.configuration.preferences = preferences;
        m_store.Save();
    } else if (codePageChanged) {
        m_store.Save();
    }

    // The folder comes last, after the store has been saved, so files copied from the current
    // folder can include the settings just made.
    if (moved) {
        bool copyFailed = false;
        // Without a data folder (none was left at start) there are no files to move.
        if (!current.isEmpty()
            && platform::messageBox(LoadResourceString(dialogtext::MoveConfigFiles), QString(),
                                    platform::MB_YESNO | platform::MB_ICONQUESTION,
                                    this) == platform::IDYES)
            copyFailed = !m_environment.CopyConfigurationFiles(current, folder);
        // Answering No still switches the setting to the new folder and leaves the files where
        // they are. After a failed copy the setting is not written, so it goes on naming the
        // folder it named before.
        if (!copyFailed) {
            m_environment.WriteDataPathSetting(folder);
            platform::messageBox(
                FormatString(LoadResourceString(dialogtext::RestartNote), "Termora"), QString(),
                platform::MB_OK | platform::MB_ICONINFORMATION, this);
        }
    }
    // Reached after a failed copy as well: the code page and the preferences have been saved by
    // then, and the dialog closes as accepted.
    QDialog::accept();
}
