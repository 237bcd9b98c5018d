#pragma once
// The Terminal page of the session settings dialog: the terminal family and screen size, the
// Telnet terminal type, the LU or device name, the scroll-back size and the family's terminal
// options. Family, size, model and option bits reach the working profile as they are chosen; the
// texts when the page is stored. While a session uses the profile, family and size stay as they
// are.

#include "termora/dialogs/SessionPageIds.h"
#include "termora/dialogs/SessionSettingsPage.h"

class QCheckBox;
class QGroupBox;
class QListWidget;
class QRadioButton;

class CTermoraTerminalDialog : public SessionSettingsPage
{
public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = sessionpage::Terminal,
            TermoraEDisabled = 1614,
            NullSpaceProcessing = 1491,
            SuppressAutowrap = 1581,
            WholeFieldDelete = 1589,
            IdentifyInputFields = 1620,
            WccResetUnlocks = 1621,
            TermoraEAssociate = 1625,
            NoColumnSeparators = 1527,
            Monochrome = 1535,
            NonBlinkCursorDisabled = 1536,
            AutoHelpDisabled = 1537,
            EnhancedMode1 = 1528,
            HostPrintTransform = 1538,
            PrefixLfWithCr = 1405,
            StripHighBit = 1412,
            SendCrForCrLf = 1407,
            LineWrap = 1408,
            LocalEcho = 1409,
            ComputerNameAsLu = 1611,
            Families = 1487,
            Size24x80 = 1391,
            Size32x80 = 1392,
            Size43x80 = 1393,
            Size27x132 = 1394,
            CustomSize = 1395,
            Rows = 1396,
            Columns = 1398,
            TelnetType = 1404,
            LuName = 1440,
            ScrollBack = 1433,
            MsgqLibrary = 1403,
            MsgqName = 1401,
            Msgq = 1400,
        };
    };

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
