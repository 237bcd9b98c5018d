#pragma once
// The Toolbars page of the session settings dialog: which bars the session shows (standard
// toolbar, status bar, keypad toolbar, custom toolbar), which keypad and custom toolbar it uses,
// and the layout of those toolbars (dockable, fixed columns, labels). The layout belongs to the
// stored toolbar objects, not to the profile: it is committed when the dialog applies, by
// changing the stored toolbar in place, so every holder of it sees the change.

#include "termora/dialogs/SessionSettingsPage.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

class CTermoraToolbarsDialog : public SessionSettingsPage
{
public:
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
    void Commit(const Group& group);

    QCheckBox* m_standard;
    QCheckBox* m_statusBar;
    Group m_keypad;
    Group m_custom;
};
