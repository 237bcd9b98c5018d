#pragma once
// The Keyboard page of the session settings dialog: the session's keyboard map among the maps of
// its terminal group, its editor (Configure), the deletion of a map, the type-ahead buffer and the KeyboardOptions boxes.
// A printer session has no keyboard: shown for one, the page stays hidden.

#include "termora/dialogs/SessionSettingsPage.h"

class QCheckBox;
class QComboBox;
class QPushButton;

class CTermoraKybdDialog : public SessionSettingsPage
{
public:
    CTermoraKybdDialog(CTermoraSessionProfile& profile, SessionSettingsOwner& owner,
                       QWidget* parent);

    bool OnPageStore() override;
    bool OnPageLoad(CTermoraSessionProfile& profile) override;

private:
    void Load();
    void OnSelectMap(int index);
    void OnDelete();
    void OnConfigure();

    QComboBox* m_maps;
    QPushButton* m_configure;
    QPushButton* m_delete;
    QLineEdit* m_bufferSize;
};
