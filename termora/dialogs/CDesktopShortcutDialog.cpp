/*
 * Fills the session list from the store each time the dialog is run, presets both controls from
 * the members, and writes the members back only when OK passes the name checks. A refused name
 * shows a message and leaves the dialog open.
 */
#include "termora/dialogs/CDesktopShortcutDialog.h"

#include "common/DialogButtons.h"
#include "common/FileNames.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/model/CTermoraPersistentData.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CDesktopShortcutDialog::CDesktopShortcutDialog(CTermoraPersistentData& store, QWidget* parent)
    : QDialog(parent), m_store(store)
{
    m_nameBox = new QLineEdit(this);
    SetControlId(m_nameBox, Control::Name);
    m_sessions = new QComboBox(this);
    SetControlId(m_sessions, Control::Sessions);
    QDialogButtonBox* buttons = DialogButtons::OkCancel(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter a name for this shortcut:"), this));
    layout->addWidget(m_nameBox);
    layout->addWidget(
        new QLabel(QStringLiteral("Select a session to connect at startup (optional):"), this));
    layout->addWidget(m_sessions);
    layout->addWidget(buttons);
    setWindowTitle(FormatString(LoadResourceString(dialogtext::DesktopShortcutCaption), "Termora"));
}

bool CDesktopShortcutDialog::DoModal()
{
    // Starts with an empty entry, the choice of no session; it sorts ahead of every name and so
    // stays at index 0.
    QStringList names{QString()};
    for (const auto& entry : m_store.SessionProfiles())
        names.append(entry.second->Name);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    m_sessions->clear();
    m_sessions->addItems(names);
    m_nameBox->setText(m_name);
    // indexOf gives -1 for a preset that is no longer stored, and max turns that into 0, the empty
    // entry.
    m_sessions->setCurrentIndex(std::max(0, int(names.indexOf(m_session))));
    return platform::runModalDialog(*this) == QDialog::Accepted;
}

void CDesktopShortcutDialog::accept()
{
    // The trimmed name is both checked and kept: " Work " becomes "Work", and blanks alone count
    // as missing.
    const QString name = m_nameBox->text().trimmed();
    std::uint16_t refusal = 0;
    if (name.isEmpty())
        refusal = dialogtext::ShortcutNameMissing;
    else if (!IsValidFileName(name))
        refusal = dialogtext::ShortcutNameInvalid;
    if (refusal) {
        platform::messageBox(LoadResourceString(refusal), QString(),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        m_nameBox->setFocus();
        // Returning without QDialog::accept keeps the dialog running, with the members untouched.
        return;
    }
    m_name = name;
    m_session = m_sessions->currentText();
    QDialog::accept();
}
