/*
 * Edits which toolbars a session profile shows and uses, along with the settings of those toolbars
 * in the store. Data takes two routes: the shown bits and the chosen names go into the profile at
 * the click, while the column count, dockable and label settings stay in the widgets until
 * OnPageApplied hands them to Commit. Load refills the widgets from the profile and the store, and
 * runs again after a selection, a deletion or a group's customising. CheckNames guards storing,
 * customising and deleting, so those steps start with a toolbar chosen in the groups it tests.
 */
#include "termora/dialogs/CTermoraToolbarsDialog.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ui/CTermoraSaveAsDialog.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/dialogs/HelpTopics.h"
#include "termora/dialogs/SessionSettingsOwner.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraToolbar.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The toolbar type of the family's group: keypad 16, 32 or 259; custom 2, 3 or 4; 0 for none.
std::uint32_t toolbarType(std::uint32_t family, bool keypad)
{
    if (IsFamilyIn3270Group(family))
        return keypad ? 16 : 2;
    if (IsFamilyIn5250Group(family))
        return keypad ? 32 : 3;
    if (IsCharacterFamily(family))
        return keypad ? 259 : 4;
    // A family outside the three groups gets 0, which LoadGroup matches against no toolbar, so
    // both name lists stay empty.
    return 0;
}

// Tells a built-in toolbar, which must not be deleted, by type and name together. The name
// comparison is case-sensitive: type 16 named "3270 Default" is a default, while type 16 under
// another name is not. A type outside the table is never a default.
bool isDefault(const CTermoraToolbar& toolbar)
{
    const std::uint32_t type = toolbar.GetType();
    // The built-in toolbars carry the default names of their types.
    static const std::pair<std::uint32_t, const char*> kDefaults[] = {
        {16, "3270 Default"}, {32, "5250 Default"}, {259, "VT100 Default"},
        {2, "3270 Custom"},  {3, "5250 Custom"},  {4, "VT100 Custom"}};
    for (const auto& [defaultType, name] : kDefaults) {
        if (defaultType == type)
            return toolbar.GetName() == QLatin1String(name);
    }
    return false;
}

} // namespace

// The handlers hang on clicked, activated and textEdited, which Qt emits for user actions and not
// for setChecked, setCurrentIndex or setText. Load can therefore fill the widgets without writing
// back to the profile or enabling Apply.
CTermoraToolbarsDialog::CTermoraToolbarsDialog(CTermoraSessionProfile& profile,
                                               SessionSettingsOwner& owner, QWidget* parent)
    : SessionSettingsPage(profile, owner, Control::Dialog, helptopic::ToolbarsPage, parent)
{
    m_standard = Make<QCheckBox>(Control::Standard, QStringLiteral("Standard toolbar"));
    m_statusBar = Make<QCheckBox>(Control::StatusBar, QStringLiteral("Status bar"));
    // Customising needs the toolbar windows of the main frame.
    m_standardCustomize =
        Make<QPushButton>(Control::StandardCustomize, QStringLiteral("Customize..."));
    // Without this, a push button in a dialog can become the one that Enter presses.
    m_standardCustomize->setAutoDefault(false);
    connect(m_standardCustomize, &QPushButton::clicked, this, [this] { OnCustomize(nullptr); });

    // Builds one group box for either kind of toolbar; the keypad flag picks the control ids, the
    // captions and the display bit. The group passed in must be a member of the dialog, because
    // the connected handlers keep a reference to it long after this lambda returns.
    auto makeGroup = [this](Group& group, bool keypad) {
        group.box = new QGroupBox(this);
        SetControlId(group.box, keypad ? Control::KeypadGroup : Control::CustomGroup);
        group.shown =
            Make<QCheckBox>(keypad ? Control::KeypadShown : Control::CustomShown,
                            QString::fromLatin1(keypad ? "Keypad toolbar" : "Custom toolbar"));
        group.names = new QComboBox(this);
        SetControlId(group.names, keypad ? Control::KeypadNames : Control::CustomNames);
        group.customize =
            Make<QPushButton>(keypad ? Control::KeypadCustomize : Control::CustomCustomize,
                              QStringLiteral("Customize..."));
        group.remove = Make<QPushButton>(keypad ? Control::KeypadDelete : Control::CustomDelete,
                                         QStringLiteral("Delete"));
        group.columns = MakeEdit(keypad ? Control::KeypadColumns : Control::CustomColumns);
        group.dockable = Make<QCheckBox>(keypad ? Control::KeypadDockable : Control::CustomDockable,
                                         QStringLiteral("Dockable"));
        for (QPushButton* button : {group.customize, group.remove})
            button->setAutoDefault(false);
        auto* layout = new QGridLayout(group.box);
        layout->addWidget(group.shown, 0, 0, 1, 2);
        layout->addWidget(new QLabel(QStringLiteral("Toolbar Name"), this), 1, 0);
        layout->addWidget(group.names, 1, 1);
        layout->addWidget(group.customize, 2, 0);
        layout->addWidget(group.remove, 2, 1);
        layout->addWidget(new QLabel(QStringLiteral("Fixed width: number of columns"), this), 3, 0);
        layout->addWidget(group.columns, 3, 1);
        layout->addWidget(group.dockable, 4, 0);
        // The label option exists for the custom group alone, so LoadGroup and Commit test the
        // pointer before using it.
        if (!keypad) {
            group.labels = Make<QCheckBox>(Control::CustomLabels, QStringLiteral("Show labels"));
            layout->addWidget(group.labels, 4, 1);
            connect(group.labels, &QCheckBox::clicked, this, [this] { m_owner.EnableApply(true); });
        }
        const std::uint32_t bit = keypad ? dispopt::KeypadToolbar : dispopt::CustomToolbar;
        // The display bit belongs to the profile and is written at once. The labels, columns and
        // dockable handlers merely enable Apply, since those values belong to the toolbar and are
        // written by Commit.
        connect(group.shown, &QCheckBox::clicked, this, [this, bit, &group] {
            SetBit(m_profile->DisplayOptions, bit, group.shown->isChecked());
            MarkModified();
        });
        connect(group.names, qOverload<int>(&QComboBox::activated), this,
                [this, keypad](int index) { OnSelectToolbar(keypad, index); });
        connect(group.remove, &QPushButton::clicked, this, [this, keypad] { OnDelete(keypad); });
        connect(group.customize, &QPushButton::clicked, this,
                [this, &group] { OnCustomize(&group); });
        connect(group.columns, &QLineEdit::textEdited, this, [this] { m_owner.EnableApply(true); });
        connect(group.dockable, &QCheckBox::clicked, this, [this] { m_owner.EnableApply(true); });
    };
    makeGroup(m_keypad, true);
    makeGroup(m_custom, false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_standard, 0, 0);
    grid->addWidget(m_standardCustomize, 0, 1);
    grid->addWidget(m_statusBar, 1, 0);
    grid->addWidget(m_keypad.box, 2, 0, 1, 2);
    grid->addWidget(m_custom.box, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);
    connect(m_standard, &QCheckBox::clicked, this, [this] {
        SetBit(m_profile->DisplayOptions, dispopt::StandardToolbar, m_standard->isChecked());
        MarkModified();
    });
    connect(m_statusBar, &QCheckBox::clicked, this, [this] {
        SetBit(m_profile->DisplayOptions, dispopt::StatusBar, m_statusBar->isChecked());
        MarkModified();
    });
    // Comes last because Load touches the widgets of both groups, which must exist by now.
    Load();
}

bool CTermoraToolbarsDialog::OnPageLoad(CTermoraSessionProfile& profile)
{
    // The click handlers read m_profile when they run, so switching the pointer is enough to send
    // later edits to the new profile.
    m_profile = &profile;
    Load();
    return true;
}

void CTermoraToolbarsDialog::Load()
{
    m_loading = true;
    const CTermoraSessionProfile& p = *m_profile;
    m_standard->setChecked((p.DisplayOptions & dispopt::StandardToolbar) != 0);
    m_statusBar->setChecked((p.DisplayOptions & dispopt::StatusBar) != 0);
    m_keypad.shown->setChecked((p.DisplayOptions & dispopt::KeypadToolbar) != 0);
    m_custom.shown->setChecked((p.DisplayOptions & dispopt::CustomToolbar) != 0);
    LoadGroup(m_keypad, p.KeypadToolbarName, true);
    LoadGroup(m_custom, p.CustomToolbarName, false);
    // The two printer families have no keypad toolbar; CheckNames and OnPageApplied leave out the
    // keypad for the same families.
    m_keypad.box->setVisible(p.Family != kFamily3287 && p.Family != kFamily5250Printer);
    // Must follow both LoadGroup calls, because it reads the names they select.
    EnableCustomize();
    m_loading = false;
}

// Lists the toolbars of the type that fits the profile's family, selects the given name and shows
// that toolbar's settings. When the store has no such toolbar, the boxes are cleared, the columns
// show 0 and Delete is disabled.
void CTermoraToolbarsDialog::LoadGroup(Group& group, const QString& name, bool keypad)
{
    const std::uint32_t type = toolbarType(m_profile->Family, keypad);
    QStringList names;
    for (const auto& entry : Store().Toolbars()) {
        if (type != 0 && entry.second->GetType() == type)
            names.append(entry.second->GetName());
    }
    names.sort(Qt::CaseInsensitive);
    group.names->clear();
    group.names->addItems(names);
    // Adding items to an empty combo box selects the first one, so the index is set explicitly.
    // The match ignores case; a name that is not listed gives -1, which leaves nothing selected
    // and makes CheckNames see an empty name.
    group.names->setCurrentIndex(group.names->findText(name, Qt::MatchFixedString));
    const std::shared_ptr<CTermoraToolbar> toolbar = Store().FindToolbar(name);
    group.dockable->setChecked(toolbar && toolbar->GetDockable() != 0);
    group.columns->setText(QString::number(toolbar ? toolbar->GetColumns() : 0));
    if (group.labels)
        group.labels->setChecked(toolbar && toolbar->GetLabels() != 0);
    group.remove->setEnabled(toolbar && !isDefault(*toolbar));
}

// Customising needs both the main frame's toolbar windows and, for a group, a selected toolbar
// that the store can find.
void CTermoraToolbarsDialog::EnableCustomize()
{
    const bool windows = m_owner.Toolbars() != nullptr;
    m_standardCustomize->setEnabled(windows);
    for (Group* group : {&m_keypad, &m_custom})
        group->customize->setEnabled(windows && Store().FindToolbar(group->names->currentText()));
}

// A null group stands for the standard toolbar, which keeps its name and leaves the profile as it
// is. For a group, the profile changes only when the customised layout was saved under a new name.
void CTermoraToolbarsDialog::OnCustomize(Group* group)
{
    if (!CheckNames())
        return;
    if (!group) {
        Customize(QStringLiteral("Standard"), false);
        return;
    }
    const QString made = Customize(group->names->currentText(), true);
    if (!made.isEmpty()) {
        if (group == &m_keypad)
            m_profile->SetKeypadToolbarName(made);
        else
            m_profile->SetCustomToolbarName(made);
        MarkModified();
    }
    Load();
}

// Returns the new name when the customised layout became a new toolbar. An empty string covers the
// other outcomes: failure, a toolbar without a choice of name, a cancelled name dialog or an
// unchanged name.
QString CTermoraToolbarsDialog::Customize(const QString& name, bool newNameAllowed)
{
    const ToolbarWindows* windows = m_owner.Toolbars();
    const std::shared_ptr<CTermoraToolbar> toolbar = Store().FindToolbar(name);
    if (!windows || !toolbar)
        return QString();
    const QString folder = Store().DataFolder();
    if (!newNameAllowed) {
        if (!windows->customize(name)) {
            Refuse(nullptr, dialogtext::ToolbarCannotCreate);
            return QString();
        }
        toolbar->SetModified(true);
        toolbar->WriteFile(folder, toolbar->GetFilePath());
        return QString();
    }
    // The file keeps the layout from before; the customised one goes to the new toolbar, or
    // stays on this one when it keeps its name.
    toolbar->SetModified(true);
    toolbar->WriteFile(folder, toolbar->GetFilePath());
    // The copy has to be taken before the customising below changes the buttons; it is what the
    // original toolbar gets back if a new one is made.
    const std::vector<ToolbarButton> before = toolbar->SavedButtons();
    if (!windows->customize(name)) {
        Refuse(nullptr, dialogtext::ToolbarCannotCreate);
        return QString();
    }
    toolbar->SetModified(true);
    CTermoraSaveAsDialog ask(QStringLiteral("Termora"), this);
    ask.name = toolbar->GetName();
    // Asks again until the name is usable. Cancelling or keeping the current name leaves the loop
    // and saves the customisation in place; a name already in the store, or one whose file already
    // exists, brings the dialog back.
    for (;;) {
        if (platform::runModalDialog(ask) != QDialog::Accepted)
            break;
        const QString newName = ask.Name().trimmed();
        if (newName == toolbar->GetName())
            break;
        if (Store().FindToolbar(newName)) {
            Refuse(nullptr, dialogtext::NameExists);
            continue;
        }
        auto made = std::make_shared<CTermoraToolbar>(*toolbar);
        made->SetName(newName);
        const QString fileName = made->GetFilePath();
        // A file can exist in the data folder without a toolbar of that name in the store, so this
        // is checked separately to avoid taking over that file.
        if (QFileInfo::exists(QDir(folder).filePath(fileName))) {
            Refuse(nullptr, FormatString(LoadResourceString(dialogtext::FileExists), fileName));
            continue;
        }
        made->SetId(Store().GetNextToolbarId());
        // The customised buttons must be handed over before the original's are put back; in the
        // other order the new toolbar would receive the old layout.
        made->SetSavedButtons(toolbar->SavedButtons());
        // The customised toolbar goes back to the layout it had.
        toolbar->SetSavedButtons(before);
        windows->reload(toolbar->GetName());
        // The original again has the layout that was written to its file before customising, so it
        // has nothing left to save.
        toolbar->SetModified(false);
        Store().AddToolbar(made, true);
        return newName;
    }
    // Kept under its own name (or the name dialog was cancelled): the customisation stays.
    toolbar->WriteFile(folder, toolbar->GetFilePath());
    return QString();
}

// Both column counts are checked against 0 to 99, even when the keypad group is hidden for a
// printer family. After that a toolbar must be selected in the custom group and, except for
// printers, in the keypad group.
bool CTermoraToolbarsDialog::CheckNames()
{
    for (const Group* group : {&m_keypad, &m_custom}) {
        if (!ReadInteger(*group->columns, 0, 99))
            return false;
    }
    // A child widget reports itself as not visible while its page is hidden. The second test keeps
    // the keypad check active then: on a hidden page the box gives false, but !isVisible() gives
    // true. Printer families are excluded by their own test.
    const bool keypadShown = m_keypad.box->isVisible() || !isVisible();
    const bool printer = m_profile->Family == kFamily3287 || m_profile->Family == kFamily5250Printer;
    if (!printer && keypadShown && m_keypad.names->currentText().isEmpty())
        return Refuse(m_keypad.names, dialogtext::ToolbarMissing);
    if (m_custom.names->currentText().isEmpty())
        return Refuse(m_custom.names, dialogtext::ToolbarMissing);
    return true;
}

bool CTermoraToolbarsDialog::OnPageStore()
{
    // Nothing is copied here, because names and display bits reached the profile when they were
    // chosen and toolbar settings wait for OnPageApplied.
    return CheckNames();
}

// Stores the chosen name first and then reloads, since Load takes the name from the profile to
// show that toolbar's columns, dockable and label settings.
void CTermoraToolbarsDialog::OnSelectToolbar(bool keypad, int index)
{
    if (m_loading || index < 0)
        return;
    const QString name = (keypad ? m_keypad : m_custom).names->itemText(index);
    if (keypad)
        m_profile->SetKeypadToolbarName(name);
    else
        m_profile->SetCustomToolbarName(name);
    MarkModified();
    Load();
}

void CTermoraToolbarsDialog::OnDelete(bool keypad)
{
    if (!CheckNames())
        return;
    // The name is copied before the deletion because the profile search below still needs it once
    // the toolbar is gone.
    const QString name = (keypad ? m_keypad : m_custom).names->currentText();
    const std::shared_ptr<CTermoraToolbar> toolbar = Store().FindToolbar(name);
    if (!toolbar || isDefault(*toolbar)) {
        Refuse(nullptr, dialogtext::ToolbarDeleteDefault);
        return;
    }
    // If the store does not delete the toolbar, the profiles keep their reference to it.
    if (!Store().DeleteToolbar(name, true))
        return;
    // Profiles that name the deleted toolbar fall back to the default of the same kind. Only the
    // field for that kind is compared, so deleting a keypad toolbar leaves custom toolbar names
    // alone.
    ResetProfilesUsing(
        [&](const CTermoraSessionProfile& p) {
            return (keypad ? p.KeypadToolbarName : p.CustomToolbarName) == name;
        },
        [keypad](CTermoraSessionProfile& p) {
            if (keypad)
                p.SetDefaultKeypadToolbar();
            else
                p.SetDefaultCustomToolbar();
        });
    Load();
}

// Copies the group's settings into the selected toolbar, then writes the file and remakes the
// window if the toolbar counts as modified. With nothing selected or no such toolbar it does
// nothing.
void CTermoraToolbarsDialog::Commit(const Group& group)
{
    const std::shared_ptr<CTermoraToolbar> toolbar = Store().FindToolbar(group.names->currentText());
    if (!toolbar)
        return;
    toolbar->SetDockable(group.dockable->isChecked() ? 1 : 0);
    // toInt gives 0 for text that is not a number; the 0 to 99 range is enforced by CheckNames,
    // not here.
    toolbar->SetColumns(group.columns->text().toInt());
    if (group.labels)
        toolbar->SetLabels(group.labels->isChecked() ? 1 : 0);
    // Has to come after the setters, so that the flag is read with the new settings in place.
    if (!toolbar->IsModified())
        return;
    toolbar->WriteFile(Store().DataFolder(), toolbar->GetFilePath());
    const ToolbarWindows* windows = m_owner.Toolbars();
    if (windows && windows->remake)
        windows->remake(toolbar->GetName());
}

// Writes the toolbar settings held in the widgets. The hidden keypad group is skipped for printer
// families, so its values do not reach a toolbar.
bool CTermoraToolbarsDialog::OnPageApplied()
{
    const bool printer = m_profile->Family == kFamily3287 || m_profile->Family == kFamily5250Printer;
    if (!printer)
        Commit(m_keypad);
    Commit(m_custom);
    return true;
}
