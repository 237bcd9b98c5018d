/*
 * Lets the user choose, edit, copy and delete the colour scheme of a session profile. Edits go to
 * m_working, a copy of the stored scheme m_stored, and reach the stored scheme and its file only
 * through StoreWorkingScheme, when the page is applied or the user agrees to save. LoadScheme
 * rebuilds both from the scheme name in the profile, so code that changes the scheme sets that
 * name first and then calls LoadScheme. OfferSaveScheme has to run before such a reload, or
 * unsaved edits are lost.
 */
#include "termora/dialogs/CTermoraColorsDialog.h"

#include "termora/dialogs/ColourAttributeDelegate.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ui/CTermoraSaveAsDialog.h"
#include "common/ui/TabChain.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/dialogs/HelpTopics.h"
#include "termora/dialogs/SessionSettingsOwner.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/TerminalFamilies.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// A colour word holds red in its lowest byte, then green, then blue. 0x808000 gives red 0, green
// 128 and blue 128.
QColor colorOf(std::uint32_t word)
{
    return QColor(int(word & 0xFF), int((word >> 8) & 0xFF), int((word >> 16) & 0xFF));
}

// The reverse of colorOf. The alpha value of the colour is dropped, as the word has no place for
// it here.
std::uint32_t wordOf(const QColor& color)
{
    return std::uint32_t(color.red()) | (std::uint32_t(color.green()) << 8)
           | (std::uint32_t(color.blue()) << 16);
}

// Builds the same word as wordOf, but at compile time for the palette: rgb(255, 255, 0) is
// 0x00FFFF.
constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return r | (g << 8) | (b << 16);
}

// The attribute names the family shows: a 3278 only the first seven of the 3270 list.
std::span<const std::uint16_t> attributesOf(std::uint32_t family)
{
    // Group tests come before the character test, and a family that fits none of them asks for
    // type 0.
    const std::uint32_t type = IsFamilyIn3270Group(family)   ? kGroup3270
                               : IsFamilyIn5250Group(family) ? kGroup5250
                               : IsCharacterFamily(family)   ? kFamilyVt100
                                                             : 0;
    std::span<const std::uint16_t> ids = CTermoraColorScheme::GetAttributeTextIds(type);
    if (family == kFamily3278 && ids.size() > 7)
        ids = ids.first(7);
    return ids;
}

} // namespace

// The quick choices of both swatch groups, by index: swatch i stands for entry i.
// HighlightSwatches looks for an exact match, so a changed entry also changes which stored colours
// light up a swatch.
const std::uint32_t CTermoraColorsDialog::kPalette[16] = {
    rgb(0, 0, 0),       rgb(255, 0, 0),   rgb(0, 255, 0),   rgb(255, 255, 0),
    rgb(0, 0, 255),     rgb(255, 0, 255), rgb(0, 255, 255), rgb(192, 192, 192),
    rgb(255, 255, 255), rgb(128, 0, 0),   rgb(0, 128, 0),   rgb(128, 128, 0),
    rgb(0, 0, 128),     rgb(128, 0, 128), rgb(0, 128, 128), rgb(128, 128, 128),
};

CTermoraColorsDialog::CTermoraColorsDialog(CTermoraSessionProfile& profile,
                                           SessionSettingsOwner& owner, QWidget* parent)
    : SessionSettingsPage(profile, owner, Control::Dialog, helptopic::ColorsPage, parent)
{
    m_schemes = new QComboBox(this);
    SetControlId(m_schemes, Control::Schemes);
    auto* saveAs = Make<QPushButton>(Control::SaveAs, QStringLiteral("Save As..."));
    m_delete = Make<QPushButton>(Control::Delete, QStringLiteral("Delete"));
    m_attributes = new QListWidget(this);
    m_attributes->setItemDelegate(new ColourAttributeDelegate(m_attributes));
    SetControlId(m_attributes, Control::Attributes);
    auto* resetColor = Make<QPushButton>(Control::ResetColor, QStringLiteral("Reset Color"));
    auto* resetAll = Make<QPushButton>(Control::ResetAll, QStringLiteral("Reset All"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Color Scheme:"), this), 0, 0);
    grid->addWidget(m_schemes, 0, 1);
    grid->addWidget(saveAs, 0, 2);
    grid->addWidget(m_delete, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Field Attribute"), this), 1, 0);
    grid->addWidget(m_attributes, 2, 0, 2, 2);
    // Index 0 is the foreground and 1 the background, here and wherever a side is passed on. The
    // same number is the offset within an attribute's pair of colours.
    const char* titles[2] = {"Foreground (Text) Color:", "Background Color:"};
    const int moreIds[2] = {Control::ForegroundMore, Control::BackgroundMore};
    for (int side = 0; side < 2; ++side) {
        auto* group = new QGroupBox(QString::fromLatin1(titles[side]), this);
        auto* swatches = new QGridLayout(group);
        swatches->setSpacing(2);
        for (int i = 0; i < 16; ++i) {
            // The ids of a group run on from its first one, so 16 consecutive ids have to stay
            // free after FirstForeground and after FirstBackground.
            QPushButton* swatch = Make<QPushButton>(
                (side == 0 ? Control::FirstForeground : Control::FirstBackground) + i);
            // Checkable only to mark the current colour; HighlightSwatches decides which swatch is
            // checked.
            swatch->setCheckable(true);
            swatch->setFixedSize(22, 22);
            swatch->setAutoDefault(false);
            const QColor color = colorOf(kPalette[i]);
            swatch->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:1px solid gray}"
                                                 "QPushButton:checked{border:3px inset black}")
                                      .arg(color.name()));
            connect(swatch, &QPushButton::clicked, this, [this, i, side] {
                SetAttributeColor(kPalette[i], side);
            });
            // Two rows of eight: swatch 11 goes to row 1, column 3. The "More Colors..." button
            // takes row 2 below them.
            swatches->addWidget(swatch, i / 8, i % 8);
            m_swatches[side][i] = swatch;
        }
        auto* more = Make<QPushButton>(moreIds[side], QStringLiteral("More Colors..."));
        more->setAutoDefault(false);
        connect(more, &QPushButton::clicked, this, [this, side] { OnMoreColors(side); });
        swatches->addWidget(more, 2, 0, 1, 8);
        // The foreground group lands in row 2 and the background group in row 3, beside the
        // attribute list, which spans both rows.
        grid->addWidget(group, 2 + side, 2, 1, 2);
    }
    grid->addWidget(resetColor, 4, 2);
    grid->addWidget(resetAll, 4, 3);
    for (QPushButton* button : {saveAs, m_delete, resetColor, resetAll})
        button->setAutoDefault(false);

    connect(m_schemes, qOverload<int>(&QComboBox::activated), this,
            &CTermoraColorsDialog::OnSelectScheme);
    connect(m_attributes, &QListWidget::currentRowChanged, this, [this] { HighlightSwatches(); });
    connect(resetColor, &QPushButton::clicked, this,
            [this] { OnResetColor(m_attributes->currentRow()); });
    connect(resetAll, &QPushButton::clicked, this, [this] { OnResetColor(-1); });
    connect(m_delete, &QPushButton::clicked, this, &CTermoraColorsDialog::OnDelete);
    connect(saveAs, &QPushButton::clicked, this, &CTermoraColorsDialog::OnSaveAs);
    // Tab follows the rows as they are drawn.
    TabChain::FollowLayout(*this);
    LoadScheme();
}

bool CTermoraColorsDialog::OnPageLoad(CTermoraSessionProfile& profile)
{
    // The question concerns the scheme still loaded, so it is asked before the profile changes and
    // LoadScheme replaces the working copy.
    OfferSaveScheme();
    m_profile = &profile;
    LoadScheme();
    return true;
}

// Starts again from the profile's scheme name: finds the scheme, copies it for editing and refills
// both lists. Unsaved edits in m_working are discarded without a question.
void CTermoraColorsDialog::LoadScheme()
{
    m_loading = true;
    CTermoraSessionProfile& p = *m_profile;
    m_stored = Store().FindColorScheme(p.ColorSchemeName);
    const bool fallBack = !m_stored;
    if (fallBack) {
        // The scheme is gone: the group's default serves instead.
        p.SetDefaultColorScheme();
        m_stored = Store().FindColorScheme(p.ColorSchemeName);
    }
    // Without a stored scheme, even after falling back to the default, the page works on an empty
    // one. StoreWorkingScheme then has no target and does nothing.
    m_working = m_stored ? *m_stored : CTermoraColorScheme();
    m_working.SetModified(false);

    QStringList names;
    for (const auto& entry : Store().ColorSchemes()) {
        // Only schemes whose type fits the session's family are offered.
        if (TypeFitsFamily(entry.second->GetType(), p.Family))
            names.append(entry.second->GetName());
    }
    names.sort(Qt::CaseInsensitive);
    m_schemes->clear();
    m_schemes->addItems(names);
    // MatchFixedString ignores case. If the profile's scheme is not in the list, for example
    // because its type does not fit the family, nothing is selected and CheckSchemeChosen refuses
    // the page.
    m_schemes->setCurrentIndex(m_schemes->findText(p.ColorSchemeName, Qt::MatchFixedString));

    m_attributes->clear();
    for (std::uint16_t id : attributesOf(p.Family))
        m_attributes->addItem(LoadResourceString(id));
    // Selecting a row can run HighlightSwatches through currentRowChanged, which reads m_working;
    // the working copy is therefore set before the lists are filled.
    m_attributes->setCurrentRow(m_attributes->count() > 0 ? 0 : -1);
    m_delete->setEnabled(m_stored && !m_working.IsDefault());
    m_loading = false;
    // The fallback has changed the profile's scheme name without a user action, so the owner is
    // told that there is something to save.
    if (fallBack)
        m_owner.SetModified(true);
    RedrawList();
    HighlightSwatches();
}

// Each attribute owns two consecutive colours, foreground first: row 3 is drawn with colours 6 and
// 7. They come from the working copy, so the list shows edits before they are saved.
void CTermoraColorsDialog::RedrawList()
{
    for (int i = 0; i < m_attributes->count(); ++i) {
        QListWidgetItem* item = m_attributes->item(i);
        item->setForeground(colorOf(m_working.GetColor(2 * i)));
        item->setBackground(colorOf(m_working.GetColor(2 * i + 1)));
    }
}

// Marks the swatches that equal the current attribute's two colours. A colour outside the palette
// leaves its group unmarked. Clicking a checkable button toggles it by itself, so this also runs
// after each colour change to restore the right marks.
void CTermoraColorsDialog::HighlightSwatches()
{
    for (auto& side : m_swatches) {
        for (QPushButton* swatch : side)
            swatch->setChecked(false);
    }
    const int attribute = m_attributes->currentRow();
    if (attribute < 0)
        return;
    for (int side = 0; side < 2; ++side) {
        const std::uint32_t color = m_working.GetColor(2 * attribute + side);
        for (int i = 0; i < 16; ++i) {
            if (kPalette[i] == color) {
                m_swatches[side][i]->setChecked(true);
                break;
            }
        }
    }
}

void CTermoraColorsDialog::SetAttributeColor(std::uint32_t color, int side)
{
    const int attribute = m_attributes->currentRow();
    // Row 0 is special: its colour goes to SetColorForAll and not to a single entry. For a later
    // row one entry changes, for example colour 5 for the background of row 2.
    if (attribute > 0)
        m_working.SetColor(2 * attribute + side, color);
    else if (attribute == 0)
        m_working.SetColorForAll(color, side);
    m_owner.EnableApply(true);
    RedrawList();
    HighlightSwatches();
}

void CTermoraColorsDialog::OnMoreColors(int side)
{
    // With no row selected the dialog opens with the colours of row 0.
    const int attribute = std::max(0, m_attributes->currentRow());
    QColorDialog dialog(colorOf(m_working.GetColor(2 * attribute + side)), this);
    if (platform::runModalDialog(dialog) == QDialog::Accepted)
        SetAttributeColor(wordOf(dialog.currentColor()), side);
    HighlightSwatches();
}

void CTermoraColorsDialog::OnResetColor(int attribute)
{
    // The row number, or the -1 that "Reset All" passes in its place. Only the working copy
    // changes until the page is applied.
    m_working.ResetColor(attribute);
    m_owner.EnableApply(true);
    RedrawList();
    HighlightSwatches();
}

bool CTermoraColorsDialog::CheckSchemeChosen()
{
    if (m_schemes->currentText().isEmpty())
        return Refuse(m_schemes, dialogtext::ColorSchemeMissing);
    return true;
}

bool CTermoraColorsDialog::OnPageStore()
{
    // Only checks the selection. The colours are written in OnPageApplied, so a page that stores
    // but is not applied leaves the shared scheme alone.
    return CheckSchemeChosen();
}

bool CTermoraColorsDialog::OnPageApplied()
{
    StoreWorkingScheme();
    return true;
}

void CTermoraColorsDialog::StoreWorkingScheme()
{
    // Returning early for an unmodified copy avoids rewriting the file on each apply.
    if (!m_working.IsModified() || !m_stored)
        return;
    // The stored scheme is changed in place: every session holding it sees the new colours.
    m_stored->CopyFrom(m_working);
    m_working.SetModified(false);
    m_stored->SetModified(true);
    m_stored->WriteFile(Store().DataFolder(), m_stored->GetFileName());
}

// Asks about unsaved edits and settles them either way. The callers load a scheme afterwards:
// after No, the flag alone is cleared here and the edited colours stay in m_working until
// LoadScheme replaces them.
void CTermoraColorsDialog::OfferSaveScheme()
{
    if (!m_working.IsModified())
        return;
    const int answer = platform::messageBox(
        FormatString(LoadResourceString(dialogtext::ColorSchemeSaveChanges), m_working.GetName()),
        QString(), platform::MB_YESNO | platform::MB_ICONQUESTION, window());
    if (answer == platform::IDYES) {
        StoreWorkingScheme();
        m_owner.ApplySettings(nullptr);
    } else {
        m_working.SetModified(false);
    }
}

void CTermoraColorsDialog::OnSelectScheme(int index)
{
    if (m_loading || index < 0)
        return;
    OfferSaveScheme();
    // LoadScheme finds the scheme by the name in the profile, so the name is set before it is
    // called.
    m_profile->SetColorSchemeName(m_schemes->itemText(index));
    MarkModified();
    LoadScheme();
}

void CTermoraColorsDialog::OnDelete()
{
    if (!CheckSchemeChosen())
        return;
    if (m_working.IsDefault()) {
        Refuse(nullptr, dialogtext::ColorSchemeDeleteDefault);
        return;
    }
    // Kept as a copy, because the name is still needed to find the affected profiles once the
    // scheme is gone.
    const QString name = m_schemes->currentText();
    if (!Store().DeleteColorScheme(name, true))
        return;
    // Edits of the deleted scheme are dropped, so that no later step offers to save them.
    m_working.SetModified(false);
    // Profiles that name the deleted scheme get the default one. This precedes LoadScheme, which
    // reads the name from the current profile.
    ResetProfilesUsing([&](const CTermoraSessionProfile& p) { return p.ColorSchemeName == name; },
                       [](CTermoraSessionProfile& p) { p.SetDefaultColorScheme(); });
    LoadScheme();
}

void CTermoraColorsDialog::OnSaveAs()
{
    CTermoraSaveAsDialog names(QStringLiteral("Termora"), this);
    // A name that is taken shows a message and runs the same dialog again; Cancel ends the loop
    // with nothing changed.
    while (platform::runModalDialog(names) == QDialog::Accepted) {
        const QString name = names.Name();
        if (Store().FindColorScheme(name)) {
            Refuse(nullptr, dialogtext::NameExists);
            continue;
        }
        // The file name comes from the scheme itself, so a renamed copy is asked for it; m_working
        // keeps its name while the new one may still be refused.
        CTermoraColorScheme probe(m_working);
        probe.Rename(name);
        const QString fileName = probe.GetFileName();
        // Checked apart from the name, since a file can exist in the data folder without a loaded
        // scheme of that name. The folder and the file name are joined directly, so DataFolder()
        // has to end with a separator.
        if (QFileInfo::exists(Store().DataFolder() + fileName)) {
            Refuse(nullptr, FormatString(LoadResourceString(dialogtext::FileExists), fileName));
            continue;
        }
        // The new scheme takes the edited colours, while the scheme they were started from keeps
        // its stored ones: m_stored is not written here.
        auto created = std::make_shared<CTermoraColorScheme>(m_working);
        created->Rename(name);
        m_working.CopyFrom(*created);
        Store().AddColorScheme(created, true);
        // The scheme is already in the store at this point, so LoadScheme below finds it by this
        // name, makes it m_stored and lists it as the current choice.
        m_profile->SetColorSchemeName(name);
        MarkModified();
        m_working.SetModified(false);
        LoadScheme();
        return;
    }
}
