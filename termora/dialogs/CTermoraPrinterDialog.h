#pragma once
// The Printer page of the session settings dialog: where the session prints (the application's
// default printer, a named printer with its paper tray, or a disk file in append or incremental
// mode), the page layout, the printer font and the options of PrintOptions. A printer session
// (3287, 5250 printer) edits its printer init and term strings (hexadecimal) and the SCS options;
// a display session its print screen header and footer.

#include "termora/dialogs/SessionPageIds.h"
#include "termora/dialogs/SessionSettingsPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class CTermoraPrinterDialog : public SessionSettingsPage
{
public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = sessionpage::Printer,
            PrintStatusLine = 1570,
            SpoolPrintScreens = 1565,
            CentreOnPage = 1615,
            AbortDialog = 1617,
            RawData = 1703,
            NullLinesAsBlank = 1704,
            BlackAndWhite = 1717,
            NoInitialFormFeed = 1726,
            FinalFormFeed = 1738,
            ScaleFontWidth = 1760,
            DiscardTransparency = 1782,
            TranslateTransparency = 1784,
            HexPassThrough = 1803,
            Printer = 1618,
            PageSetup = 1619,
            FileLabel = 1702,
            File = 1567,
            Tray = 1616,
            Browse = 1568,
            SetFont = 1378,
            SpoolCount = 1838,
            FirstLabel = 1705,
            SecondLabel = 1706,
            First = 1564,
            Second = 1569,
            EscapeLabel = 1807,
            Escape = 1804,
        };
    };

    CTermoraPrinterDialog(CTermoraSessionProfile& profile, SessionSettingsOwner& owner,
                          QWidget* parent);

    bool OnPageStore() override;
    bool OnPageLoad(CTermoraSessionProfile& profile) override;

private:
    void FillPrinterList();
    void Load();
    void LoadTrays();
    void ShowFileLine();
    void UpdateRawDependence();
    // Whether the two text lines are in use: always for a display session (the print screen's
    // header and footer), for a printer session only with raw output (its init and term strings).
    bool TextLinesUsed() const;
    void UpdateSpoolDependence();
    void OnOptionBox(QCheckBox* box, std::uint32_t bit, bool inverted);
    void OnSelectPrinter(int index);
    void OnPageSetup();
    void OnSetFont();

    bool m_printerSession = false;
    bool m_listErrorShown = false;
    QComboBox* m_printer;
    QComboBox* m_tray;
    QLabel* m_fileLabel;
    QLineEdit* m_file;
    QPushButton* m_browse;
    QPushButton* m_setFont;
    QLabel* m_firstLabel;
    QLabel* m_secondLabel;
    QLineEdit* m_first;
    QLineEdit* m_second;
    QLineEdit* m_escape;
    QLabel* m_escapeLabel;
    QLineEdit* m_spoolCount;
};
