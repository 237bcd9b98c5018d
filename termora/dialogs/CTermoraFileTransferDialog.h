#pragma once
// The file transfer dialog: the parameters of one IND$FILE transfer, from the session's profile
// and written back into it when changed (the settings are saved only then). Its arrow buttons
// start the transfer: "--->" host to PC, "<---" PC to host; the result byte holds the option bits
// with 0x80 for host to PC. Enter starts nothing unless an arrow button has the focus.
//
// Controls keep their dialog ids (Control below) as object names.

#include "common/CTermoraCodePage.h"
#include "common/ControlId.h"

#include <QDialog>
#include <cstdint>
#include <functional>

class CTermoraPersistentData;
class CTermoraSessionProfile;
class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class CTermoraFileTransferDialog : public QDialog
{
    Q_OBJECT

public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 328,
            HostFile = 1030,
            PcFile = 1031,
            Browse = 1040,
            VmCms = 1046,
            MvsTso = 1047,
            Cics = 1048,
            Ascii = 1034,
            Crlf = 1035,
            NoTrunc = 1045, // NOTRUNC or BLANK
            DefaultFormat = 1051,
            Fixed = 1052,
            Variable = 1055,
            Undefined = 1076,
            Lrecl = 1053,
            Blksize = 1054,
            Append = 1510,
            ScreenImages = 1722,
            Wsf = 1723,
            BufferSize = 1724,
            PcReplace = 1041,
            PcAppend = 1042,
            PcPrompt = 1043,
            Program = 1509,
            Options = 1349,
            CodePage = 1493,
            CodePageBrowse = 1494,
            CloseWhenComplete = 1739,
            Receive = 1056,
            Send = 1057,
            Help = 1311,
        };
    };

    CTermoraFileTransferDialog(CTermoraSessionProfile& profile, CTermoraPersistentData& store,
                               QWidget* parent = nullptr);

    // Runs it modally through platform::runModalDialog; QDialog::Accepted when a transfer starts.
    int DoModal();
    // The option bits of the transfer, with 0x80 for host to PC.
    std::uint8_t Result() const { return m_result; }

    // The arrow buttons: checks, stores into the profile and closes with OK; false when a check
    // failed (the message shown, the focus on the field).
    bool StartTransfer(bool hostToPc);
    // The host-system rules: which controls are enabled, the NOTRUNC label, the values reset.
    void ApplyHostSystem();
    // Writes every changed value into the profile; true when one changed (the settings are saved).
    bool StoreToProfile();
    // The PC file chosen with the file dialog: an existing file or a new name; empty when the
    // dialog was cancelled.
    QString AskForPcFile(const QString& current);

    void accept() override;
    // Help (its topic): opens the program's help there; without it the Help button is disabled.
    void SetHelp(std::function<void(std::uint32_t topic)> help);

protected:
    // Return and Enter: the arrow button that has the focus, else nothing.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The groups of controls, made with their controls.
    QGroupBox* MakeSystemBox();
    QGroupBox* MakeTranslationBox();
    QGroupBox* MakeFormatBox();
    QGroupBox* MakeModeBox();
    QGroupBox* MakePcBox();
    void Load();
    int HostSystem() const;
    int RecordFormat() const;
    int PcFileOption() const;
    std::uint8_t OptionBits() const;
    void OnBrowseCodePage();

    CTermoraSessionProfile& m_profile;
    CTermoraPersistentData& m_store;
    CTermoraCodePage m_codePage;
    // The transfer code page as the profile names it, or the file chosen with Browse (empty:
    // the default code page).
    QString m_codePageFile;
    std::uint8_t m_result = 0;
    QLineEdit* m_hostFile;
    QLineEdit* m_pcFile;
    QRadioButton* m_system[3];
    QCheckBox* m_ascii;
    QCheckBox* m_crlf;
    QCheckBox* m_noTrunc;
    QRadioButton* m_format[4];
    QSpinBox* m_lrecl;
    QSpinBox* m_blksize;
    QCheckBox* m_append;
    QRadioButton* m_screenImages;
    QRadioButton* m_wsf;
    QSpinBox* m_bufferSize;
    QRadioButton* m_pcOption[3];
    QLineEdit* m_program;
    QLineEdit* m_options;
    QLineEdit* m_codePageName;
    QCheckBox* m_closeWhenComplete;
    QPushButton* m_receive;
    QPushButton* m_send;
    QPushButton* m_help;
    std::function<void(std::uint32_t)> m_showHelp;
};
