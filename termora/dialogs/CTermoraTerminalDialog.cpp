/*
 * Edits the terminal type, screen size and terminal options of one session profile. The chosen
 * family drives the page: LoadPage derives from it which sizes can be picked, which option boxes
 * appear and how the groups are titled. Family, size and option clicks change the profile at once,
 * whereas typed fields are checked and written by OnPageStore. Family and size may not change
 * while the profile has open sessions, which CheckNotConnected enforces by reloading the page.
 * m_loading keeps signals raised during LoadPage from being taken for user input.
 */
#include "termora/dialogs/CTermoraTerminalDialog.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/SystemInfo.h"
#include "common/ui/TabChain.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/dialogs/HelpTopics.h"
#include "termora/dialogs/SessionSettingsOwner.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

using Control = CTermoraTerminalDialog::Control;

// Upper limit for rows times columns of a custom screen: 124 x 132 = 16368 is accepted, 125 x 132
// = 16500 is refused.
constexpr int kMaxCells = 16383;

struct Size
{
    std::uint16_t rows;
    std::uint16_t columns;
};
// The index is that of the size radio button. The fifth button, Custom, has no entry, so an index
// must be below 4 before it is used here.
constexpr Size kSizes[4] = {{24, 80}, {32, 80}, {43, 80}, {27, 132}};

// Which of the five size choices a family offers.
std::array<bool, 5> sizesOffered(std::uint32_t family)
{
    // The places stand for 24 x 80, 32 x 80, 43 x 80, 27 x 132 and Custom, in the order of the
    // radio buttons. An unknown family offers nothing, which leaves the whole group greyed.
    switch (family) {
    case kFamily3278:
        return {true, true, true, true, false};
    case kFamily3279:
        return {true, true, true, true, true};
    case kFamily5250:
        return {true, false, false, true, false};
    case kFamily3287:
    case kFamily5250Printer:
        return {true, false, false, false, false};
    case kFamilyAnsi:
    case kFamilyVt100:
    case kFamilyVt220:
        return {true, false, false, false, true};
    default:
        return {false, false, false, false, false};
    }
}

// Bit flags for the kinds of session an option applies to; All is the sum of the other six. A box
// is visible when its flags and those from shownFor have a bit in common.
enum Shown : unsigned { Group3270 = 1, Display3270 = 2, Printer3270 = 4, Display5250 = 8,
                        Printer5250 = 16, GroupVt = 32, All = 63 };

// Both 3270 displays and the 3270 printer carry Group3270, so a box with that flag appears for
// each of them. An unknown family yields 0, which hides even the boxes marked All.
unsigned shownFor(std::uint32_t family)
{
    switch (family) {
    case kFamily3278:
    case kFamily3279:
        return Group3270 | Display3270;
    case kFamily3287:
        return Group3270 | Printer3270;
    case kFamily5250:
        return Display5250;
    case kFamily5250Printer:
        return Printer5250;
    default:
        return IsCharacterFamily(family) ? unsigned(GroupVt) : 0u;
    }
}

// Ties a check box to its TerminalOptions bit and to the Shown flags that decide its visibility.
struct OptionBox
{
    int id;
    const char* text;
    std::uint32_t bit;
    unsigned shown;
};
// The order sets the place on the page, two boxes to a row. Each bit may occur once only, because
// LoadPage looks up the flags of a box by its bit.
constexpr OptionBox kOptionBoxes[] = {
    {Control::TermoraEDisabled, "Disable TermoraE", termopt::TermoraEDisabled, Group3270},
    {Control::NullSpaceProcessing, "Null/Space Processing", termopt::NullSpaceProcessing,
     Display3270},
    {Control::SuppressAutowrap, "Suppress Autowrap", termopt::SuppressAutowrap, Display3270},
    {Control::WholeFieldDelete, "Whole Field Delete", termopt::WholeFieldDelete, Display3270},
    {Control::IdentifyInputFields, "Identify input fields", termopt::IdentifyInputFields,
     Display3270},
    {Control::WccResetUnlocks, "Reset bit unlocks kybd.", termopt::WccResetUnlocks, Display3270},
    {Control::TermoraEAssociate, "TermoraE Associate", termopt::TermoraEAssociate, Printer3270},
    {Control::NoColumnSeparators, "No Column Separators", termopt::NoColumnSeparators, Display5250},
    {Control::Monochrome, "Monochrome Display", termopt::Monochrome, Display5250},
    {Control::NonBlinkCursorDisabled, "Disable Non-blink Cursor", termopt::NonBlinkCursorDisabled,
     Display5250},
    {Control::AutoHelpDisabled, "Disable Auto-help", termopt::AutoHelpDisabled, Display5250},
    {Control::EnhancedMode1, "Enhanced mode 1", termopt::EnhancedMode1, Display5250},
    {Control::HostPrintTransform, "Host Print Transform", termopt::HostPrintTransform, Printer5250},
    {Control::PrefixLfWithCr, "Prefix LF with CR", termopt::PrefixLfWithCr, GroupVt},
    {Control::StripHighBit, "Strip high-order bit", termopt::StripHighBit, GroupVt},
    {Control::SendCrForCrLf, "Send CR for CR/LF", termopt::SendCrForCrLf, All},
    {Control::LineWrap, "Enable line wrap", termopt::LineWrap, All},
    {Control::LocalEcho, "Local Echo", termopt::LocalEcho, All},
    {Control::ComputerNameAsLu, "Use Computer Name", termopt::ComputerNameAsLu, All},
};

// Joins the group's digits to the translated word for a printer, so that these list entries follow
// the resource text.
QString printerItem(const char* group)
{
    return FormatString(u"%s %s", QString::fromLatin1(group),
                        LoadResourceString(dialogtext::PrinterWord));
}

} // namespace

// The position is the row in the family list, so a row number can be used directly as an index.
// Rows and columns are the size a newly chosen family starts with: 27 x 132 for the 5250 display,
// 24 x 80 for the others.
const CTermoraTerminalDialog::FamilyChoice CTermoraTerminalDialog::kFamilies[8] = {
    {"3278", kFamily3278, 24, 80},       {"3279", kFamily3279, 24, 80},
    {"3270 Printer", kFamily3287, 24, 80}, {"5250", kFamily5250, 27, 132},
    {"5250 Printer", kFamily5250Printer, 24, 80}, {"VT100", kFamilyVt100, 24, 80},
    {"VT220", kFamilyVt220, 24, 80},     {"ANSI", kFamilyAnsi, 24, 80},
};

// Creates the controls for all families at once; LoadPage then hides or greys what the current
// family does not use. The connections are made before that first load, so m_loading already
// matters here.
CTermoraTerminalDialog::CTermoraTerminalDialog(CTermoraSessionProfile& profile,
                                               SessionSettingsOwner& owner, QWidget* parent)
    : SessionSettingsPage(profile, owner, Control::Dialog, helptopic::TerminalPage, parent)
{
    m_families = new QListWidget(this);
    SetControlId(m_families, Control::Families);
    for (const FamilyChoice& choice : kFamilies) {
        const QString text = QString::fromLatin1(choice.text);
        // Takes the first four characters, so "3270 Printer" becomes "3270" plus the translated
        // word. The temporary byte array lives until the end of the full expression, long enough
        // for the call.
        m_families->addItem(text.endsWith(QLatin1String(" Printer"))
                                ? printerItem(text.left(4).toLatin1().constData())
                                : text);
    }
    const int sizeIds[5] = {Control::Size24x80, Control::Size32x80, Control::Size43x80,
                            Control::Size27x132, Control::CustomSize};
    const char* sizeTexts[5] = {"24 x 80", "32 x 80", "43 x 80", "27 x 132", "Custom"};
    auto* sizeGroup = new QGroupBox(QStringLiteral("Screen Size"), this);
    auto* sizeLayout = new QGridLayout(sizeGroup);
    // The group makes the five buttons exclusive, and LoadPage reaches it through the first button
    // to lift that for a moment.
    auto* sizeButtons = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        m_sizes[i] = Make<QRadioButton>(sizeIds[i], QString::fromLatin1(sizeTexts[i]));
        sizeButtons->addButton(m_sizes[i]);
        sizeLayout->addWidget(m_sizes[i], i, 0);
        connect(m_sizes[i], &QRadioButton::clicked, this, [this, i] { OnSize(i); });
    }
    m_rows = MakeEdit(Control::Rows);
    m_columns = MakeEdit(Control::Columns);
    sizeLayout->addWidget(new QLabel(QStringLiteral("Rows:"), this), 4, 1);
    sizeLayout->addWidget(m_rows, 4, 2);
    sizeLayout->addWidget(new QLabel(QStringLiteral("Columns:"), this), 4, 3);
    sizeLayout->addWidget(m_columns, 4, 4);

    m_telnetType = MakeEdit(Control::TelnetType);
    m_luName = MakeEdit(Control::LuName);
    m_scrollBack = MakeEdit(Control::ScrollBack);
    m_msgqLibrary = MakeEdit(Control::MsgqLibrary);
    m_msgqLibrary->setMaxLength(10);
    m_msgqName = MakeEdit(Control::MsgqName);
    m_msgqName->setMaxLength(10);
    m_luGroup = new QGroupBox(this);
    (new QVBoxLayout(m_luGroup))->addWidget(m_luName);
    m_options = new QGroupBox(this);
    auto* optionLayout = new QGridLayout(m_options);
    int n = 0;
    for (const OptionBox& option : kOptionBoxes) {
        auto* box = Make<QCheckBox>(option.id, QString::fromLatin1(option.text));
        m_boxes.emplace_back(box, option.bit);
        optionLayout->addWidget(box, n / 2, n % 2);
        ++n;
        const std::uint32_t bit = option.bit;
        connect(box, &QCheckBox::clicked, this, [this, box, bit] { OnOptionBox(box, bit); });
    }
    m_msgq = new QGroupBox(QStringLiteral("Message Queue"), this);
    SetControlId(m_msgq, Control::Msgq);
    auto* msgqLayout = new QGridLayout(m_msgq);
    msgqLayout->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
    msgqLayout->addWidget(m_msgqName, 0, 1);
    msgqLayout->addWidget(new QLabel(QStringLiteral("Library:"), this), 1, 0);
    msgqLayout->addWidget(m_msgqLibrary, 1, 1);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Terminal Type"), this), 0, 0);
    grid->addWidget(m_families, 1, 0, 3, 1);
    grid->addWidget(sizeGroup, 1, 1);
    auto* telnet = new QGridLayout;
    telnet->addWidget(new QLabel(QStringLiteral("Telnet Terminal Type:"), this), 0, 0);
    telnet->addWidget(m_telnetType, 0, 1);
    telnet->addWidget(new QLabel(QStringLiteral("Scroll-back lines:"), this), 1, 0);
    telnet->addWidget(m_scrollBack, 1, 1);
    grid->addLayout(telnet, 2, 1);
    grid->addWidget(m_luGroup, 3, 1);
    grid->addWidget(m_options, 4, 0, 1, 2);
    grid->addWidget(m_msgq, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);

    // Unlike clicked or textEdited, currentRowChanged is also emitted when LoadPage sets the row,
    // so OnSelectFamily has to test m_loading.
    connect(m_families, &QListWidget::currentRowChanged, this,
            &CTermoraTerminalDialog::OnSelectFamily);
    for (QLineEdit* edit : {m_telnetType, m_luName, m_scrollBack, m_msgqLibrary, m_msgqName})
        connect(edit, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    // Typing a custom size counts as changing the terminal type, so it is undone while sessions
    // are open. Otherwise the numbers wait in the fields for OnPageStore.
    for (QLineEdit* edit : {m_rows, m_columns})
        connect(edit, &QLineEdit::textEdited, this, [this] {
            if (CheckNotConnected())
                MarkModified();
        });
    // Tab follows the rows as they are drawn.
    TabChain::FollowLayout(*this);
    LoadPage();
}

bool CTermoraTerminalDialog::OnPageLoad(CTermoraSessionProfile& profile)
{
    m_profile = &profile;
    LoadPage();
    return true;
}

// Returns the index of the ticked size button, 4 being Custom, or -1 when none is ticked, as after
// loading an unknown family.
int CTermoraTerminalDialog::SizeChoice() const
{
    for (int i = 0; i < 5; ++i) {
        if (m_sizes[i]->isChecked())
            return i;
    }
    return -1;
}

// Brings every control in line with the profile without writing to it. It serves for a new
// profile, after a change of family, and to put back what CheckNotConnected refused. A family
// missing from kFamilies gives row -1, which leaves the page without a selection, size or options.
void CTermoraTerminalDialog::LoadPage()
{
    m_loading = true;
    const CTermoraSessionProfile& p = *m_profile;
    int row = -1;
    for (int i = 0; i < int(std::size(kFamilies)); ++i) {
        if (kFamilies[i].family == p.Family) {
            row = i;
            break;
        }
    }
    m_families->setCurrentRow(row);
    if (row < 0)
        m_families->clearSelection();
    const std::array<bool, 5> offered = sizesOffered(p.Family);
    const unsigned shown = shownFor(p.Family);
    m_luGroup->setTitle(
        LoadResourceString(IsFamilyIn3270Group(p.Family)   ? dialogtext::TerminalResourceName
                           : IsFamilyIn5250Group(p.Family) ? dialogtext::TerminalDeviceName
                                                           : dialogtext::TerminalAnswerback));
    m_luGroup->setVisible(row >= 0);
    // Both 3270 displays share the caption "3270", other 3270 and 5250 families use their list
    // text, and character families get the plain word.
    QString caption = LoadResourceString(dialogtext::TerminalOptions);
    if (row >= 0 && !IsCharacterFamily(p.Family)) {
        const QString text = m_families->item(row)->text();
        caption = FormatString(u"%s %s",
                               p.Family == kFamily3278 || p.Family == kFamily3279 ? QStringLiteral("3270")
                                                                                  : text,
                               caption);
    }
    m_options->setTitle(caption);
    m_options->setVisible(row >= 0);
    // A box that does not apply is shown unticked and disabled, yet its bit in TerminalOptions
    // stays as it is, since only a click writes it.
    for (auto& [box, bit] : m_boxes) {
        unsigned boxShown = 0;
        for (const OptionBox& option : kOptionBoxes) {
            if (option.bit == bit)
                boxShown = option.shown;
        }
        box->setVisible((boxShown & shown) != 0);
        box->setEnabled((boxShown & shown) != 0);
        box->setChecked((boxShown & shown) != 0 && (p.TerminalOptions & bit) != 0);
    }
    m_msgq->setVisible(p.Family == kFamily5250Printer);

    QButtonGroup* group = m_sizes[0]->group();
    // An exclusive group does not let its ticked button be unticked, so exclusivity is lifted
    // while all five are cleared.
    group->setExclusive(false);
    for (QRadioButton* size : m_sizes)
        size->setChecked(false);
    group->setExclusive(true);
    m_rows->setEnabled(false);
    m_columns->setEnabled(false);
    for (int i = 0; i < 5; ++i)
        m_sizes[i]->setEnabled(offered[i]);
    // These values stay when no family is selected; otherwise the block below replaces them from
    // the profile.
    m_telnetType->clear();
    m_luName->clear();
    m_scrollBack->setText(QStringLiteral("0"));
    m_msgqName->clear();
    m_msgqLibrary->clear();
    if (row >= 0) {
        // Custom is assumed unless an offered preset matches in both rows and columns. A VT220
        // profile of 27 x 132 thus shows as Custom with 27 and 132 in the fields, because that
        // preset is not offered to it.
        int choice = 4;
        for (int i = 0; i < 4; ++i) {
            if (offered[i] && p.Rows == kSizes[i].rows && p.Columns == kSizes[i].columns)
                choice = i;
        }
        m_sizes[choice]->setChecked(true);
        if (choice == 4) {
            m_rows->setText(QString::number(p.Rows));
            m_columns->setText(QString::number(p.Columns));
            m_rows->setEnabled(true);
            m_columns->setEnabled(true);
        } else {
            // With a preset the greyed fields show 24 and 132. They are also the starting values
            // for Custom: OnSize reads them, so clicking Custom after a preset gives a 24 x 132
            // screen.
            m_rows->setText(QStringLiteral("24"));
            m_columns->setText(QStringLiteral("132"));
        }
        m_telnetType->setText(p.TelnetTerminalType);
        m_luName->setText(p.LUname);
        m_scrollBack->setText(QString::number(p.ScrollBackLines));
        if (IsFamilyIn5250Group(p.Family)) {
            m_msgqName->setText(p.MsgqName);
            m_msgqLibrary->setText(p.MsgqLib);
        }
    }
    m_loading = false;
}

// Gate for changes to family and size; on false the caller must return without touching the
// profile. During loading it refuses silently. With an open session it tells the user and reloads
// the page, so the controls show the profile's values again.
bool CTermoraTerminalDialog::CheckNotConnected()
{
    if (m_loading)
        return false;
    if (m_profile->OpenSessionCount > 0) {
        Refuse(nullptr, dialogtext::TerminalTypeInUse);
        LoadPage();
        return false;
    }
    return true;
}

// Gives the profile the chosen family with its starting size, then reloads, since sizes, options
// and titles depend on the family. Row -1, sent when the selection disappears, is ignored.
void CTermoraTerminalDialog::OnSelectFamily(int row)
{
    if (m_loading || !CheckNotConnected() || row < 0 || row >= int(std::size(kFamilies)))
        return;
    const FamilyChoice& choice = kFamilies[row];
    m_profile->SetTerminalType(Store(), choice.family, choice.rows, choice.columns);
    MarkModified();
    LoadPage();
}

// Writes the chosen size to the profile. For Custom the fields are used only if both are numbers
// in range; otherwise the previous size stays for now, and OnPageStore insists on valid numbers
// later.
void CTermoraTerminalDialog::OnSize(int choice)
{
    if (!CheckNotConnected())
        return;
    CTermoraSessionProfile& p = *m_profile;
    if (choice < 4) {
        p.Rows = kSizes[choice].rows;
        p.Columns = kSizes[choice].columns;
    } else {
        bool rowsOk = false;
        bool columnsOk = false;
        const int rows = m_rows->text().toInt(&rowsOk);
        const int columns = m_columns->text().toInt(&columnsOk);
        if (rowsOk && columnsOk && rows >= 24 && rows <= 999 && columns >= 50 && columns <= 999) {
            p.Rows = std::uint16_t(rows);
            p.Columns = std::uint16_t(columns);
        }
    }
    // Has to follow the size, because the type is looked up by family, rows and columns.
    UpdateTelnetType();
    m_rows->setEnabled(choice == 4);
    m_columns->setEnabled(choice == 4);
    MarkModified();
}

// Sets the telnet type to suit the family and size. A known terminal type supplies it, along with
// the model name; failing that, the 3270 displays and the character families each have a fixed
// text. Other families keep what the field holds, and the last line copies the field to the
// profile in every case.
void CTermoraTerminalDialog::UpdateTelnetType()
{
    CTermoraSessionProfile& p = *m_profile;
    if (const TERMINALTYPE* model = Store().TerminalTypes().FindType(p.Family, p.Rows, p.Columns)) {
        p.ModelName = model->name;
        m_telnetType->setText(model->telnetTypes);
    } else if (p.Family == kFamily3278 || p.Family == kFamily3279) {
        m_telnetType->setText(QStringLiteral("IBM-DYNAMIC"));
    } else if (p.Family == kFamilyAnsi) {
        m_telnetType->setText(QStringLiteral("ANSI"));
    } else if (p.Family == kFamilyVt100) {
        m_telnetType->setText(QStringLiteral("DEC-VT100"));
    } else if (p.Family == kFamilyVt220) {
        m_telnetType->setText(QStringLiteral("DEC-VT220"));
    }
    p.TelnetTerminalType = m_telnetType->text();
}

// Stores the click in its bit. The computer name box also fills the name field or, when unticked,
// empties it; the name reaches the profile through OnPageStore.
void CTermoraTerminalDialog::OnOptionBox(QCheckBox* box, std::uint32_t bit)
{
    SetBit(m_profile->TerminalOptions, bit, box->isChecked());
    if (bit == termopt::ComputerNameAsLu)
        m_luName->setText(box->isChecked() ? GetClientComputerName(true) : QString());
    MarkModified();
}

// Checks everything before writing, so a refused page changes nothing in the profile. Custom
// numbers and scroll-back lines are read first, then come the missing family, missing size, too
// large a screen and empty telnet type.
bool CTermoraTerminalDialog::OnPageStore()
{
    const int choice = SizeChoice();
    int rows = 0;
    int columns = 0;
    // The fields count only for Custom. A preset's size was written by OnSize or came with the
    // profile, so rows and columns stay 0 and go unused.
    if (choice == 4) {
        const std::optional<int> typedColumns = ReadInteger(*m_columns, 50, 999);
        if (!typedColumns)
            return false;
        const std::optional<int> typedRows = ReadInteger(*m_rows, 24, 999);
        if (!typedRows)
            return false;
        rows = *typedRows;
        columns = *typedColumns;
    }
    const std::optional<int> scrollBack = ReadInteger(*m_scrollBack, 0, 32767);
    if (!scrollBack)
        return false;
    // Both tests are needed, as a list can have a current row that is not selected.
    if (m_families->currentRow() < 0 || m_families->selectedItems().isEmpty())
        return Refuse(m_families, dialogtext::TerminalTypeMissing);
    if (choice < 0)
        return Refuse(m_sizes[0], dialogtext::ScreenSizeMissing);
    if (choice == 4 && rows * columns > kMaxCells)
        return Refuse(m_rows, dialogtext::CustomScreenTooLarge);
    if (m_telnetType->text().trimmed().isEmpty())
        return Refuse(m_telnetType, dialogtext::TelnetTerminalTypeMissing);
    CTermoraSessionProfile& p = *m_profile;
    // The model name is looked up again only if the custom size differs from the profile's or no
    // name is set; otherwise the existing name is kept.
    if (choice == 4 && (p.Rows != rows || p.Columns != columns || p.ModelName.isEmpty())) {
        p.Rows = std::uint16_t(rows);
        p.Columns = std::uint16_t(columns);
        p.ModelName = Store().TerminalTypes().GetTypeName(p.Family, p.Rows, p.Columns);
    }
    p.TelnetTerminalType = m_telnetType->text();
    p.LUname = m_luName->text();
    // The range check above limits the value to 32767, the largest a 16-bit signed number holds,
    // so the cast loses nothing.
    p.ScrollBackLines = std::int16_t(*scrollBack);
    p.MsgqName = m_msgqName->text();
    p.MsgqLib = m_msgqLibrary->text();
    return true;
}
