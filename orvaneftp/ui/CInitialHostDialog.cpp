/*
 * Lets the user pick or name a session and edits its login through one shared session object.
 * DoModal fills the combo from the session files; choosing an entry loads its file into m_session,
 * and ShowProfile copies that into the fields. In the other direction, ValidateAndStore writes the
 * fields into m_session and saves it if it changed, both for Connect and before the advanced sheet
 * opens. m_filling is set while code changes the combo, so that such changes are not taken for
 * typing.
 */
#include "orvaneftp/ui/CInitialHostDialog.h"

#include "common/DialogButtons.h"
#include "common/ResourceText.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/protocol/CFtpSessionFinder.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/ui/CHostPropertySheet.h"
#include "orvaneftp/ui/HostLoginFields.h"
#include "platform/ModalDialog.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using Session = CFtpPersistentSession;

namespace {

// The session combo opens its list: the view tells the dialog first.
class SessionNameCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;
    // The hook runs before the base class opens the list, so an item it adds is already there when
    // the list appears.
    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

// addItem(name, fileName) stores its second argument under Qt::UserRole, so reading with this role
// gives back the session file's path.
constexpr int kPathRole = Qt::UserRole;

} // namespace

CInitialHostDialog::CInitialHostDialog(COrvaneftpApp& app, CFtpPersistentSession& session,
                                       const QString& preset, uint16_t titleId, QWidget* parent)
    : QDialog(parent), m_app(app), m_session(session), m_preset(preset), m_titleId(titleId)
{
    setObjectName(QStringLiteral("CInitialHostDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* combo = new SessionNameCombo(this);
    combo->beforePopup = [this] { DropDownOpened(); };
    m_sessionName = combo;
    m_sessionName->setObjectName(QStringLiteral("1000"));
    m_sessionName->setEditable(true);
    // Enter in the edit field adds no item; a typed name gets into the list through DropDownOpened
    // instead.
    m_sessionName->setInsertPolicy(QComboBox::NoInsert);
    m_sessionName->lineEdit()->setObjectName(QStringLiteral("1000edit"));
    form->addRow(QStringLiteral("&Session name:"), m_sessionName);
    m_fields.Create(this, *form, "&Anonymous", "P&rompt");
    layout->addLayout(form);
    auto* row = new QHBoxLayout;
    auto button = [this, row](const char* text, const char* name) {
        auto* push = new QPushButton(QString::fromLatin1(text), this);
        push->setObjectName(QLatin1String(name));
        // An auto-default button would become the default while it has the focus; with this off,
        // Enter keeps going to Connect.
        push->setAutoDefault(false);
        row->addWidget(push);
        return push;
    };
    QPushButton* connectButton = button("&Connect", DialogButtons::kOkName);
    connectButton->setDefault(true);
    QPushButton* advanced = button("&Advanced", "4");
    QPushButton* cancel = button("Cancel", DialogButtons::kCancelName);
    QPushButton* help = button("Help", "9");
    layout->addLayout(row);
    connect(connectButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(advanced, &QPushButton::clicked, this, [this] { Advanced(); });
    connect(help, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(
            QUrl(m_app.HelpUrl(m_titleId == ftpuitext::NewSessionSetup ? 133000 : 211000)));
    });
    // activated is emitted for a choice by the user, not for setCurrentIndex. Code that selects an
    // entry, such as FillSessionList and ChooseSession, therefore calls LoadSelectedSession
    // itself.
    connect(m_sessionName, &QComboBox::activated, this, [this] { LoadSelectedSession(); });
    connect(m_sessionName->lineEdit(), &QLineEdit::textEdited, this, [this] {
        // A name typed by hand: the profile behind the dialog starts afresh; the fields keep
        // their text until OK stores them.
        if (!m_filling)
            m_session.ResetToDefaults();
    });
    // Unchecking from code emits no clicked signal, so AnonymousClicked does not run and cannot
    // touch the name being typed.
    connect(m_fields.user, &QLineEdit::textEdited, this,
            [this] { m_fields.anonymous->setChecked(false); });
    connect(m_fields.anonymous, &QCheckBox::clicked, this,
            [this](bool on) { m_fields.AnonymousClicked(m_app, on); });
}

int CInitialHostDialog::DoModal()
{
    setWindowTitle(QStringLiteral("%1 - %2").arg(LoadResourceString(m_titleId),
                                                 QString::fromLatin1(COrvaneftpApp::kProductName)));
    FillSessionList();
    return platform::runModalDialog(*this);
}

void CInitialHostDialog::FillSessionList()
{
    m_filling = true;
    m_sessionName->clear();
    // A separate session object walks the files, which leaves the profile in m_session alone until
    // an entry is selected.
    Session finder(&m_app);
    CFtpSessionFinder pass;
    QString name;
    QString fileName;
    while (finder.FindNextSessionFile(pass, name, fileName))
        m_sessionName->addItem(name, fileName);
    // With "Alpha" and "Beta" listed, no preset selects 0, the preset "beta" selects 1 because the
    // match ignores case, and "Gamma" gives -1.
    int selected = m_sessionName->count() > 0 ? 0 : -1;
    if (!m_preset.isEmpty())
        selected = m_sessionName->findText(m_preset, Qt::MatchFixedString);
    m_sessionName->setCurrentIndex(selected);
    // Comes after setCurrentIndex(-1), which clears the edit text; an unlisted preset is then
    // shown as a typed name.
    if (selected < 0)
        m_sessionName->setEditText(m_preset);
    m_filling = false;
    LoadSelectedSession();
}

void CInitialHostDialog::ChooseSession(int index)
{
    m_sessionName->setCurrentIndex(index);
    LoadSelectedSession();
}

void CInitialHostDialog::LoadSelectedSession()
{
    const int index = m_sessionName->currentIndex();
    // A name added by DropDownOpened carries no path, and with no selection there is none either.
    // In both cases nothing is loaded and the present profile is shown.
    const QString path =
        index >= 0 ? m_sessionName->itemData(index, kPathRole).toString() : QString();
    if (!path.isEmpty())
        m_session.Load(path);
    ShowProfile();
}

void CInitialHostDialog::ShowProfile()
{
    m_filling = true;
    // An unnamed profile leaves the combo's text alone, so a preset or typed name is not wiped.
    if (!m_session.Profile().name.isEmpty())
        m_sessionName->setEditText(m_session.Profile().name);
    m_fields.Show(m_app, m_session, true);
    m_filling = false;
}

void CInitialHostDialog::DropDownOpened()
{
    const QString typed = m_sessionName->currentText();
    // The comparison ignores case, so typing "ALPHA" beside a listed "Alpha" adds nothing. A new
    // name is appended and selected, so the list opens on it.
    if (!typed.isEmpty() && m_sessionName->findText(typed, Qt::MatchFixedString) < 0) {
        m_filling = true;
        m_sessionName->addItem(typed);
        m_sessionName->setCurrentIndex(m_sessionName->count() - 1);
        m_filling = false;
    }
}

bool CInitialHostDialog::ValidateAndStore()
{
    // Of several faults the last one in this order is shown.
    QString warning;
    QWidget* field = nullptr;
    const QString name = m_sessionName->currentText().trimmed();
    if (name.isEmpty()) {
        warning = LoadResourceString(ftpuitext::SessionNameMissing);
        field = m_sessionName;
    }
    QWidget* fieldFault = nullptr;
    if (const int fault = m_fields.Fault(&fieldFault); fault != 0) {
        warning = LoadResourceString(uint16_t(fault));
        field = fieldFault;
    }
    // The field pointer doubles as the fault flag, so m_fields.Fault has to set it whenever it
    // returns a nonzero id. Up to here the session has not been touched.
    if (field != nullptr) {
        WarnAbout(warning, field);
        return false;
    }
    // This dialog has no account field; the profile's own account is handed back so that it
    // survives the call.
    m_session.SetHostSettings(name, m_fields.host->text().trimmed(),
                              HostPortOf(m_fields.port->text()), m_fields.user->text(),
                              m_fields.password->text(), m_session.Profile().account);
    m_session.SetOptionFlags(0x02000050, m_fields.LoginBits());
    m_session.SetHostType(SelectedHostType(*m_fields.hostType));
    if (m_session.IsChanged())
        m_session.Save();
    return true;
}

void CInitialHostDialog::accept()
{
    if (ValidateAndStore())
        QDialog::accept();
}

void CInitialHostDialog::Advanced()
{
    // Storing first lets the sheet open on what is typed here. These values stay in the profile,
    // and in its file if they changed it, even when the sheet is then cancelled.
    if (!ValidateAndStore())
        return;
    CHostPropertySheet sheet(LoadResourceString(ftpuitext::SessionSetup) + QStringLiteral(" - ") + m_session.Profile().name,
                             m_app, &m_session, this);
    if (sheet.DoModal() == QDialog::Accepted) {
        if (m_session.IsChanged())
            m_session.Save();
        // The fields must follow the sheet's changes, since a later Connect writes them over the
        // profile and old text would undo those changes.
        ShowProfile();
    }
}
