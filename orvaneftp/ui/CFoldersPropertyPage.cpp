/*
 * Edits the folders, script, filters and listing options of a session. Load copies the profile
 * into the controls, Validate checks the local paths and tidies the remote one, and Store reads
 * the controls again and passes them to the session's setters. The two "Last opened folder" boxes
 * lock the matching folder field through UpdateFolderFields but leave its text in place, so the
 * text is still checked and stored.
 */
#include "orvaneftp/ui/CFoldersPropertyPage.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/ui/HostLoginFields.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

using Session = CFtpPersistentSession;

CFoldersPropertyPage::CFoldersPropertyPage(COrvaneftpApp& app, CFtpPersistentSession* session,
                                           QWidget* parent)
    : CSessionPropertyPage(app, session, parent)
{
    setObjectName(QStringLiteral("CFoldersPropertyPage"));
    auto* form = new QFormLayout(this);
    // Made in the order they are drawn, which is the order Tab takes.
    m_localFolder = NamedEdit(this, 1007);
    m_browseLocal = new QPushButton(QStringLiteral("Browse..."), this);
    m_browseLocal->setObjectName(QStringLiteral("3"));
    m_lastLocal = NamedCheck(this, "Last opened folder", 1006);
    m_remoteFolder = NamedEdit(this, 1009);
    m_lastRemote = NamedCheck(this, "Last opened folder", 1008);
    m_script = NamedEdit(this, 1011);
    auto* browseScript = new QPushButton(QStringLiteral("Browse..."), this);
    browseScript->setObjectName(QStringLiteral("4"));
    m_localFilter = NamedEdit(this, 1067);
    m_remoteFilter = NamedEdit(this, 1069);
    m_autoRefresh = NamedCheck(this, "Automatic refresh", 1035);
    m_useIndex = NamedCheck(this, "Use index.txt", 1036);
    auto* localRow = new QHBoxLayout;
    // The stretch of 1 gives the field the spare width and leaves the button at its own size.
    localRow->addWidget(m_localFolder, 1);
    localRow->addWidget(m_browseLocal);
    auto* scriptRow = new QHBoxLayout;
    scriptRow->addWidget(m_script, 1);
    scriptRow->addWidget(browseScript);
    form->addRow(QStringLiteral("Local folder:"), localRow);
    form->addRow(QString(), m_lastLocal);
    form->addRow(QStringLiteral("Remote folder:"), m_remoteFolder);
    form->addRow(QString(), m_lastRemote);
    form->addRow(QStringLiteral("Script file:"), scriptRow);
    form->addRow(QStringLiteral("Local file filter:"), m_localFilter);
    form->addRow(QStringLiteral("Remote file filter:"), m_remoteFilter);
    form->addRow(QString(), m_autoRefresh);
    form->addRow(QString(), m_useIndex);
    connect(m_lastLocal, &QCheckBox::toggled, this, [this] { UpdateFolderFields(); });
    connect(m_lastRemote, &QCheckBox::toggled, this, [this] { UpdateFolderFields(); });
    connect(m_browseLocal, &QPushButton::clicked, this, [this] {
        // The dialog starts in the folder now in the field. Cancel returns an empty text, which
        // must not wipe that field.
        const QString folder = QFileDialog::getExistingDirectory(this, LoadResourceString(ftpuitext::BrowseForFolder),
                                                                 m_localFolder->text());
        if (!folder.isEmpty())
            m_localFolder->setText(folder);
    });
    connect(browseScript, &QPushButton::clicked, this, [this] {
        // Starts in the application's scripts folder whatever the field holds; here too an empty
        // result means Cancel.
        const QString file = QFileDialog::getOpenFileName(this, QString(), m_app.ScriptsFolder());
        if (!file.isEmpty())
            m_script->setText(file);
    });
    WatchEdits();
}

void CFoldersPropertyPage::Load()
{
    const Session& session = *m_session;
    m_lastLocal->setChecked(session.Profile().optionFlags & Session::kOptionLastLocalFolder);
    m_lastRemote->setChecked(session.Profile().optionFlags & Session::kOptionLastRemoteFolder);
    m_autoRefresh->setChecked(session.Profile().optionFlags & Session::kOptionAutoRefresh);
    m_useIndex->setChecked(session.Profile().optionFlags & Session::kOptionFolderDescriptions);
    m_localFolder->setText(session.Profile().localFolder);
    m_remoteFolder->setText(session.Profile().remoteFolder);
    m_script->setText(session.Profile().scriptFile);
    m_localFilter->setText(session.Profile().localFilter);
    m_remoteFilter->setText(session.Profile().remoteFilter);
    // Needed even though the boxes are connected: toggled is not sent when a loaded value equals
    // the one already shown.
    UpdateFolderFields();
}

void CFoldersPropertyPage::UpdateFolderFields()
{
    // Read-only rather than disabled, so the text can still be selected and copied. The button has
    // to be disabled as well, because setText would change even a read-only field.
    m_localFolder->setReadOnly(m_lastLocal->isChecked());
    m_browseLocal->setEnabled(!m_lastLocal->isChecked());
    m_remoteFolder->setReadOnly(m_lastRemote->isChecked());
}

bool CFoldersPropertyPage::Validate()
{
    // An empty folder is accepted. The text is taken with its spaces, as Store does, so the path
    // that was checked is the path that is stored.
    const QString local = m_localFolder->text();
    if (!local.isEmpty()) {
        const QFileInfo folder(local);
        // On Unix the execute permission of a folder is the right to enter it, so a folder that
        // exists but cannot be entered is turned down too.
        if (!folder.isDir() || !folder.isExecutable()) {
            WarnAbout(FormatString(LoadResourceString(ftpuitext::LocalFolderInvalid), local), m_localFolder);
            return false;
        }
    }
    // Remote paths use forward slashes: pub\in becomes pub/in. The result goes back into the field
    // because Store takes the text from there and converts nothing itself. It stays converted even
    // if the script check below fails.
    m_remoteFolder->setText(m_remoteFolder->text().replace(u'\\', u'/'));
    // Blanks around the name are ignored here and in Store, so a field of spaces counts as no
    // script.
    const QString script = m_script->text().trimmed();
    if (!script.isEmpty() && !QFileInfo::exists(script)) {
        WarnAbout(LoadResourceString(ftpuitext::ScriptFileMissing).arg(script), m_script);
        return false;
    }
    return true;
}

void CFoldersPropertyPage::Store()
{
    Session& session = *m_session;
    // Starts from zero, so a box that is not checked hands over a cleared bit instead of the old
    // one.
    uint32_t bits = 0;
    if (m_lastLocal->isChecked())
        bits |= Session::kOptionLastLocalFolder;
    if (m_lastRemote->isChecked())
        bits |= Session::kOptionLastRemoteFolder;
    if (m_autoRefresh->isChecked())
        bits |= Session::kOptionAutoRefresh;
    if (m_useIndex->isChecked())
        bits |= Session::kOptionFolderDescriptions;
    session.SetOptionFlags(0x00400023, bits);
    // Stored even when the last opened folder is to be used, so the typed folder is there again
    // once that box is unchecked.
    session.SetLocalFolder(m_localFolder->text());
    session.SetRemoteFolder(m_remoteFolder->text());
    session.SetFolderOptions(m_script->text().trimmed(), m_localFilter->text(),
                             m_remoteFilter->text());
}
