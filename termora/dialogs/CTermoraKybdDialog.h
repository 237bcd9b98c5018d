#pragma once
// The Keyboard page of the session settings dialog: the session's keyboard map among the maps of
// its terminal group, its editor (Configure), the deletion of a map, the type-ahead buffer and the KeyboardOptions boxes.
// A printer session has no keyboard: shown for one, the page stays hidden.

#include "termora/dialogs/SessionPageIds.h"
#include "termora/dialogs/SessionSettingsPage.h"

class QCheckBox;
class QComboBox;
class QPushButton;

class CTermoraKybdDialog : public SessionSettingsPage
{
public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = sessionpage::Keyboard,
            TypeAheadDisabled = 1449,
            DestructiveBackspace = 1485,
            RespectNumericFields = 1525,
            LockOnOperatorError = 1576,
            TypematicAidKeys = 1580,
            NoOperatorErrorAlarm = 1719,
            AppCursorKeysDisabled = 1843,
            AppKeypadDisabled = 1844,
            UpperCaseInput = 1846,
            KeepInsertMode = 1840,
            Maps = 1446,
            Configure = 1445,
            Delete = 1533,
            BufferSize = 1448,
        };
    };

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
