/*
 * Drives the life of a property page through the Load, Validate and Store steps that derived pages
 * supply. ShowFirstTime fills the controls, edits then set the changed flag through MarkModified,
 * and OnApply writes back and clears it.
 */
#include "orvaneftp/ui/CSessionPropertyPage.h"

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>

CSessionPropertyPage::CSessionPropertyPage(COrvaneftpApp& app, CFtpPersistentSession* session,
                                           QWidget* parent)
    : QWidget(parent), m_app(app), m_session(session)
{
}

void CSessionPropertyPage::ShowFirstTime()
{
    if (m_shown)
        return;
    m_shown = true;
    if (m_session == nullptr)
        return;
    // Filling the controls fires the same signals as a user's edit; the flag makes MarkModified
    // ignore them, so a freshly loaded page does not count as changed.
    m_loading = true;
    Load();
    m_loading = false;
    m_changed = false;
}

bool CSessionPropertyPage::OnApply()
{
    // A page not yet shown has unloaded controls, and storing those would overwrite the profile.
    // It reports success so that the apply step can go on.
    if (!m_shown || m_session == nullptr)
        return true;
    if (!Validate())
        return false;
    Store();
    m_session->Save();
    m_changed = false;
    return true;
}

// Connects the controls that exist at the time of the call, so a page must create its controls
// first.
void CSessionPropertyPage::WatchEdits()
{
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textChanged, this, [this] { MarkModified(); });
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (button->isCheckable())
            connect(button, &QAbstractButton::toggled, this, [this] { MarkModified(); });
    }
    for (QAbstractSlider* slider : findChildren<QAbstractSlider*>())
        connect(slider, &QAbstractSlider::valueChanged, this, [this] { MarkModified(); });
    for (QComboBox* combo : findChildren<QComboBox*>())
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { MarkModified(); });
}

void CSessionPropertyPage::MarkModified()
{
    if (m_loading)
        return;
    m_changed = true;
    if (onModified)
        onModified();
}
