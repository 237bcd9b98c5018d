/*
 * Lets the user set up one file transfer between the PC and the host and start it in either
 * direction. The constructor builds the controls, Load fills them from the session profile, and
 * ApplyHostSystem limits the record options to the chosen host system. Edits stay in the dialog
 * until StartTransfer finds the required fields filled. It then writes them to the profile, saves
 * the store if anything changed, and closes with the options and the direction in one result byte.
 * Cancel leaves the profile as it was.
 */
#include "termora/dialogs/CTermoraFileTransferDialog.h"

#include "common/CTermoraCodePageDialog.h"
#include "common/DialogButtons.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ui/TabChain.h"
#include "common/ui/FileDialogFilters.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/dialogs/HelpTopics.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The bits of the option byte, kept in the profile's FileTransferFlags and handed on in m_result.
// Load and OptionBits must read and write the same set, or a setting is lost between two uses of
// the dialog.
constexpr std::uint8_t kAscii = 0x40;
constexpr std::uint8_t kCrlf = 0x20;
// For CICS the same bit stands for BLANK: ApplyHostSystem changes only the check box's text.
constexpr std::uint8_t kNoTrunc = 0x10;
// Appending on the host side only; appending to the PC file is a value of
// FileTransferPcFileOption.
constexpr std::uint8_t kAppend = 0x08;
// When clear, the transfer mode is WSF.
constexpr std::uint8_t kScreenImages = 0x02;
// The reverse of its check box: set when "Close progress dialog when complete" is unchecked.
constexpr std::uint8_t kKeepOpen = 0x01;
// The direction, added by StartTransfer to m_result alone. OptionBits never sets it, so the
// profile's flags do not remember which arrow was used.
constexpr std::uint8_t kHostToPc = 0x80;

// A radio button's text and id.
struct Choice
{
    const char* text;
    int id;
};

// QSpinBox moves a value outside its range to the nearest end, so Load may show, and a transfer
// then store, another number than the profile held: a buffer size of 500 becomes 1024.
QSpinBox* NumberBox(QWidget* parent, int id, int minimum)
{
    auto* box = SetControlId(new QSpinBox(parent), id);
    box->setRange(minimum, 65535);
    return box;
}

} // namespace

CTermoraFileTransferDialog::CTermoraFileTransferDialog(CTermoraSessionProfile& profile,
                                                       CTermoraPersistentData& store,
                                                       QWidget* parent)
    : QDialog(parent), m_profile(profile), m_store(store)
{
    SetControlId(this, Control::Dialog);
    m_hostFile = SetControlId(new QLineEdit(this), Control::HostFile);
    m_pcFile = SetControlId(new QLineEdit(this), Control::PcFile);
    auto* browse =
        SetControlId(new QPushButton(QStringLiteral("Browse..."), this), Control::Browse);
    // A push button in a QDialog is auto-default unless told otherwise, and would then take
    // Return.
    browse->setAutoDefault(false);

    // The group boxes are made before the layout and the tab order below, which both use the
    // controls these calls create.
    QGroupBox* systemBox = MakeSystemBox();
    QGroupBox* translationBox = MakeTranslationBox();
    QGroupBox* formatBox = MakeFormatBox();
    QGroupBox* modeBox = MakeModeBox();
    QGroupBox* pcBox = MakePcBox();

    m_program = SetControlId(new QLineEdit(this), Control::Program);
    m_options = SetControlId(new QLineEdit(this), Control::Options);
    m_codePageName = SetControlId(new QLineEdit(this), Control::CodePage);
    m_codePageName->setReadOnly(true);
    auto* codePageBrowse =
        SetControlId(new QPushButton(QStringLiteral("Browse..."), this), Control::CodePageBrowse);
    codePageBrowse->setAutoDefault(false);
    m_closeWhenComplete =
        SetControlId(new QCheckBox(QStringLiteral("Close progress dialog when complete"), this),
                     Control::CloseWhenComplete);
    m_receive = SetControlId(new QPushButton(QStringLiteral("--->"), this), Control::Receive);
    m_send = SetControlId(new QPushButton(QStringLiteral("<---"), this), Control::Send);
    auto* help = m_help =
        SetControlId(new QPushButton(QStringLiteral("&Help"), this), Control::Help);
    auto* cancel = SetControlId(new QPushButton(QStringLiteral("Cancel"), this),
                                DialogButtons::kCancelId);
    // No button is the dialog's default: Return in a field starts nothing (keyPressEvent).
    for (QPushButton* button : {m_receive, m_send, help, cancel})
        button->setAutoDefault(false);
    // Stays disabled until SetHelp supplies a function to call.
    help->setEnabled(false);

    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("PC filename:"), this), row, 0);
    grid->addWidget(new QLabel(QStringLiteral("Host filename:"), this), row++, 2);
    grid->addWidget(m_pcFile, row, 0);
    auto* arrows = new QVBoxLayout;
    arrows->addWidget(m_receive);
    arrows->addWidget(m_send);
    // The arrows span two rows, the file names' row and the Browse row, so the send arrow is drawn
    // level with Browse. That is why it follows Browse in the tab order.
    grid->addLayout(arrows, row, 1, 2, 1);
    grid->addWidget(m_hostFile, row++, 2);
    grid->addWidget(browse, row++, 0);
    grid->addWidget(pcBox, row, 0);
    grid->addWidget(systemBox, row++, 2);
    grid->addWidget(modeBox, row, 0);
    grid->addWidget(translationBox, row++, 2);
    grid->addWidget(formatBox, row++, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("File Transfer Program Name:"), this), row, 0);
    grid->addWidget(m_program, row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Additional options:"), this), row, 0);
    grid->addWidget(m_options, row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Host Code Page;"), this), row, 0);
    auto* codePageRow = new QHBoxLayout;
    codePageRow->addWidget(m_codePageName);
    codePageRow->addWidget(codePageBrowse);
    grid->addLayout(codePageRow, row++, 2);
    grid->addWidget(m_closeWhenComplete, row++, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    grid->addLayout(buttons, row, 0, 1, 3);

    // Tab takes the controls as they are drawn: row by row, a group's controls together.
    QList<QWidget*> drawn = {m_pcFile, m_receive, m_hostFile, browse, m_send};
    drawn += QList<QWidget*>(std::begin(m_pcOption), std::end(m_pcOption));
    drawn += QList<QWidget*>(std::begin(m_system), std::end(m_system));
    drawn += {m_screenImages, m_wsf, m_bufferSize, m_ascii, m_crlf, m_noTrunc};
    drawn += QList<QWidget*>(std::begin(m_format), std::end(m_format));
    drawn += {m_lrecl, m_blksize, m_append, m_program, m_options, m_codePageName, codePageBrowse,
              m_closeWhenComplete, cancel, help};
    TabChain::Order(drawn);

    connect(m_receive, &QPushButton::clicked, this, [this] { StartTransfer(true); });
    connect(m_send, &QPushButton::clicked, this, [this] { StartTransfer(false); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        if (m_showHelp)
            m_showHelp(helptopic::FileTransfer);
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = AskForPcFile(m_pcFile->text());
        if (!chosen.isEmpty())
            m_pcFile->setText(chosen);
    });
    connect(codePageBrowse, &QPushButton::clicked, this, &CTermoraFileTransferDialog::OnBrowseCodePage);

    setWindowTitle(FormatString(LoadResourceString(dialogtext::FileTransferCaption),
                                QStringLiteral("Termora")));
    // Must come last: Load and the ApplyHostSystem call at its end touch controls from every
    // group.
    Load();
}

QGroupBox* CTermoraFileTransferDialog::MakeSystemBox()
{
    auto* systemBox = new QGroupBox(QStringLiteral("Host Opsys"), this);
    auto* systemLayout = new QVBoxLayout(systemBox);
    // The position in this array is the number stored in FileTransferHostSystem and tested in
    // ApplyHostSystem: 0 VM/CMS, 1 MVS/TSO, 2 CICS. Reordering the entries would change the
    // meaning of stored profiles.
    static const Choice kSystems[3] = {
        {"VM/CMS", Control::VmCms}, {"MVS/TSO", Control::MvsTso}, {"CICS", Control::Cics}};
    for (int i = 0; i < 3; ++i) {
        // Radio buttons with the same parent exclude each other, so each set needs its own group
        // box as parent; with the dialog as parent, choosing a system would clear the record
        // format.
        m_system[i] = SetControlId(new QRadioButton(QLatin1String(kSystems[i].text), systemBox),
                                   kSystems[i].id);
        systemLayout->addWidget(m_system[i]);
        // The clicked signal comes from the user's action and not from setChecked, so Load has to
        // call ApplyHostSystem itself.
        connect(m_system[i], &QRadioButton::clicked, this, &CTermoraFileTransferDialog::ApplyHostSystem);
    }
    return systemBox;
}

QGroupBox* CTermoraFileTransferDialog::MakeTranslationBox()
{
    auto* translationBox = new QGroupBox(QStringLiteral("Translation"), this);
    auto* translationLayout = new QVBoxLayout(translationBox);
    m_ascii = SetControlId(new QCheckBox(QStringLiteral("ASCII"), translationBox), Control::Ascii);
    m_crlf = SetControlId(new QCheckBox(QStringLiteral("CRLF"), translationBox), Control::Crlf);
    m_noTrunc =
        SetControlId(new QCheckBox(QStringLiteral("NOTRUNC"), translationBox), Control::NoTrunc);
    translationLayout->addWidget(m_ascii);
    translationLayout->addWidget(m_crlf);
    translationLayout->addWidget(m_noTrunc);
    return translationBox;
}

QGroupBox* CTermoraFileTransferDialog::MakeFormatBox()
{
    auto* formatBox = new QGroupBox(QStringLiteral("Host File Options (PC to Host)"), this);
    auto* formatLayout = new QGridLayout(formatBox);
    // The position is the value stored in FileTransferRecordFormat. ApplyHostSystem relies on 0
    // being Default and 3 being Undefined.
    static const Choice kFormats[4] = {{"Default", Control::DefaultFormat},
                                       {"Fixed", Control::Fixed},
                                       {"Variable", Control::Variable},
                                       {"Undefined", Control::Undefined}};
    for (int i = 0; i < 4; ++i) {
        m_format[i] = SetControlId(new QRadioButton(QLatin1String(kFormats[i].text), formatBox),
                                   kFormats[i].id);
        formatLayout->addWidget(m_format[i], i, 0);
    }
    m_lrecl = NumberBox(formatBox, Control::Lrecl, 0);
    m_blksize = NumberBox(formatBox, Control::Blksize, 0);
    m_append = SetControlId(new QCheckBox(QStringLiteral("APPEND"), formatBox), Control::Append);
    formatLayout->addWidget(new QLabel(QStringLiteral("LRECL:"), formatBox), 0, 1);
    formatLayout->addWidget(m_lrecl, 0, 2);
    formatLayout->addWidget(new QLabel(QStringLiteral("BLKSIZE:"), formatBox), 1, 1);
    formatLayout->addWidget(m_blksize, 1, 2);
    formatLayout->addWidget(m_append, 2, 1, 1, 2);
    return formatBox;
}

QGroupBox* CTermoraFileTransferDialog::MakeModeBox()
{
    auto* modeBox = new QGroupBox(QStringLiteral("File Transfer Mode"), this);
    auto* modeLayout = new QGridLayout(modeBox);
    m_screenImages = SetControlId(new QRadioButton(QStringLiteral("Screen images"), modeBox),
                                  Control::ScreenImages);
    m_wsf =
        SetControlId(new QRadioButton(QStringLiteral("WSF - buffer size:"), modeBox), Control::Wsf);
    // The lower limit of 1024 applies to typed and to loaded values alike.
    m_bufferSize = NumberBox(modeBox, Control::BufferSize, 1024);
    modeLayout->addWidget(m_screenImages, 0, 0);
    modeLayout->addWidget(m_wsf, 1, 0);
    modeLayout->addWidget(m_bufferSize, 1, 1);
    return modeBox;
}

QGroupBox* CTermoraFileTransferDialog::MakePcBox()
{
    auto* pcBox = new QGroupBox(QStringLiteral("PC File Options (Host to PC)"), this);
    auto* pcLayout = new QVBoxLayout(pcBox);
    // The position is the value stored in FileTransferPcFileOption.
    static const Choice kPcOptions[3] = {{"Replace", Control::PcReplace},
                                         {"Append", Control::PcAppend},
                                         {"Prompt before replace", Control::PcPrompt}};
    for (int i = 0; i < 3; ++i) {
        m_pcOption[i] = SetControlId(new QRadioButton(QLatin1String(kPcOptions[i].text), pcBox),
                                     kPcOptions[i].id);
        pcLayout->addWidget(m_pcOption[i]);
    }
    return pcBox;
}

// Fills the controls from the profile without changing it. Defaults and corrected values shown
// here reach the profile only when a transfer starts, and count as changes then: an empty program
// name is stored as IND$FILE.
void CTermoraFileTransferDialog::Load()
{
    const CTermoraSessionProfile& p = m_profile;
    m_pcFile->setText(p.FileTransferPCFile);
    m_hostFile->setText(p.FileTransferHostFile);
    m_program->setText(p.FileTransferProgram.isEmpty() ? QStringLiteral("IND$FILE")
                                                       : p.FileTransferProgram);
    m_options->setText(p.FileTransferOptions);
    // For example, 0x61 is 0x40 + 0x20 + 0x01: ASCII and CRLF are checked, "Close progress dialog"
    // is not, and with 0x02 clear the mode is WSF.
    const std::uint8_t bits = p.FileTransferFlags;
    m_ascii->setChecked(bits & kAscii);
    m_crlf->setChecked(bits & kCrlf);
    m_noTrunc->setChecked(bits & kNoTrunc);
    m_append->setChecked(bits & kAppend);
    m_closeWhenComplete->setChecked(!(bits & kKeepOpen));
    m_screenImages->setChecked(bits & kScreenImages);
    m_wsf->setChecked(!(bits & kScreenImages));
    // The clamp keeps a stored number outside the choices from indexing past the array: 7 selects
    // CICS, -1 selects VM/CMS.
    m_system[std::clamp(p.FileTransferHostSystem, 0, 2)]->setChecked(true);
    m_pcOption[std::clamp(p.FileTransferPcFileOption, 0, 2)]->setChecked(true);
    m_format[std::clamp(p.FileTransferRecordFormat, 0, 3)]->setChecked(true);
    m_lrecl->setValue(p.FileTransferLrecl);
    m_blksize->setValue(p.FileTransferBlksize);
    // Zero or less counts as not set and gives 2048; a positive value below 1024 is raised to 1024
    // by the box's range.
    m_bufferSize->setValue(p.FileTransferBufferSize > 0 ? p.FileTransferBufferSize : 2048);
    // The profile's code page stays as the profile names it (a name without a folder is in the
    // data folder); one that does not load shows its name and is kept unless another is chosen.
    m_codePageFile = p.GetFileTransferCodePage(m_store);
    if (!m_codePageFile.isEmpty()
        && m_codePage.LoadFile(CTermoraSessionProfile::CodePagePath(m_store, m_codePageFile),
                               CTermoraCodePage::LoadErrors::Quiet))
        m_codePageName->setText(m_codePage.GetDescription());
    else if (!m_codePageFile.isEmpty())
        m_codePageName->setText(m_codePageFile);
    else {
        m_codePage.SetDefault();
        m_codePageName->setText(m_codePage.GetDescription());
    }
    // Runs after the values are in place so that it can correct them: a stored BLKSIZE of 6160
    // with VM/CMS is shown as 0.
    ApplyHostSystem();
}

// Gives the index of the checked button, the form the profile stores; 0 if none is checked.
// RecordFormat and PcFileOption work the same way.
int CTermoraFileTransferDialog::HostSystem() const
{
    for (int i = 0; i < 3; ++i)
        if (m_system[i]->isChecked())
            return i;
    return 0;
}

int CTermoraFileTransferDialog::RecordFormat() const
{
    for (int i = 0; i < 4; ++i)
        if (m_format[i]->isChecked())
            return i;
    return 0;
}

int CTermoraFileTransferDialog::PcFileOption() const
{
    for (int i = 0; i < 3; ++i)
        if (m_pcOption[i]->isChecked())
            return i;
    return 0;
}

// Brings the record options in line with the chosen system: BLKSIZE and Undefined are for MVS/TSO
// only, and CICS leaves no format to choose. It runs after loading and on each click on a system.
void CTermoraFileTransferDialog::ApplyHostSystem()
{
    const int system = HostSystem();
    const bool vm = system == 0;
    const bool cics = system == 2;
    m_blksize->setEnabled(system == 1);
    // Covers Default, Fixed and Variable; Undefined has a stricter condition and is set by itself
    // below.
    for (int i = 0; i < 3; ++i)
        m_format[i]->setEnabled(!cics);
    m_format[3]->setEnabled(system == 1);
    m_noTrunc->setText(cics ? QStringLiteral("BLANK") : QStringLiteral("NOTRUNC"));
    // Disabling the box would still leave its number to be stored. The old value is not kept, so
    // going from MVS/TSO to VM/CMS and back shows 0.
    if (vm || cics)
        m_blksize->setValue(0);
    // A disabled radio button can stay checked, and RecordFormat would still report it, so a
    // format the system does not offer is replaced by Default. Fixed and Variable survive a change
    // to VM/CMS.
    if ((vm && RecordFormat() == 3) || cics)
        m_format[0]->setChecked(true);
}

// Builds the byte from the controls alone, so a bit in the stored flags that has no control here
// is dropped at the next store.
std::uint8_t CTermoraFileTransferDialog::OptionBits() const
{
    std::uint8_t bits = 0;
    if (m_ascii->isChecked())
        bits |= kAscii;
    if (m_crlf->isChecked())
        bits |= kCrlf;
    if (m_noTrunc->isChecked())
        bits |= kNoTrunc;
    if (m_append->isChecked())
        bits |= kAppend;
    if (m_screenImages->isChecked())
        bits |= kScreenImages;
    if (!m_closeWhenComplete->isChecked())
        bits |= kKeepOpen;
    return bits;
}

// Returns false, with the dialog still open and the profile untouched, when a required field is
// empty. The fields are checked in a fixed order and only the first empty one is reported; a name
// made of spaces passes.
bool CTermoraFileTransferDialog::StartTransfer(bool hostToPc)
{
    // Shows the message first and then moves the focus, so the user lands in the field to fill in.
    const auto refuse = [this](std::uint16_t text, QWidget* field) {
        platform::messageBox(LoadResourceString(text), QString(),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
        field->setFocus();
        return false;
    };
    if (m_hostFile->text().isEmpty())
        return refuse(dialogtext::HostFileMissing, m_hostFile);
    if (m_pcFile->text().isEmpty())
        return refuse(dialogtext::PcFileMissing, m_pcFile);
    if (m_program->text().isEmpty())
        return refuse(dialogtext::TransferProgramMissing, m_program);
    // The store is written only when some setting differs from the profile.
    if (StoreToProfile())
        m_store.Save();
    // For example, ASCII and CRLF with the close box checked, in WSF mode, give 0x60; receiving
    // makes it 0xE0, sending leaves 0x60.
    m_result = std::uint8_t(OptionBits() | (hostToPc ? kHostToPc : 0));
    // Names the base class on purpose: this class's own accept() calls StartTransfer when an arrow
    // has the focus, so calling it here would recurse.
    QDialog::accept();
    return true;
}

// Copies the controls into the profile and returns whether a setting differed, which decides
// whether StartTransfer saves the store.
bool CTermoraFileTransferDialog::StoreToProfile()
{
    CTermoraSessionProfile& p = m_profile;
    bool changed = false;
    // Assigns only on a difference, so that repeating a transfer with the same settings does not
    // mark the profile as modified.
    const auto update = [&changed](auto& field, const auto& value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    update(p.FileTransferFlags, OptionBits());
    update(p.FileTransferPCFile, m_pcFile->text());
    update(p.FileTransferHostFile, m_hostFile->text());
    update(p.FileTransferOptions, m_options->text());
    // Compared without regard to case, so a name that differs only in case keeps its stored
    // spelling and is no change.
    if (m_codePageFile.compare(p.GetFileTransferCodePage(m_store), Qt::CaseInsensitive) != 0) {
        p.SetFileTransferCodePage(m_store, m_codePageFile);
        changed = true;
    }
    update(p.FileTransferProgram, m_program->text());
    update(p.FileTransferHostSystem, std::int32_t(HostSystem()));
    update(p.FileTransferPcFileOption, std::int32_t(PcFileOption()));
    update(p.FileTransferRecordFormat, std::int32_t(RecordFormat()));
    update(p.FileTransferLrecl, std::int32_t(m_lrecl->value()));
    update(p.FileTransferBlksize, std::int32_t(m_blksize->value()));
    update(p.FileTransferBufferSize, std::int32_t(m_bufferSize->value()));
    p.FileTransferSet = 1;
    if (changed)
        p.Modified = true;
    return changed;
}

// Returns the chosen path, or an empty string on cancel, which the caller takes as "leave the
// field alone".
QString CTermoraFileTransferDialog::AskForPcFile(const QString& current)
{
    // Any name: a download may make a new file.
    QFileDialog dialog(
        this, FormatString(LoadResourceString(dialogtext::PcFileTitle), QStringLiteral("Termora")));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(
        file_dialog_filters::NameFilters(LoadResourceString(dialogtext::PcFileFilter)));
    if (!current.isEmpty()) {
        dialog.setDirectory(QFileInfo(current).absolutePath());
        dialog.selectFile(current);
    }
    if (platform::runModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

// Changes only the dialog's own code page members; the profile gets the choice in StoreToProfile,
// so Cancel discards it.
void CTermoraFileTransferDialog::OnBrowseCodePage()
{
    CTermoraCodePageDialog dialog(this, true);
    // The dialog works with full paths while m_codePageFile may be a bare name in the data folder,
    // so both the starting path and the comparison below use the resolved form.
    const QString current = CTermoraSessionProfile::CodePagePath(m_store, m_codePageFile);
    dialog.SetInitialPath(current);
    dialog.SetDefaultFolder(m_store.DataFolder());
    if (platform::runModalDialog(dialog) != QDialog::Accepted)
        return;
    const QString chosen = dialog.GetCodePage().GetFilePath();
    // Picking the same file again must not replace the bare name with its full path, which
    // StoreToProfile would see as a change.
    if (chosen.compare(current, Qt::CaseInsensitive) == 0)
        return;
    // An empty path selects the default code page, and m_codePageFile becomes empty with it, the
    // same state Load turns into the default.
    if (chosen.isEmpty())
        m_codePage.SetDefault();
    else if (!m_codePage.LoadFile(chosen))
        return;
    // Reached only after the code page is in place, so a file that fails to load leaves the
    // previous name and description standing.
    m_codePageFile = chosen;
    m_codePageName->setText(m_codePage.GetDescription());
}

void CTermoraFileTransferDialog::SetHelp(std::function<void(std::uint32_t topic)> help)
{
    m_showHelp = std::move(help);
    // Tests the member because the parameter has been moved from. An empty function disables the
    // button again.
    m_help->setEnabled(bool(m_showHelp));
}

// Sends a plain Return or Enter to accept() instead of QDialog's search for a default button.
// Other keys, Escape among them, and combinations such as Ctrl+Enter keep QDialog's handling.
void CTermoraFileTransferDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the numeric keypad carries KeypadModifier, which must not count as a held modifier
    // key.
    const Qt::KeyboardModifiers others =
        event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    if (!enter || others != Qt::KeyboardModifiers()) {
        QDialog::keyPressEvent(event);
        return;
    }
    accept();
}

// With the focus anywhere else this does nothing and the dialog stays open. It closes only through
// StartTransfer, after the fields have been checked and stored.
void CTermoraFileTransferDialog::accept()
{
    // Enter starts the transfer only from an arrow button.
    if (focusWidget() == m_receive)
        StartTransfer(true);
    else if (focusWidget() == m_send)
        StartTransfer(false);
}

// The dialog's own controls reach QDialog::Accepted only through StartTransfer, so by then the
// profile is updated and m_result is set.
int CTermoraFileTransferDialog::DoModal()
{
    return platform::runModalDialog(*this);
}
