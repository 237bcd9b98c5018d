/*
 * Edits the print settings of one session profile through m_profile, with two ways for a value to
 * reach it. Choices made in the combo boxes, check boxes and sub-dialogs are written at once by
 * their handlers, while typed text stays in its fields until OnPageStore has checked it. Load goes
 * the other way, from profile to controls, and ends with the functions that show or grey controls
 * according to the PrintOptions bits and the kind of session. The printer list has to be filled
 * before Load, which selects the current printer by its text.
 */
#include "termora/dialogs/CTermoraPrinterDialog.h"

#include "common/FormatString.h"
#include "common/NumberText.h"
#include "common/ResourceText.h"
#include "common/printing/CPageLayoutDialog.h"
#include "common/printing/Printers.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/dialogs/HelpTopics.h"
#include "termora/dialogs/PrinterFontDialog.h"
#include "termora/dialogs/SessionSettingsOwner.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace {

using Control = CTermoraPrinterDialog::Control;

// Describes one check box and the PrintOptions bit behind it. With inverted set, the box is ticked
// while the bit is clear, for bits that switch something off. With scsOnly set, the box is shown
// for printer sessions only.
struct BoxRow
{
    int id;
    const char* text;
    std::uint32_t bit;
    bool inverted;
    bool scsOnly;
};
// The order here is the order on the page: boxes are laid out two to a row, even indexes on the
// left and odd ones on the right, and Tab meets them in the same order. Each bit must stand in one
// row only, because BoxFor finds a box by its bit.
constexpr BoxRow kBoxes[] = {
    {Control::PrintStatusLine, "Print Operator Information Area", printopt::PrintStatusLine, false,
     false},
    {Control::SpoolPrintScreens,
     "Print Screens to spool before printing:", printopt::SpoolPrintScreens, false, false},
    {Control::CentreOnPage, "Center Print Screen output on page", printopt::CentreOnPage, false,
     false},
    {Control::AbortDialog, "Display Abort dialog during Print Screen", printopt::AbortDialog, false,
     false},
    {Control::RawData, "Send raw data to printer", printopt::RawData, false, false},
    {Control::NullLinesAsBlank, "Print null lines as blank lines", printopt::NullLinesAsBlank,
     false, true},
    {Control::BlackAndWhite, "Black and White Print Screen", printopt::BlackAndWhite, false, false},
    {Control::NoInitialFormFeed, "Suppress initial form feed", printopt::NoInitialFormFeed, false,
     true},
    {Control::FinalFormFeed, "Append form feed to end of job", printopt::FinalFormFeed, false,
     false},
    {Control::ScaleFontWidth, "Scale font width to fit page", printopt::NoFontWidthScaling, true,
     false},
    {Control::DiscardTransparency, "Discard SCS transparency blocks", printopt::DiscardTransparency,
     false, true},
    {Control::TranslateTransparency, "Translate EBCDIC in SCS transparency blocks",
     printopt::NoTransparencyTranslation, true, true},
    {Control::HexPassThrough, "Enable hex passthrough", printopt::HexPassThrough, false, true},
};

// A hexadecimal text with its blanks removed; empty is fine.
bool validHex(const QString& text)
{
    QString packed = text;
    packed.remove(u' ');
    return packed.isEmpty() || HexToBytes(packed).has_value();
}

} // namespace

// Builds the controls and connections once; what depends on the profile is set by Load, which runs
// again for each profile the page is given. The user-only signals (clicked, activated, textEdited)
// are used throughout, so filling the controls from the profile does not mark it as modified.
CTermoraPrinterDialog::CTermoraPrinterDialog(CTermoraSessionProfile& profile,
                                             SessionSettingsOwner& owner, QWidget* parent)
    : SessionSettingsPage(profile, owner, Control::Dialog, helptopic::PrinterPage, parent)
{
    m_printer = new QComboBox(this);
    SetControlId(m_printer, Control::Printer);
    auto* pageSetup = Make<QPushButton>(Control::PageSetup, QStringLiteral("Page Setup..."));
    m_fileLabel = new QLabel(this);
    SetControlId(m_fileLabel, Control::FileLabel);
    m_file = MakeEdit(Control::File);
    m_tray = new QComboBox(this);
    SetControlId(m_tray, Control::Tray);
    m_browse = Make<QPushButton>(Control::Browse, QStringLiteral("Browse..."));
    m_setFont = Make<QPushButton>(Control::SetFont, QStringLiteral("Set Font..."));
    m_spoolCount = MakeEdit(Control::SpoolCount);
    m_firstLabel = new QLabel(this);
    SetControlId(m_firstLabel, Control::FirstLabel);
    m_secondLabel = new QLabel(this);
    SetControlId(m_secondLabel, Control::SecondLabel);
    m_first = MakeEdit(Control::First);
    m_second = MakeEdit(Control::Second);
    // A push button in a dialog is an auto-default button, so without this Enter in a text field
    // could press one of these instead of the dialog's own default button.
    for (QPushButton* button : {pageSetup, m_browse, m_setFont})
        button->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Printer:"), this), row, 0);
    grid->addWidget(m_printer, row, 1, 1, 2);
    grid->addWidget(pageSetup, row++, 3);
    grid->addWidget(m_fileLabel, row, 0);
    grid->addWidget(m_file, row, 1, 1, 2);
    // The tray list takes the same cell as the file name; ShowFileLine makes one of the two
    // visible at a time.
    grid->addWidget(m_tray, row, 1, 1, 2);
    grid->addWidget(m_browse, row++, 3);
    grid->addWidget(m_setFont, row++, 3);
    grid->addWidget(m_firstLabel, row, 0);
    grid->addWidget(m_first, row++, 1, 1, 3);
    grid->addWidget(m_secondLabel, row, 0);
    grid->addWidget(m_second, row++, 1, 1, 3);
    int n = 0;
    const int boxRow = row;
    for (const BoxRow& b : kBoxes) {
        auto* box = Make<QCheckBox>(b.id, QString::fromLatin1(b.text));
        m_boxes.emplace_back(box, b.bit);
        const std::uint32_t bit = b.bit;
        const bool inverted = b.inverted;
        connect(box, &QCheckBox::clicked, this,
                [this, box, bit, inverted] { OnOptionBox(box, bit, inverted); });
        if (bit == printopt::SpoolPrintScreens) {
            // The count stands right after its box, in the box's cell.
            auto* spool = new QHBoxLayout;
            spool->addWidget(box);
            m_spoolCount->setFixedWidth(
                m_spoolCount->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
            spool->addWidget(m_spoolCount);
            spool->addStretch(1);
            // Box n goes to row n / 2 and to grid column 0 or 2. The spool box has index 1, so it
            // lands in the first box row, in column 2.
            grid->addLayout(spool, boxRow + n / 2, (n % 2) * 2, 1, 2);
        } else {
            grid->addWidget(box, boxRow + n / 2, (n % 2) * 2, 1, 2);
        }
        ++n;
    }
    // The escape string below the boxes, made after them for Tab to reach it last.
    m_escapeLabel = new QLabel(QStringLiteral("Escape string:"), this);
    SetControlId(m_escapeLabel, Control::EscapeLabel);
    m_escape = MakeEdit(Control::Escape);
    // Rounds up so that an odd last box keeps its row: with 13 boxes the last one is in boxRow + 6
    // and the escape string starts at boxRow + 7.
    row = boxRow + (n + 1) / 2;
    grid->addWidget(m_escapeLabel, row, 0);
    grid->addWidget(m_escape, row++, 1, 1, 3);
    grid->setRowStretch(row, 1);

    for (QLineEdit* edit : {m_first, m_file, m_second, m_escape, m_spoolCount})
        connect(edit, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    connect(m_printer, qOverload<int>(&QComboBox::activated), this,
            &CTermoraPrinterDialog::OnSelectPrinter);
    // The tray number travels as the item's data, since the position in the list says nothing
    // about the number the printer uses.
    connect(m_tray, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_profile->PaperTray = std::int16_t(m_tray->itemData(index).toInt());
        MarkModified();
    });
    connect(pageSetup, &QPushButton::clicked, this, &CTermoraPrinterDialog::OnPageSetup);
    connect(m_setFont, &QPushButton::clicked, this, &CTermoraPrinterDialog::OnSetFont);
    // A path chosen here is written to the profile straight away, unlike a typed one; an empty
    // result leaves the profile as it was.
    connect(m_browse, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> chosen = BrowseFile(
                *m_file, QStringLiteral("txt"), dialogtext::TextFileFilter,
                dialogtext::PrinterFileTitle, Store().DataFolder() + QStringLiteral("*.txt")))
            m_profile->PrinterFile = *chosen;
    });
    FillPrinterList();
    Load();
}

// Rebuilds the printer list from three fixed entries and the installed printers, sorted together
// without regard to case, so positions carry no meaning and entries are recognised by text.
// Clearing the list loses the selection, which is why Load has to follow.
void CTermoraPrinterDialog::FillPrinterList()
{
    m_loading = true;
    QStringList names = {LoadResourceString(dialogtext::PrinterAppDefault),
                         LoadResourceString(dialogtext::PrinterDiskFileAppend),
                         LoadResourceString(dialogtext::PrinterDiskFileIncremental)};
    QStringList printers;
    // Zero means success. Otherwise the first string, if there is one, is the reason for the
    // failure and not a printer name, so it must not get into the list.
    if (EnumPrinterNames(printers) == 0) {
        names += printers;
    } else if (!m_listErrorShown && !printers.isEmpty() && m_owner.IsCurrentPage(this)) {
        // Without a scheduler the fixed entries remain; the reason is told once, when the page
        // is shown.
        m_listErrorShown = true;
        Refuse(nullptr, printers.first());
    }
    names.sort(Qt::CaseInsensitive);
    m_printer->clear();
    m_printer->addItems(names);
    m_loading = false;
}

// The profile pointer is switched before Load, which reads everything through it. The printers are
// listed again so that changes since the last visit to the page appear.
bool CTermoraPrinterDialog::OnPageLoad(CTermoraSessionProfile& profile)
{
    m_profile = &profile;
    FillPrinterList();
    Load();
    return true;
}

// Copies the profile into the controls and sets m_printerSession, on which the labels, the visible
// boxes and TextLinesUsed depend. m_loading is cleared before the closing calls because LoadTrays
// raises and clears the flag itself.
void CTermoraPrinterDialog::Load()
{
    m_loading = true;
    const CTermoraSessionProfile& p = *m_profile;
    m_printerSession = p.Family == kFamily3287 || p.Family == kFamily5250Printer;
    for (const BoxRow& b : kBoxes) {
        QCheckBox* box = BoxFor(b.bit);
        // The comparison flips the bit for inverted rows: with NoFontWidthScaling clear, false !=
        // true gives true and "Scale font width" is ticked. OnOptionBox uses the same formula in
        // the other direction.
        box->setChecked(((p.PrintOptions & b.bit) != 0) != b.inverted);
        if (b.scsOnly) {
            box->setVisible(m_printerSession);
            box->setEnabled(m_printerSession);
        }
    }
    m_escape->setVisible(m_printerSession);
    m_escape->setEnabled(m_printerSession);
    m_escapeLabel->setVisible(m_printerSession);
    m_escapeLabel->setEnabled(m_printerSession);
    m_firstLabel->setText(LoadResourceString(
        m_printerSession ? dialogtext::PrinterInitLabel : dialogtext::PrintScreenHeaderLabel));
    m_secondLabel->setText(LoadResourceString(
        m_printerSession ? dialogtext::PrinterTermLabel : dialogtext::PrintScreenFooterLabel));
    m_spoolCount->setText(QString::number(p.PrintScreensToSpool));

    QString choice;
    // The disk file bit wins over PrinterName, which may still hold the printer used before the
    // disk file was chosen.
    if (p.PrintOptions & printopt::ToDiskFile)
        choice = LoadResourceString((p.PrintOptions & printopt::NewFilePerJob)
                                        ? dialogtext::PrinterDiskFileIncremental
                                        : dialogtext::PrinterDiskFileAppend);
    else
        choice = p.PrinterName.isEmpty() ? LoadResourceString(dialogtext::PrinterAppDefault)
                                         : p.PrinterName;
    // The match ignores case. A printer that is not in the list gives -1, so the box shows no
    // choice while the profile keeps the name.
    m_printer->setCurrentIndex(m_printer->findText(choice, Qt::MatchFixedString));
    m_file->setText(p.PrinterFile);
    m_first->setText(p.PrintScreenHeader);
    m_second->setText(p.PrintScreenFooter);
    // The two strings share one field with a comma between them, so "AB" and "CD" appear as
    // "AB,CD"; OnPageStore splits them again.
    m_escape->setText((p.PrintOptions & printopt::HexPassThrough)
                          ? p.HexPassThroughStart + u',' + p.HexPassThroughEnd
                          : QString());
    m_loading = false;
    ShowFileLine();
    LoadTrays();
    // The spool step must come after the raw step, as both set some of the same boxes. With
    // spooling on and raw off, the raw step enables "Black and White" and the spool step greys it
    // again.
    UpdateRawDependence();
    UpdateSpoolDependence();
}

// Switches the shared line between file name and paper tray. The font button needs both bits
// clear, so it is greyed for a disk file and also for raw data.
void CTermoraPrinterDialog::ShowFileLine()
{
    const std::uint32_t options = m_profile->PrintOptions;
    const bool disk = (options & printopt::ToDiskFile) != 0;
    m_fileLabel->setText(LoadResourceString(disk ? dialogtext::PrinterFileNameLabel
                                                 : dialogtext::PrinterPaperTrayLabel));
    m_file->setVisible(disk);
    m_file->setEnabled(disk);
    m_browse->setVisible(disk);
    m_browse->setEnabled(disk);
    m_tray->setVisible(!disk);
    m_setFont->setEnabled((options & (printopt::ToDiskFile | printopt::RawData)) == 0);
}

// Fills the tray list for the named printer. A disk file has no trays and its list is hidden, so
// nothing is done then; the default printer gets a single entry with number 0.
void CTermoraPrinterDialog::LoadTrays()
{
    if (m_profile->PrintOptions & printopt::ToDiskFile)
        return;
    m_loading = true;
    m_tray->clear();
    const QString printer = m_profile->PrinterName;
    if (printer.isEmpty()) {
        m_tray->addItem(LoadResourceString(dialogtext::PrinterAppDefault), 0);
        m_tray->setCurrentIndex(0);
    } else {
        QStringList names;
        QList<std::uint16_t> numbers;
        GetPrinterBinNames(printer, QString(), names, numbers);
        // Names and numbers come as parallel lists, so the shorter one sets the limit.
        for (qsizetype i = 0; i < names.size() && i < numbers.size(); ++i)
            m_tray->addItem(names[i].trimmed(), int(numbers[i]));
        if (m_tray->count() > 0) {
            // Tray 0, or a tray the printer doesn't list, shows the first entry. This changes the
            // display only; PaperTray is written when the user picks an entry.
            const int found = m_tray->findData(int(m_profile->PaperTray));
            m_tray->setCurrentIndex(m_profile->PaperTray == 0 || found < 0 ? 0 : found);
        }
    }
    m_loading = false;
}

// Greys the boxes that raw output makes meaningless. NullLinesAsBlank also needs a printer
// session, since raw being off must not enable a box that Load has hidden.
void CTermoraPrinterDialog::UpdateRawDependence()
{
    const bool raw = (m_profile->PrintOptions & printopt::RawData) != 0;
    for (std::uint32_t bit : {printopt::CentreOnPage, printopt::NoFontWidthScaling,
                              printopt::BlackAndWhite, printopt::AbortDialog,
                              printopt::NullLinesAsBlank})
        BoxFor(bit)->setEnabled(!raw && (bit != printopt::NullLinesAsBlank || m_printerSession));
    m_first->setEnabled(TextLinesUsed());
    m_second->setEnabled(TextLinesUsed());
}

bool CTermoraPrinterDialog::TextLinesUsed() const
{
    return !m_printerSession || (m_profile->PrintOptions & printopt::RawData) != 0;
}

// Spooling greys these five boxes and enables the count. RawData and FinalFormFeed depend on
// spooling alone, the other three on raw as well: with spooling off and raw on, FinalFormFeed is
// enabled and CentreOnPage stays grey.
void CTermoraPrinterDialog::UpdateSpoolDependence()
{
    const std::uint32_t options = m_profile->PrintOptions;
    const bool spool = (options & printopt::SpoolPrintScreens) != 0;
    const bool raw = (options & printopt::RawData) != 0;
    for (std::uint32_t bit : {printopt::BlackAndWhite, printopt::AbortDialog,
                              printopt::CentreOnPage, printopt::RawData, printopt::FinalFormFeed}) {
        const bool rawDependent = bit != printopt::RawData && bit != printopt::FinalFormFeed;
        BoxFor(bit)->setEnabled(!spool && !(rawDependent && raw));
    }
    m_spoolCount->setEnabled(spool);
}

// Stores a click in its bit, then refreshes what depends on it. Ticking "Scale font width"
// computes true != true and so clears NoFontWidthScaling. Raw data also affects the font button,
// hence the call to ShowFileLine.
void CTermoraPrinterDialog::OnOptionBox(QCheckBox* box, std::uint32_t bit, bool inverted)
{
    SetBit(m_profile->PrintOptions, bit, box->isChecked() != inverted);
    MarkModified();
    if (bit == printopt::RawData) {
        UpdateRawDependence();
        UpdateSpoolDependence();
        ShowFileLine();
    } else if (bit == printopt::SpoolPrintScreens) {
        UpdateSpoolDependence();
    }
}

// Turns the chosen text back into profile values, comparing it with the same resource strings
// FillPrinterList used. Both file bits are cleared first, so incremental sets two bits, append
// sets one and a printer leaves none. Choosing a disk file does not touch PrinterName.
void CTermoraPrinterDialog::OnSelectPrinter(int index)
{
    if (m_loading || index < 0)
        return;
    CTermoraSessionProfile& p = *m_profile;
    const QString chosen = m_printer->itemText(index);
    p.PrintOptions &= ~(printopt::ToDiskFile | printopt::NewFilePerJob);
    if (chosen == LoadResourceString(dialogtext::PrinterDiskFileIncremental))
        p.PrintOptions |= printopt::ToDiskFile | printopt::NewFilePerJob;
    else if (chosen == LoadResourceString(dialogtext::PrinterDiskFileAppend))
        p.PrintOptions |= printopt::ToDiskFile;
    else if (chosen == LoadResourceString(dialogtext::PrinterAppDefault))
        p.PrinterName.clear();
    else
        p.PrinterName = chosen;
    // Tray numbers belong to a particular printer, so the old one cannot be carried over to the
    // new choice.
    p.PaperTray = 0;
    MarkModified();
    ShowFileLine();
    LoadTrays();
}

// The dialog works on copies, and cancelling leaves the profile unchanged. PageMargins is ordered
// left, top, right, bottom, and the same order has to be used on the way in and out.
void CTermoraPrinterDialog::OnPageSetup()
{
    CTermoraSessionProfile& p = *m_profile;
    CPageLayoutDialog dialog(this);
    dialog.marginLeft = p.PageMargins[0];
    dialog.marginTop = p.PageMargins[1];
    dialog.marginRight = p.PageMargins[2];
    dialog.marginBottom = p.PageMargins[3];
    dialog.rows = p.PageLines;
    dialog.columns = p.PageColumns;
    dialog.orientation = (p.PrintOptions & printopt::Landscape) ? 1 : 0;
    if (platform::runModalDialog(dialog) != QDialog::Accepted)
        return;
    p.PageMargins[0] = dialog.marginLeft;
    p.PageMargins[1] = dialog.marginTop;
    p.PageMargins[2] = dialog.marginRight;
    p.PageMargins[3] = dialog.marginBottom;
    p.PageLines = dialog.rows;
    p.PageColumns = dialog.columns;
    SetBit(p.PrintOptions, printopt::Landscape, dialog.orientation == 1);
    // The unit is stored along with the margins, as it may have been changed in the dialog.
    SetBit(p.PrintOptions, printopt::MetricMargins, !dialog.UsesUsUnits());
    MarkModified();
}

// Hands the profile's font and colour to the font dialog and takes them back on OK. A size of zero
// or less is not passed on, so the dialog then starts from the default size of QFont.
void CTermoraPrinterDialog::OnSetFont()
{
    CTermoraSessionProfile& p = *m_profile;
    QFont font(p.PrinterFont.faceName);
    if (p.PrinterFontPoints > 0)
        font.setPointSize(p.PrinterFontPoints);
    PrinterFontDialog dialog(font, p.PrinterFontColor, this);
    if (platform::runModalDialog(dialog) != QDialog::Accepted)
        return;
    const QFont chosen = dialog.SelectedFont();
    p.PrinterFontColor = dialog.SelectedColour();
    p.PrinterFont.faceName = chosen.family().left(ProfileFont::kMaxFaceLength);
    p.PrinterFont.weight = chosen.weight();
    p.PrinterFont.italic = chosen.italic() ? 1 : 0;
    // pointSize() is -1 for a font whose size was set in pixels; 10 points stand in for it.
    p.PrinterFontPoints = std::int16_t(chosen.pointSize() > 0 ? chosen.pointSize() : 10);
    // Converts points to pixels at 96 per inch, rounded by adding half of 72, and stores them as a
    // negative height. For 10 points, 996 / 72 gives -13; for 11 points, 1092 / 72 gives -15.
    p.PrinterFont.height = -(p.PrinterFontPoints * 96 + 36) / 72;
    MarkModified();
    Load();
}

// Does all its checks before the first write, so a refused page leaves the profile's text fields
// and spool count as they were. The spool count must be a number from 0 to 32767 even while its
// field is greyed.
bool CTermoraPrinterDialog::OnPageStore()
{
    const std::optional<int> spool = ReadInteger(*m_spoolCount, 0, 32767);
    if (!spool)
        return false;
    CTermoraSessionProfile& p = *m_profile;
    if ((p.PrintOptions & (printopt::ToDiskFile | printopt::NewFilePerJob))
        && m_file->text().trimmed().isEmpty())
        return Refuse(m_file, dialogtext::PrinterFileMissing);
    // A printer session sends its init and term strings with raw output only: greyed out, the
    // lines are unused (a profile made from a display session's carries its header and footer)
    // and not checked.
    if (m_printerSession && TextLinesUsed()) {
        if (!validHex(m_first->text()))
            return Refuse(m_first, dialogtext::PrinterInitInvalid);
        if (!validHex(m_second->text()))
            return Refuse(m_second, dialogtext::PrinterTermInvalid);
    }
    // A count of 0 is accepted while spooling is off, but with spooling on at least one screen is
    // needed.
    if ((p.PrintOptions & printopt::SpoolPrintScreens) && *spool < 1)
        return Refuse(m_spoolCount, dialogtext::PrinterSpoolCountInvalid);
    p.PrinterFile = m_file->text();
    p.PrintScreenHeader = m_first->text();
    p.PrintScreenFooter = m_second->text();
    p.PrintScreensToSpool = *spool;
    if ((p.PrintOptions & printopt::HexPassThrough) && m_printerSession) {
        const QString escape = m_escape->text();
        // Splits at the first comma. "AB,CD" gives start AB and end CD, while "AB" or "AB," uses
        // AB for both. Without the option or in a display session the stored strings are left
        // alone.
        const qsizetype comma = escape.indexOf(u',');
        p.HexPassThroughStart = comma < 0 ? escape : escape.left(comma);
        const QString rest = comma < 0 ? QString() : escape.mid(comma + 1);
        p.HexPassThroughEnd = rest.isEmpty() ? p.HexPassThroughStart : rest;
    }
    return true;
}
