#pragma once
// "Print Queue Setup": the settings of one print queue at a time, edited on a working copy that
// Apply or OK writes back (creating the queue when it does not exist yet); it also makes new
// queues and deletes empty ones. The option bits and profile keys are the queue's; the dialog
// only says which control changes which bit.
//
// Controls keep their dialog ids as object names: combos "1002" (queues) and "1017" (printers);
// edits "1741" (printer file), "1019" (spool folder), "1745" (lines per inch), "1759" and "1760"
// (init and term strings), read-only "1014" (font) and "1012" (code page); the option check boxes
// "1010" ... "1758" (see kOptionBoxes); buttons "1004" Delete, "1005" New, "1008" Page Setup,
// "1015" font, "1013" code page, "1742" and "1021" Browse, "1001" Apply, "1000" Help, "1" OK,
// "2" Cancel, "1746" Print Setup; the label "printerNote" says why no printers are listed.
// GUI thread only.

#include "common/printing/PrinterDeviceSettings.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class CPrintQueue;
class CSpoolexApp;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CSetupDialog : public QDialog
{
public:
    // Check box id -> option bit.
    struct OptionBox
    {
        int id;
        const char* text;
        std::uint32_t bit;
    };
    static const OptionBox kOptionBoxes[13];

    // The installed printers (EnumPrinterNames' contract: on failure the one entry is the error
    // text, shown instead of being listed). Replaceable for tests.
    static std::function<int(QStringList& names)> printerLister;
    // A printer's current device settings (GetPrinterDevMode's contract). Replaceable for tests.
    static std::function<bool(const QString& printerName, PrinterDeviceSettings& settings)>
        deviceModeReader;

    // On the named queue; an empty name takes the first queue of the list.
    CSetupDialog(CSpoolexApp& app, const QString& queueName, QWidget* parent = nullptr);
    ~CSetupDialog() override;

    // Writes the working copy back; true when the dialog may close.
    // The name the code page control shows for a text code page.
    static QString TextCodePageName(unsigned codePage);
    bool ApplyChanges();
    bool IsModified() const { return m_modified; }
    const CPrintQueue& WorkingCopy() const { return *m_copy; }

    // The handlers of the controls, reachable for the tests as the user reaches them.
    void OnQueueSelected(const QString& name);
    void OnPrinterSelected(const QString& text);
    void OnNewQueue();
    void OnDeleteQueue();
    // "Print Setup...": the printer set-up dialog on the queue's device settings (or the
    // printer's own); OK puts the chosen printer and settings into the working copy.
    void OnPrintSetup();

    void accept() override;
    void reject() override;

private:
    void FillLists(const QString& queueName);
    void LoadControls();
    // Lines per inch 1 to 20; false (message shown, focus on the value) otherwise.
    bool TakeValues();
    void SetModified(bool modified);
    void ReplaceCopy(std::unique_ptr<CPrintQueue> copy);
    void OnOptionClicked(int id, bool checked);
    void OnLinesPerInchChanged();
    void OnPageSetup();
    void OnFontChange();
    void OnCodePageChange();
    void OnBrowseFile();
    void OnBrowseFolder();
    QString FontText() const;
    // Asks "Save changes to %s?" when the copy is modified; Yes applies. False when applying
    // failed.
    bool OfferToSave();
    // Asks the new default queue made without a printer for its name; false when none is given.
    bool NameTheNewDefaultQueue();

    CSpoolexApp& m_app;
    std::unique_ptr<CPrintQueue> m_copy;
    bool m_modified = false;
    bool m_loading = false;
    QString m_diskCreate;
    QString m_diskAppend;
    QComboBox* m_queues;
    QComboBox* m_printers;
    // Below the printer list: why it holds no printers (hidden when it has them).
    QLabel* m_printerNote;
    QLineEdit* m_font;
    QLineEdit* m_spoolFolder;
    QLineEdit* m_codePage;
    QLineEdit* m_fileName;
    QLineEdit* m_linesPerInch;
    QLineEdit* m_init;
    QLineEdit* m_term;
    std::map<int, QCheckBox*> m_boxes;
    std::map<int, QPushButton*> m_buttons;
};
