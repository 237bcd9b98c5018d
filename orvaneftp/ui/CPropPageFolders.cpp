/*
 * Edits the program's five folders, each with a line edit and a browse button. UpdateData moves
 * the text between m_folders and the edits, TakeFolders fills m_folders from the application, and
 * OnApply gives the changed entries back. Both arrays are indexed by the Folder value, not by the
 * order on the page. TakeFolders has to run before the page is first shown, since showing it
 * copies m_folders into the edits.
 */
#include "orvaneftp/ui/CPropPageFolders.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ShellCommands.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "platform/MessageBox.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct FolderControls
{
    // Indexes m_edits and m_folders too, so the table can have its own order: kSessions comes
    // first on the page but has index 3.
    CPropPageFolders::Folder folder;
    const char* title;
    int edit;
    int button;
    uint16_t browseTitle;
};

// In the page's order from the top.
constexpr FolderControls kControls[] = {
    {CPropPageFolders::kSessions, "Session Profiles", 1122, 1119, ftpuitext::SelectSessionsFolder},
    {CPropPageFolders::kScripts, "Script Files", 1121, 1118, ftpuitext::SelectScriptsFolder},
    {CPropPageFolders::kLog, "Log Files", 1066, 1076, ftpuitext::SelectLogFolder},
    {CPropPageFolders::kQueues, "Queues", 1116, 1117, ftpuitext::SelectQueuesFolder},
    {CPropPageFolders::kTemp, "Temporary Files", 1123, 1120, ftpuitext::SelectTempFolder},
};

const FolderControls& ControlsOf(CPropPageFolders::Folder folder)
{
    for (const FolderControls& controls : kControls) {
        if (controls.folder == folder)
            return controls;
    }
    // Each of the five folders has a row above, so this is reached only for a value outside the
    // enum.
    return kControls[0];
}

} // namespace

CPropPageFolders::CPropPageFolders(COrvaneftpApp& app, QWidget* parent)
    : CProgramPropertyPage(app, parent), chooseFolder(BrowseForFolder)
{
    setObjectName(QStringLiteral("102"));
    auto* layout = new QVBoxLayout(this);
    for (const FolderControls& controls : kControls) {
        auto* box = new QGroupBox(QString::fromLatin1(controls.title), this);
        auto* row = new QHBoxLayout(box);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(controls.edit));
        auto* button = new QPushButton(QStringLiteral("..."), this);
        button->setObjectName(QString::number(controls.button));
        button->setMaximumWidth(40);
        row->addWidget(edit);
        row->addWidget(button);
        layout->addWidget(box);
        m_edits[size_t(controls.folder)] = edit;
        const Folder folder = controls.folder;
        // textEdited is raised by the user's typing but not by setText, so filling the fields does
        // not mark the page as modified.
        connect(edit, &QLineEdit::textEdited, this, [this] { SetModified(); });
        connect(button, &QPushButton::clicked, this, [this, folder] { Browse(folder); });
    }
    layout->addStretch(1);
}

void CPropPageFolders::TakeFolders()
{
    // The order must follow the Folder values, because the folders are looked up by that number.
    m_folders = {m_app.LogFolder(), m_app.QueuesFolder(), m_app.ScriptsFolder(),
                 m_app.SessionsFolder(), m_app.TempFolder()};
}

void CPropPageFolders::OnInitDialog()
{
    m_applied = false;
    UpdateData(false);
}

void CPropPageFolders::UpdateData(bool fromControls)
{
    for (size_t index = 0; index < m_edits.size(); ++index) {
        if (fromControls)
            m_folders[index] = m_edits[index]->text();
        else
            m_edits[index]->setText(m_folders[index]);
    }
}

void CPropPageFolders::Browse(Folder folder)
{
    // Takes in what has been typed in the other fields; the refill below writes all five edits and
    // would otherwise undo it.
    UpdateData(true);
    QString& text = m_folders[size_t(folder)];
    const QString chosen = chooseFolder(this, LoadResourceString(ControlsOf(folder).browseTitle), text);
    // A cancelled picker gives an empty string, which has no final slash, so the page stays as it
    // was.
    if (!chosen.endsWith(u'/') || chosen == text)
        return;
    text = chosen;
    UpdateData(false);
    // setText does not raise textEdited, so the change has to be reported here.
    SetModified();
}

bool CPropPageFolders::CheckFolder(const QString& text, QLineEdit* control)
{
    QString failure;
    if (COrvaneftpApp::CreateFolder(text, &failure) == 0)
        return true;
    platform::messageBox(FormatString(LoadResourceString(ftpuitext::InvalidFolderPath), text, failure),
                         QString::fromLatin1(COrvaneftpApp::kProductName), platform::MB_OK);
    control->setFocus(Qt::OtherFocusReason);
    return false;
}

QString CPropPageFolders::AbsoluteFolder(const QString& text)
{
    // An empty text stays empty instead of becoming the home folder, so OnApply can still match it
    // with a folder the run has none of.
    if (text.isEmpty() || text.startsWith(u'/'))
        return text;
    if (text == u"~" || text.startsWith(QStringLiteral("~/")))
        return QDir::homePath() + text.mid(1);
    // With a home of /home/u, "logs" gives /home/u/logs. "~x/logs" also counts as relative and
    // gives /home/u/~x/logs.
    return QDir::home().filePath(text);
}

bool CPropPageFolders::OnApply()
{
    // Until the page has been shown its edits are empty, and reading them would wipe the folders
    // from TakeFolders.
    if (WasShown())
        UpdateData(true);
    // A relative folder is one below the home folder, whatever folder the program runs in.
    for (QString& folder : m_folders)
        folder = AbsoluteFolder(folder);
    struct Access
    {
        Folder folder;
        QString (*get)(COrvaneftpApp& app);
        bool (COrvaneftpApp::*set)(const QString&);
    };
    static constexpr Access kAccess[] = {
        {kLog, [](COrvaneftpApp& app) { return app.LogFolder(); }, &COrvaneftpApp::SetLogFolder},
        {kQueues, [](COrvaneftpApp& app) { return app.QueuesFolder(); },
         &COrvaneftpApp::SetQueuesFolder},
        {kScripts, [](COrvaneftpApp& app) { return app.ScriptsFolder(); },
         &COrvaneftpApp::SetScriptsFolder},
        {kSessions, [](COrvaneftpApp& app) { return app.SessionsFolder(); },
         &COrvaneftpApp::SetSessionsFolder},
        {kTemp, [](COrvaneftpApp& app) { return app.TempFolder(); }, &COrvaneftpApp::SetTempFolder}};
    // A field left as the run has its folder (none included, when none was left at start)
    // changes nothing: the settings keep what they hold, a folder refused at start as the user
    // set it too.
    const auto unchanged = [this](const Access& access) {
        return m_folders[size_t(access.folder)] == access.get(m_app);
    };
    // The changed folders are all checked before the first one is set, so a refusal leaves the
    // application's folders untouched, though folders checked earlier may already have been made
    // on disk. The order is kLog to kTemp, not the page's.
    for (const Access& access : kAccess) {
        if (!unchanged(access) && !CheckFolder(m_folders[size_t(access.folder)], Edit(access.folder)))
            return false;
    }
    for (const Access& access : kAccess) {
        if (!unchanged(access))
            (m_app.*access.set)(m_folders[size_t(access.folder)]);
    }
    m_applied = true;
    return CProgramPropertyPage::OnApply();
}
