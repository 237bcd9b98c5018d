/*
 * Gives the session settings pages their common tools: checked number input, refusal messages,
 * file browsing and changes to profiles. A page works on the profile it was given and reaches the
 * store, the help and the open sessions through its owner. Edits are reported through
 * MarkModified, which sets the owner's modified flag. Profile and owner are held by pointer and
 * reference, so both must outlive the page.
 */
#include "termora/dialogs/SessionSettingsPage.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ui/FileDialogFilters.h"
#include "platform/ModalDialog.h"
#include "platform/MessageBox.h"
#include "termora/dialogs/SessionSettingsOwner.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/TerminalFamilies.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

SessionSettingsPage::SessionSettingsPage(CTermoraSessionProfile& profile,
                                         SessionSettingsOwner& owner, std::uint16_t dialogId,
                                         std::uint32_t helpTopic, QWidget* parent)
    : QWidget(parent), m_profile(&profile), m_owner(owner), m_dialogId(dialogId),
      m_helpTopic(helpTopic)
{
    SetControlId(this, dialogId);
}

bool SessionSettingsPage::OnPageHelp()
{
    m_owner.Help(m_helpTopic);
    return true;
}

// Returns nothing after the user has been told why. Blanks around the number are ignored; a minus
// is allowed only in front, and a plus sign is refused.
std::optional<int> SessionSettingsPage::ReadInteger(QLineEdit& edit, int low, int high)
{
    const QString text = edit.text().trimmed();
    bool number = !text.isEmpty();
    for (qsizetype i = 0; number && i < text.size(); ++i)
        number = text[i].isDigit() || (i == 0 && text[i] == u'-');
    // The conversion clears the flag for a lone "-" and for numbers too long for 64 bits, so both
    // are refused as no integer.
    const qlonglong value = number ? text.toLongLong(&number) : 0;
    if (!number) {
        Refuse(&edit, QStringLiteral("Enter an integer."));
        return std::nullopt;
    }
    // The range is checked in 64 bits before narrowing: 4294967297 would otherwise become 1 as an
    // int and could pass.
    if (value < low || value > high) {
        Refuse(&edit, QStringLiteral("Enter an integer between %1 and %2.").arg(low).arg(high));
        return std::nullopt;
    }
    return int(value);
}

// The result is false in every case, so a check can refuse and fail in one return statement. Focus
// moves after the message, to the field to be corrected.
bool SessionSettingsPage::Refuse(QWidget* focus, const QString& text)
{
    platform::messageBox(text, QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION,
                         focus ? focus->window() : nullptr);
    if (focus)
        focus->setFocus();
    return false;
}

bool SessionSettingsPage::Refuse(QWidget* focus, std::uint16_t textId)
{
    return Refuse(focus, LoadResourceString(textId));
}

// A character family accepts both the VT100 and the VT220 type; a family in none of the three
// groups fits no type.
bool SessionSettingsPage::TypeFitsFamily(std::uint32_t type, std::uint32_t family)
{
    if (IsFamilyIn3270Group(family))
        return type == kGroup3270;
    if (IsFamilyIn5250Group(family))
        return type == kGroup5250;
    if (IsCharacterFamily(family))
        return type == kFamilyVt100 || type == kFamilyVt220;
    return false;
}

void SessionSettingsPage::MarkModified()
{
    // Filling the controls from the profile must not count as an edit by the user.
    if (!m_loading)
        m_owner.SetModified(true);
}

CTermoraPersistentData& SessionSettingsPage::Store()
{
    return m_owner.Store();
}

void SessionSettingsPage::SetBit(std::uint32_t& word, std::uint32_t bit, bool on)
{
    if (on)
        word |= bit;
    else
        word &= ~bit;
}

QLineEdit* SessionSettingsPage::MakeEdit(int id)
{
    return SetControlId(new QLineEdit(this), id);
}

// Returns a name only when it differs from the one in the field. A cancel and an unchanged choice
// both give nothing and leave the modified flag alone. The file need not exist yet.
std::optional<QString> SessionSettingsPage::BrowseFile(QLineEdit& edit, const QString& extension,
                                                       std::uint16_t filterId,
                                                       std::uint16_t titleId,
                                                       const QString& initialName)
{
    QFileDialog dialog(this, FormatString(LoadResourceString(titleId), "Termora"));
    dialog.setFileMode(QFileDialog::AnyFile);
    if (filterId != 0)
        dialog.setNameFilter(file_dialog_filters::NameFilters(
            FormatString(LoadResourceString(filterId), extension, extension)));
    if (!extension.isEmpty())
        dialog.setDefaultSuffix(extension);
    const QString initial = edit.text().isEmpty() ? initialName : edit.text();
    dialog.setDirectory(QFileInfo(initial).absolutePath());
    if (!initial.contains(u'*'))
        dialog.selectFile(initial);
    if (platform::runModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    if (chosen == edit.text())
        return std::nullopt;
    edit.setText(chosen);
    MarkModified();
    return chosen;
}

// Null when no box stands for the bit, so callers must be ready for that.
QCheckBox* SessionSettingsPage::BoxFor(std::uint32_t bit) const
{
    for (const auto& [box, boxBit] : m_boxes) {
        if (boxBit == bit)
            return box;
    }
    return nullptr;
}

// Both functions must be set: reset is called even when no stored profile matches.
void SessionSettingsPage::ResetProfilesUsing(
    const std::function<bool(const CTermoraSessionProfile&)>& uses,
    const std::function<void(CTermoraSessionProfile&)>& reset)
{
    for (const auto& entry : Store().SessionProfiles()) {
        CTermoraSessionProfile& other = *entry.second;
        if (!uses(other))
            continue;
        reset(other);
        other.Modified = true;
        // Only a profile with open sessions has anything to re-apply now.
        if (other.OpenSessionCount != 0)
            m_owner.ApplySettings(&other);
    }
    // The page's own profile is reset without asking uses, and is reported through the modified
    // flag like any other edit.
    reset(*m_profile);
    MarkModified();
}
