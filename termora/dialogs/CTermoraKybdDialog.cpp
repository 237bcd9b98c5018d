/*
 * Shows one profile's keyboard settings and writes them back by two routes. The option boxes and
 * the map choice change the profile at once, while the buffer size stays in its field until
 * OnPageStore has checked it. Load is the way from the profile to the controls, and it runs again
 * whenever the profile, its map or the list of maps has changed. The handlers reach the profile
 * through m_profile, so OnPageLoad can point the page at another profile without new connections.
 */
#include "termora/dialogs/CTermoraKybdDialog.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "termora/dialogs/CKeyMapperDialog.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/dialogs/HelpTopics.h"
#include "termora/dialogs/SessionSettingsOwner.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using Control = CTermoraKybdDialog::Control;

// Ties a box to the KeyboardOptions bit it shows. The constructor keeps the pair in m_boxes, so
// that Load can find the box again by its bit.
struct BoxRow
{
    int id;
    const char* text;
    std::uint32_t bit;
};
// The order here is the order on the page from top to bottom, except for TypeAheadDisabled, which
// goes into the Type-ahead group. The other nine take grid rows 2 to 10.
constexpr BoxRow kBoxes[] = {
    {Control::TypeAheadDisabled, "Disable", kbdopt::TypeAheadDisabled},
    {Control::DestructiveBackspace, "Destructive Backspace", kbdopt::DestructiveBackspace},
    {Control::RespectNumericFields, "Respect numeric fields", kbdopt::RespectNumericFields},
    {Control::LockOnOperatorError, "Lock keyboard on operator error", kbdopt::LockOnOperatorError},
    {Control::TypematicAidKeys, "Typematic AID keys", kbdopt::TypematicAidKeys},
    {Control::NoOperatorErrorAlarm, "Suppress alarm on operator error",
     kbdopt::NoOperatorErrorAlarm},
    {Control::AppCursorKeysDisabled, "Disable application cursor keys mode",
     kbdopt::AppCursorKeysDisabled},
    {Control::AppKeypadDisabled, "Disable application keypad mode", kbdopt::AppKeypadDisabled},
    {Control::UpperCaseInput, "Upper-case input", kbdopt::UpperCaseInput},
    {Control::KeepInsertMode, "Don't reset insert mode on Enter/AID key", kbdopt::KeepInsertMode},
};

} // namespace

CTermoraKybdDialog::CTermoraKybdDialog(CTermoraSessionProfile& profile, SessionSettingsOwner& owner,
                                       QWidget* parent)
    : SessionSettingsPage(profile, owner, Control::Dialog, helptopic::KeyboardPage, parent)
{
    m_maps = new QComboBox(this);
    SetControlId(m_maps, Control::Maps);
    m_configure = Make<QPushButton>(Control::Configure, QStringLiteral("Configure..."));
    m_delete = Make<QPushButton>(Control::Delete, QStringLiteral("Delete"));
    m_bufferSize = MakeEdit(Control::BufferSize);
    // Qt makes push buttons in a dialog auto-default; without this, Enter could press one of these
    // instead of the dialog's own default button.
    for (QPushButton* button : {m_configure, m_delete})
        button->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    auto* mapGroup = new QGroupBox(QStringLiteral("Keyboard Map Name"), this);
    auto* mapLayout = new QGridLayout(mapGroup);
    mapLayout->addWidget(m_maps, 0, 0, 1, 2);
    mapLayout->addWidget(m_configure, 1, 0);
    mapLayout->addWidget(m_delete, 1, 1);
    grid->addWidget(mapGroup, 0, 0, 1, 2);
    auto* typeAhead = new QGroupBox(QStringLiteral("Type-ahead"), this);
    auto* typeAheadLayout = new QGridLayout(typeAhead);
    typeAheadLayout->addWidget(new QLabel(QStringLiteral("Buffer Size:"), this), 0, 0);
    typeAheadLayout->addWidget(m_bufferSize, 0, 1);
    grid->addWidget(typeAhead, 1, 0, 1, 2);
    int row = 2;
    for (const BoxRow& b : kBoxes) {
        auto* box = Make<QCheckBox>(b.id, QString::fromLatin1(b.text));
        m_boxes.emplace_back(box, b.bit);
        const std::uint32_t bit = b.bit;
        // clicked comes from the user only, not from setChecked, so filling the box in Load
        // neither writes the profile nor marks the page modified. m_profile is read at the click,
        // which makes the write go to the profile loaded last.
        connect(box, &QCheckBox::clicked, this, [this, box, bit] {
            SetBit(m_profile->KeyboardOptions, bit, box->isChecked());
            MarkModified();
        });
        if (bit == kbdopt::TypeAheadDisabled)
            typeAheadLayout->addWidget(box, 0, 2);
        else
            grid->addWidget(box, row++, 0, 1, 2);
    }
    // row is now one past the last box, and this empty row takes the spare height so the boxes
    // stay together at the top.
    grid->setRowStretch(row, 1);
    connect(m_bufferSize, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    connect(m_maps, qOverload<int>(&QComboBox::activated), this, &CTermoraKybdDialog::OnSelectMap);
    connect(m_delete, &QPushButton::clicked, this, &CTermoraKybdDialog::OnDelete);
    connect(m_configure, &QPushButton::clicked, this, &CTermoraKybdDialog::OnConfigure);
    Load();
}

// The controls are refilled even when the page is not the current one, so it is up to date when it
// is turned to. Visibility is settled only for the current page: a printer family hides it and
// gives false.
bool CTermoraKybdDialog::OnPageLoad(CTermoraSessionProfile& profile)
{
    m_profile = &profile;
    Load();
    if (!m_owner.IsCurrentPage(this))
        return true;
    const bool printer = profile.Family == kFamily3287 || profile.Family == kFamily5250Printer;
    setVisible(!printer);
    return !printer;
}

// Fills the controls from m_profile without changing the profile, so it can be called as often as
// needed.
void CTermoraKybdDialog::Load()
{
    m_loading = true;
    const CTermoraSessionProfile& p = *m_profile;
    QStringList names;
    for (const auto& entry : Store().KeyboardMaps()) {
        if (TypeFitsFamily(entry.second->GetType(), p.Family))
            names.append(entry.second->GetName());
    }
    // Sorting ignores case, so "alpha" stands before "Beta" instead of after it.
    names.sort(Qt::CaseInsensitive);
    m_maps->clear();
    m_maps->addItems(names);
    // MatchFixedString ignores case. A name that is not in the list gives -1, which leaves nothing
    // selected and the current text empty; OnPageStore then refuses the page.
    m_maps->setCurrentIndex(m_maps->findText(p.KeyboardMapName, Qt::MatchFixedString));
    m_bufferSize->setText(QString::number(p.TypeAheadBufferSize));

    const std::uint32_t options = p.KeyboardOptions;
    // A box that does not apply to the family is shown unchecked, but its bit stays in
    // KeyboardOptions, since only a click writes it. A VT profile with LockOnOperatorError set
    // shows that box grey and empty and still keeps the bit.
    auto set = [&](std::uint32_t bit, bool enabled, bool shown = true) {
        QCheckBox* box = BoxFor(bit);
        box->setEnabled(enabled);
        box->setVisible(shown);
        box->setChecked(enabled && (options & bit) != 0);
    };
    set(kbdopt::TypeAheadDisabled, true);
    set(kbdopt::RespectNumericFields, IsFamilyIn3270Group(p.Family));
    const bool character = IsCharacterFamily(p.Family);
    set(kbdopt::DestructiveBackspace, true);
    set(kbdopt::UpperCaseInput, true);
    for (std::uint32_t bit : {kbdopt::LockOnOperatorError, kbdopt::NoOperatorErrorAlarm,
                              kbdopt::TypematicAidKeys, kbdopt::KeepInsertMode})
        set(bit, !character);
    set(kbdopt::AppCursorKeysDisabled, character, character);
    set(kbdopt::AppKeypadDisabled, character, character);

    const std::shared_ptr<CTermoraKeyboardMap> map = Store().FindKeyboardMap(p.KeyboardMapName);
    // A map under its default name cannot be deleted, nor can a name that the store does not find.
    m_delete->setEnabled(map && map->GetName() != map->GetDefaultName());
    m_loading = false;
}

void CTermoraKybdDialog::OnSelectMap(int index)
{
    if (m_loading || index < 0)
        return;
    m_profile->SetKeyboardMapName(m_maps->itemText(index));
    MarkModified();
    // The Delete button depends on the chosen map, so the page is filled again after the name has
    // changed.
    Load();
}

// Deletes the selected map from the store, then moves the profiles that named it to their default
// map.
void CTermoraKybdDialog::OnDelete()
{
    const QString name = m_maps->currentText();
    if (name.isEmpty()) {
        Refuse(m_maps, dialogtext::KeyboardMapMissing);
        return;
    }
    const std::shared_ptr<CTermoraKeyboardMap> map = Store().FindKeyboardMap(name);
    if (!map || map->GetName() == map->GetDefaultName()) {
        Refuse(nullptr, dialogtext::KeyboardMapDeleteDefault);
        return;
    }
    // If the store does not delete the map, the profiles keep naming it.
    if (!Store().DeleteKeyboardMap(name, true))
        return;
    // This has to come before Load: if the page's own profile used the map, it must already name
    // its default one when Load looks for the selection.
    ResetProfilesUsing([&](const CTermoraSessionProfile& p) { return p.KeyboardMapName == name; },
                       [](CTermoraSessionProfile& p) { p.SetDefaultKeyboardMap(); });
    Load();
}

// Opens the key editor on the selected map and takes over the map it ends with, which need not be
// the one it was given.
void CTermoraKybdDialog::OnConfigure()
{
    const std::shared_ptr<CTermoraKeyboardMap> map = Store().FindKeyboardMap(m_maps->currentText());
    if (!map) {
        Refuse(m_maps, dialogtext::KeyboardMapMissing);
        return;
    }
    CKeyMapperDialog mapper(map, Store(), this);
    mapper.SetHelp([this] { m_owner.Help(helptopic::KeyMapper); });
    mapper.SetKeyListPrinter(m_owner.KeyListPrinter());
    mapper.SetScriptBrowser([this] {
        return QFileDialog::getOpenFileName(
            this, FormatString(LoadResourceString(dialogtext::SelectScriptTitle), "Termora"),
            Store().DataFolder());
    });
    if (!mapper.DoModal())
        return;
    // Pointers are compared, not names: a different object means the edit ended in another map.
    // The profile takes that map's name first, so that Load lists and selects it.
    if (mapper.EditedMap() != map) {
        m_profile->SetKeyboardMapName(mapper.EditedMap()->GetName());
        Load();
        m_maps->setFocus();
    }
    MarkModified();
}

// Both checks come before the write, so a refused page leaves the stored buffer size as it was.
bool CTermoraKybdDialog::OnPageStore()
{
    // 32767 is the largest value of the 16-bit field, so the cast below cannot change an accepted
    // number.
    const std::optional<int> size = ReadInteger(*m_bufferSize, 0, 32767);
    if (!size)
        return false;
    if (m_maps->currentText().isEmpty())
        return Refuse(m_maps, dialogtext::KeyboardMapMissing);
    m_profile->TypeAheadBufferSize = std::int16_t(*size);
    return true;
}
