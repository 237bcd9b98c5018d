#pragma once
// The Terminal page of the session settings dialog: the terminal family and screen size, the
// Telnet terminal type, the LU or device name, the scroll-back size and the family's terminal
// options. Family, size, model and option bits reach the working profile as they are chosen; the
// texts when the page is stored. While a session uses the profile, family and size stay as they
// are.

#include "termora/dialogs/SessionSettingsPage.h"

class QCheckBox;
class QGroupBox;
class QListWidget;
class QRadioButton;

class CTermoraTerminalDialog : public SessionSettingsPage
{
public:
    struct FamilyChoice
    {
        const char* text;
        std::uint32_t family;
        std::uint16_t rows;
        std::uint16_t columns;
    };
    static const FamilyChoice kFamilies[8];

    CTermoraTerminalDialog(CTermoraSessionProfile& profile, SessionSettingsOwner& owner,
                           QWidget* parent);

    bool OnPageStore() override;
    bool OnPageLoad(CTermoraSessionProfile& profile) override;

private:
    void LoadPage();
    bool CheckNotConnected();
    void OnSelectFamily(int row);
    void OnSize(int choice);
    void OnOptionBox(QCheckBox* box, std::uint32_t bit);
    void UpdateTelnetType();
    int SizeChoice() const;

    QListWidget* m_families;
    QRadioButton* m_sizes[5];
    QLineEdit* m_rows;
    QLineEdit* m_columns;
    QLineEdit* m_telnetType;
    QLineEdit* m_luName;
    QLineEdit* m_scrollBack;
    QLineEdit* m_msgqLibrary;
    QLineEdit* m_msgqName;
    QGroupBox* m_luGroup;
    QGroupBox* m_options;
    QGroupBox* m_msgq;
};
