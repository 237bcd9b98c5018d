#pragma once
// The Toolbars page of the session settings dialog: which bars the session shows (standard
// toolbar, status bar, keypad toolbar, custom toolbar), which keypad and custom toolbar it uses,
// and the layout of those toolbars (dockable, fixed columns, labels). The layout belongs to the
// stored toolbar objects, not to the profile: it is committed when the dialog applies, by
// changing the stored toolbar in place, so every holder of it sees the change. Customize opens
// the customise dialog of the toolbar's window in the main frame; a customised keypad or custom
// toolbar can then be kept under a new name (the old one keeps its layout), and customisations
// are written at once.

#include "termora/dialogs/SessionPageIds.h"
#include "termora/dialogs/SessionSettingsPage.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

class CTermoraToolbarsDialog : public SessionSettingsPage
{
public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = sessionpage::Toolbars,
            Standard = 1506,
            StatusBar = 1507,
            StandardCustomize = 1573,
            KeypadGroup = 1558,
            CustomGroup = 1630,
            KeypadShown = 1508,
            CustomShown = 1631,
            KeypadNames = 1500,
            CustomNames = 1633,
            KeypadCustomize = 1501,
            CustomCustomize = 1634,
            KeypadDelete = 1534,
            CustomDelete = 1635,
            KeypadColumns = 1557,
            CustomColumns = 1637,
            KeypadDockable = 1556,
            CustomDockable = 1638,
            CustomLabels = 1639,
        };
    };

    CTermoraToolbarsDialog(CTermoraSessionProfile& profile, SessionSettingsOwner& owner,
                           QWidget* parent);

    bool OnPageStore() override;
    bool OnPageLoad(CTermoraSessionProfile& profile) override;
    bool OnPageApplied() override;

private:
    // The controls of one of the two toolbar groups.
    struct Group
    {
        QGroupBox* box = nullptr;
        QCheckBox* shown = nullptr;
        QComboBox* names = nullptr;
        QPushButton* customize = nullptr;
        QPushButton* remove = nullptr;
        QLineEdit* columns = nullptr;
        QCheckBox* dockable = nullptr;
        QCheckBox* labels = nullptr;
    };

    void Load();
    void LoadGroup(Group& group, const QString& name, bool keypad);
    bool CheckNames();
    void OnSelectToolbar(bool keypad, int index);
    void OnDelete(bool keypad);
    // Customize...: the standard toolbar in place; a keypad or custom toolbar (keypad or not)
    // may then be saved under a new name, which the profile takes.
    void OnCustomize(Group* group);
    // The customisation of the named toolbar; the new name it was saved under, or empty.
    QString Customize(const QString& name, bool newNameAllowed);
    void EnableCustomize();
    void Commit(const Group& group);

    QCheckBox* m_standard;
    QCheckBox* m_statusBar;
    QPushButton* m_standardCustomize;
    Group m_keypad;
    Group m_custom;
};
