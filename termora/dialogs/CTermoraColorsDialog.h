#pragma once
// The Colors page of the session settings dialog: the profile's colour scheme among the schemes
// of its terminal group, the colours of each screen attribute of that scheme, Save As, Delete and
// the reset to the built-in colours. Colours are edited on a working copy of the scheme, which
// reaches the stored scheme and its file when the dialog applies (or when the user agrees to keep
// the changes before another scheme is shown). A profile whose scheme no longer exists shows its
// group's default scheme.

#include "termora/dialogs/SessionPageIds.h"
#include "termora/dialogs/SessionSettingsPage.h"
#include "termora/model/CTermoraColorScheme.h"

#include <memory>

class QComboBox;
class QListWidget;
class QPushButton;

class CTermoraColorsDialog : public SessionSettingsPage
{
public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = sessionpage::Colors,
            Schemes = 1454,
            SaveAs = 1455,
            Delete = 1456,
            Attributes = 1290,
            ResetColor = 1464,
            ResetAll = 1029,
            ForegroundMore = 1845,
            BackgroundMore = 1291,
            FirstForeground = 1950, // the first of the 16 swatches
            FirstBackground = 1966, // the first of the 16 swatches
        };
    };

    // The sixteen swatch colours as colour words (red in the low byte).
    static const std::uint32_t kPalette[16];

    CTermoraColorsDialog(CTermoraSessionProfile& profile, SessionSettingsOwner& owner,
                         QWidget* parent);

    bool OnPageStore() override;
    bool OnPageLoad(CTermoraSessionProfile& profile) override;
    bool OnPageApplied() override;

    const CTermoraColorScheme& WorkingScheme() const { return m_working; }
    // Sets the selected attribute's colour (side 0 foreground, 1 background); the first
    // attribute sets every foreground or background.
    void SetAttributeColor(std::uint32_t color, int side);

private:
    void LoadScheme();
    bool CheckSchemeChosen();
    void StoreWorkingScheme();
    void OfferSaveScheme();
    void HighlightSwatches();
    void RedrawList();
    void OnSelectScheme(int index);
    void OnMoreColors(int side);
    void OnResetColor(int attribute);
    void OnDelete();
    void OnSaveAs();

    std::shared_ptr<CTermoraColorScheme> m_stored;
    CTermoraColorScheme m_working;
    QComboBox* m_schemes;
    QPushButton* m_delete;
    QListWidget* m_attributes;
    QPushButton* m_swatches[2][16];
};
