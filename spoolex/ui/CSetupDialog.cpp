/*
 * Edits print queues through a private copy: handlers change m_copy and mark the dialog modified,
 * and ApplyChanges alone saves the copy and passes it to the application's live queue. FillLists
 * picks the queue to edit, and LoadControls shows the copy and enables the controls its options
 * allow; handlers that alter what is enabled call LoadControls again. The spool folder and the
 * init and term strings reach the copy only in ApplyChanges. m_loading keeps the dialog's own
 * changes to the edits from counting as the user's. Switching queues or adding one goes through
 * TakeValues and OfferToSave first.
 */
#include "spoolex/ui/CSetupDialog.h"

#include "common/CTermoraCodePageDialog.h"
#include "common/DialogButtons.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ShellCommands.h"
#include "common/printing/CPageLayoutDialog.h"
#include "common/printing/PrintSetupPrompt.h"
#include "common/printing/PrinterDevMode.h"
#include "common/printing/Printers.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "spoolex/CPrintJob.h"
#include "spoolex/CPrintQueue.h"
#include "spoolex/CSpoolexApp.h"
#include "spoolex/SpoolexStrings.h"
#include "common/ui/FileDialogFilters.h"
#include "common/ui/TabChain.h"
#include "spoolex/ui/QueueNames.h"
#include "spoolex/ui/SpoolexHelp.h"
#include "termora/dialogs/PrinterFontDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <optional>

using namespace spoolex_strings;

// Ties each check box, by the number that is also its object name, to one option bit. The
// constructor, LoadControls and OnOptionClicked all walk this table, so an added entry gets its
// box, its state and its handling from here; the array size must be raised here and in the class
// as well.
const CSetupDialog::OptionBox CSetupDialog::kOptionBoxes[13] = {
    {1010, "SNA Character String (SCS) printer", CPrintQueue::ScsPrinter},
    {1009, "Suppress banner page", CPrintQueue::SuppressBanner},
    {1018, "Hold jobs in queue after printing", CPrintQueue::HoldAfterPrinting},
    {1020, "Pause printing", CPrintQueue::PausePrinting},
    {1022, "Hold jobs in queue without printing", CPrintQueue::HoldWithoutPrinting},
    {1023, "Substitute CR/LF for LF", CPrintQueue::CrLfForLf},
    {1026, "Scale font width to fit page", CPrintQueue::ScaleFontWidth},
    {1702, "Send raw data to printer", CPrintQueue::RawData},
    {1739, "Suppress initial form feed", CPrintQueue::SuppressInitialFormFeed},
    {1740, "Append form feed to end of job", CPrintQueue::AppendFormFeed},
    {1744, "Use lines per inch:", CPrintQueue::UseLinesPerInch},
    {1747, "Default queue", CPrintQueue::DefaultQueue},
    {1758, "Print nulls", CPrintQueue::PrintNulls},
};

// Both calls can be replaced. printerLister returns 0 with the names filled in, or an error
// number; for an error other than ECONNREFUSED, FillLists shows the first string of the list as
// the explanation. deviceModeReader returns false when it could not read the printer's settings.
std::function<int(QStringList& names)> CSetupDialog::printerLister = &EnumPrinterNames;
std::function<bool(const QString&, PrinterDeviceSettings&)> CSetupDialog::deviceModeReader =
    &GetPrinterDevMode;

namespace {

// The bits for printing to a file. OnPrinterSelected clears them together before it sets those of
// the new choice, so no file naming mode survives a switch to a real printer.
constexpr std::uint32_t kDiskFileBits = CPrintQueue::DiskFile | CPrintQueue::OldDiskFileNaming
                                        | CPrintQueue::OldDiskFileNamingWithUser
                                        | CPrintQueue::CreateDiskFile;

// Read-only edits are for values the user changes only through the button beside them: the font
// and the code page.
QLineEdit* namedEdit(const char* name, QWidget* parent, bool readOnly = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(readOnly);
    return edit;
}

} // namespace

CSetupDialog::CSetupDialog(CSpoolexApp& app, const QString& queueName, QWidget* parent)
    : QDialog(parent),
      m_app(app),
      m_diskCreate(LoadResourceString(IDS_DISK_FILE_CREATE)),
      m_diskAppend(LoadResourceString(IDS_DISK_FILE_APPEND)),
      m_queues(new QComboBox(this)),
      m_printers(new QComboBox(this)),
      m_printerNote(new QLabel(this)),
      m_font(namedEdit("1014", this, true)),
      m_spoolFolder(namedEdit("1019", this)),
      m_codePage(namedEdit("1012", this, true)),
      m_fileName(namedEdit("1741", this)),
      m_linesPerInch(namedEdit("1745", this)),
      m_init(namedEdit("1759", this)),
      m_term(namedEdit("1760", this))
{
    // The object names are control numbers as text. m_boxes and m_buttons use the same numbers as
    // keys, and the code below reaches the controls by them.
    setObjectName(QStringLiteral("203"));
    m_queues->setObjectName(QStringLiteral("1002"));
    m_printers->setObjectName(QStringLiteral("1017"));
    for (const OptionBox& option : kOptionBoxes) {
        auto* box = new QCheckBox(QString::fromLatin1(option.text), this);
        box->setObjectName(QString::number(option.id));
        m_boxes[option.id] = box;
        // clicked is emitted for the user only, not for setChecked, so LoadControls can set the
        // boxes, and OnOptionClicked can put one back, without running the handler again.
        connect(box, &QCheckBox::clicked, this,
                [this, id = option.id](bool checked) { OnOptionClicked(id, checked); });
    }
    const struct
    {
        int id;
        const char* text;
    } buttons[] = {{1004, "&Delete"},   {1005, "&New"},      {1008, "Page Setup..."},
                   {1746, "Print Setup..."}, {1015, "Change..."}, {1013, "Change..."},
                   {1742, "Browse..."}, {1021, "Browse..."}, {1001, "&Apply"},
                   {1000, "&Help"}};
    for (const auto& button : buttons) {
        auto* widget = new QPushButton(QString::fromLatin1(button.text), this);
        widget->setObjectName(QString::number(button.id));
        // Otherwise Enter in a field could press one of these buttons instead of OK.
        widget->setAutoDefault(false);
        m_buttons[button.id] = widget;
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    DialogButtons::NameStandard(*box);
    // Adding the two moves them into the button box, but their clicks are still connected one by
    // one below: the box's accepted and rejected signals serve only OK and Cancel here.
    box->addButton(m_buttons[1001], QDialogButtonBox::ApplyRole);
    box->addButton(m_buttons[1000], QDialogButtonBox::HelpRole);

    // Layout: the queue row, the printer and its file, font and code page, spool folder, the
    // options, lines per inch and the raw strings.
    auto* form = new QGridLayout;
    int row = 0;
    // Puts a label and its field on the next grid row, with up to two buttons in columns 2 and 3.
    // row is captured by reference, so a line placed without this helper, like the printer note,
    // must advance it too.
    const auto addRow = [&](const QString& label, QWidget* field, QWidget* button1 = nullptr,
                            QWidget* button2 = nullptr) {
        auto* text = new QLabel(label, this);
        text->setBuddy(field);
        form->addWidget(text, row, 0);
        form->addWidget(field, row, 1);
        if (button1)
            form->addWidget(button1, row, 2);
        if (button2)
            form->addWidget(button2, row, 3);
        ++row;
    };
    addRow(QStringLiteral("&Queue:"), m_queues, m_buttons[1005], m_buttons[1004]);
    addRow(QStringLiteral("&Printer:"), m_printers, m_buttons[1008], m_buttons[1746]);
    m_printerNote->setObjectName(QStringLiteral("printerNote"));
    m_printerNote->setWordWrap(true);
    m_printerNote->hide();
    form->addWidget(m_printerNote, row++, 1, 1, 3);
    addRow(QStringLiteral("&File name:"), m_fileName, m_buttons[1742]);
    addRow(QStringLiteral("Font:"), m_font, m_buttons[1015]);
    addRow(QStringLiteral("Code page:"), m_codePage, m_buttons[1013]);
    addRow(QStringLiteral("&Spool folder:"), m_spoolFolder, m_buttons[1021]);
    auto* options = new QGridLayout;
    int index = 0;
    for (const OptionBox& option : kOptionBoxes) {
        // The lines-per-inch box sits beside its edit instead. index counts only the boxes placed,
        // so the skip leaves no gap: 1747, the next entry, takes index 10, which is row 5, column
        // 0.
        if (option.id == 1744)
            continue;
        options->addWidget(m_boxes[option.id], index / 2, index % 2);
        ++index;
    }
    auto* lines = new QHBoxLayout;
    lines->addWidget(m_boxes[1744]);
    lines->addWidget(m_linesPerInch);
    lines->addStretch();
    auto* strings = new QFormLayout;
    strings->addRow(QStringLiteral("Printer &init. string:"), m_init);
    strings->addRow(QStringLiteral("Printer &term. string:"), m_term);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(options);
    layout->addLayout(lines);
    layout->addLayout(strings);
    layout->addWidget(box);
    // The buttons beside the fields were made after all fields: Tab follows the rows as drawn.
    TabChain::FollowLayout(*this);

    connect(box, &QDialogButtonBox::accepted, this, &CSetupDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CSetupDialog::reject);
    connect(m_buttons[1001], &QPushButton::clicked, this, [this] { ApplyChanges(); });
    connect(m_buttons[1000], &QPushButton::clicked, this, [this] { ShowSpoolexHelp(m_app, 916); });
    connect(m_buttons[1004], &QPushButton::clicked, this, [this] { OnDeleteQueue(); });
    connect(m_buttons[1005], &QPushButton::clicked, this, [this] { OnNewQueue(); });
    connect(m_buttons[1008], &QPushButton::clicked, this, [this] { OnPageSetup(); });
    connect(m_buttons[1746], &QPushButton::clicked, this, [this] { OnPrintSetup(); });
    connect(m_buttons[1015], &QPushButton::clicked, this, [this] { OnFontChange(); });
    connect(m_buttons[1013], &QPushButton::clicked, this, [this] { OnCodePageChange(); });
    connect(m_buttons[1742], &QPushButton::clicked, this, [this] { OnBrowseFile(); });
    connect(m_buttons[1021], &QPushButton::clicked, this, [this] { OnBrowseFolder(); });
    // textActivated reports only a choice made by the user, so the setCurrentIndex calls in
    // LoadControls do not select a queue or printer a second time.
    connect(m_queues, &QComboBox::textActivated, this,
            [this](const QString& name) { OnQueueSelected(name); });
    connect(m_printers, &QComboBox::textActivated, this,
            [this](const QString& text) { OnPrinterSelected(text); });
    // Every change of the text counts, typed or set (as an edit control reports it); the controls'
    // own loading changes nothing.
    connect(m_fileName, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_loading)
            return;
        m_copy->SetPrinterFileName(text);
        SetModified(true);
    });
    connect(m_linesPerInch, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            OnLinesPerInchChanged();
    });
    // These three only mark the dialog modified; ApplyChanges reads their text later. The loading
    // check is in SetModified itself.
    for (QLineEdit* edit : {m_spoolFolder, m_init, m_term})
        connect(edit, &QLineEdit::textChanged, this, [this] { SetModified(true); });

    // Creates the first copy. The handlers connected above use m_copy without a check, so no edit
    // may be reported before this call.
    FillLists(queueName);
    setWindowTitle(FormatString(LoadResourceString(IDS_QUEUE_SETUP_CAPTION),
                                LoadResourceString(IDS_PRODUCT_NAME)));
}

CSetupDialog::~CSetupDialog()
{
    // Going through ReplaceCopy clears the copy's changed mark first, which simply letting the
    // member go would not do.
    ReplaceCopy(nullptr);
}

void CSetupDialog::ReplaceCopy(std::unique_ptr<CPrintQueue> copy)
{
    // The copy is written only through Apply: it must not save itself when it goes.
    if (m_copy)
        m_copy->SetChanged(false);
    // The old copy is destroyed by this assignment; nothing that still refers to it may be used
    // afterwards.
    m_copy = std::move(copy);
}

// Sets the Apply button along with the flag. Code that goes on to LoadControls may set m_modified
// directly instead, because LoadControls sets the button from it.
void CSetupDialog::SetModified(bool modified)
{
    if (m_loading)
        return;
    m_modified = modified;
    m_buttons[1001]->setEnabled(modified);
}

// Rebuilds both lists and chooses the queue to edit: the named one, else the first in sorted
// order, else a new one. It runs when the dialog is made and again when a deletion has emptied the
// queue list.
void CSetupDialog::FillLists(const QString& queueName)
{
    m_queues->clear();
    QStringList names;
    for (const auto& [name, queue] : m_app.Queues())
        names.append(name);
    names.sort(Qt::CaseInsensitive);
    m_queues->addItems(names);
    if (names.isEmpty()) {
        // With no queues a fresh one is offered, and it counts as modified so that OK or Apply
        // creates it even if nothing is touched.
        ReplaceCopy(std::make_unique<CPrintQueue>(&m_app, QString()));
        m_queues->addItem(m_copy->GetName());
        m_modified = true;
    } else {
        const CPrintQueue* queue = m_app.FindQueue(queueName);
        if (!queue)
            queue = m_app.FindQueue(names.front());
        ReplaceCopy(std::make_unique<CPrintQueue>(&m_app, *queue));
        m_modified = false;
    }

    m_printers->clear();
    m_printers->addItem(m_diskCreate);
    m_printers->addItem(m_diskAppend);
    // Without printers the dialog says why beside their list, once, rather than in a box each
    // time it opens; disk-file queues can still be made.
    QStringList printers;
    const int error = printerLister(printers);
    if (error == ECONNREFUSED) {
        m_printerNote->setText(
            QStringLiteral("No print server answers: only disk-file queues can be made."));
    } else if (error != 0) {
        // value(0) gives an empty string, rather than failing, when the lister returned an error
        // without a text.
        m_printerNote->setText(printers.value(0));
    } else {
        printers.sort(Qt::CaseInsensitive);
        m_printers->addItems(printers);
    }
    m_printerNote->setVisible(error != 0);
    LoadControls();
}

// The size is shown only when the font is measured in points. PointSize is in tenths, so Courier
// New at 100 reads "Courier New - 10pt"; the division drops the rest, and 105 reads 10pt too.
QString CSetupDialog::FontText() const
{
    const CPrintQueue::Font& font = m_copy->GetFont();
    if (m_copy->Options() & CPrintQueue::UseLinesPerInch)
        return font.faceName;
    return FormatString(u"%s - %dpt", font.faceName, m_copy->PointSize() / 10);
}

void CSetupDialog::LoadControls()
{
    // The edits emit textChanged during setText, so without this flag loading a queue would mark
    // it modified and write back into the copy. The function must run to its end, where the flag
    // is cleared: an early return would leave the user's later edits ignored.
    m_loading = true;
    const std::uint32_t options = m_copy->Options();
    m_queues->setCurrentIndex(m_queues->findText(m_copy->GetName()));
    QString printer = m_copy->PrinterName();
    // A disk-file queue shows one of the two file entries in place of a printer name: the create
    // entry with CreateDiskFile, the append entry without it.
    if (options & CPrintQueue::DiskFile)
        printer = (options & CPrintQueue::CreateDiskFile) ? m_diskCreate : m_diskAppend;
    int printerIndex = m_printers->findText(printer);
    // A queue may name a printer that is not listed, for instance because the listing failed. It
    // is added so that the setting stays visible. A queue with no printer name keeps index -1,
    // which is an empty selection.
    if (printerIndex < 0 && !printer.isEmpty()) {
        m_printers->addItem(printer);
        printerIndex = m_printers->count() - 1;
    }
    m_printers->setCurrentIndex(printerIndex);
    m_fileName->setText(m_copy->PrinterFileName());
    m_spoolFolder->setText(m_copy->SpoolFolderSetting());
    m_init->setText(m_copy->InitString());
    m_term->setText(m_copy->TermString());
    for (const OptionBox& option : kOptionBoxes)
        m_boxes[option.id]->setChecked((options & option.bit) != 0);
    // Lines per inch are kept in hundredths: 600 shows as 6.
    m_linesPerInch->setText(QString::number(m_copy->LinesPerInch() / 100));

    const bool scs = options & CPrintQueue::ScsPrinter;
    const bool raw = options & CPrintQueue::RawData;
    const bool disk = options & CPrintQueue::DiskFile;
    const bool perInch = options & CPrintQueue::UseLinesPerInch;
    // SCS data is in the host code page; other text in the code page the sender writes it in
    // (raw data goes as it comes).
    const bool text = !scs && !raw;
    // Only raw data without SCS turns the code page off; with both options set, the SCS code page
    // is still shown and can be changed.
    m_codePage->setEnabled(scs || text);
    m_buttons[1013]->setEnabled(scs || text);
    m_codePage->setText(scs    ? (m_copy->CodePage().isEmpty()
                                      ? QString()
                                      : QFileInfo(m_copy->CodePage()).completeBaseName())
                        : text ? TextCodePageName(m_copy->TextCodePage())
                               : QString());
    // Raw data loses the page layout and the font but keeps Print Setup, while a disk file loses
    // all three buttons. The init and term strings work the other way round and are open only for
    // raw data.
    m_buttons[1008]->setEnabled(!raw && !disk);
    m_buttons[1746]->setEnabled(!disk);
    m_font->setEnabled(!raw);
    m_buttons[1015]->setEnabled(!raw && !disk);
    m_boxes[1026]->setEnabled(!raw);
    m_boxes[1744]->setEnabled(!raw);
    m_linesPerInch->setEnabled(!raw && perInch);
    m_init->setEnabled(raw);
    m_term->setEnabled(raw);
    m_fileName->setEnabled(disk);
    m_buttons[1742]->setEnabled(disk);
    m_font->setText(FontText());
    // Jobs are looked up on the application's queue, not on the copy. A queue with jobs cannot be
    // deleted; one that was never applied has no live queue and can be.
    const CPrintQueue* existing = m_app.FindQueue(m_copy->GetName());
    m_buttons[1004]->setEnabled(!(existing && !existing->Jobs().empty()));
    m_buttons[1001]->setEnabled(m_modified);
    m_loading = false;
}

// Checks only the lines-per-inch field and stores nothing, as OnLinesPerInchChanged has already
// put each valid number into the copy. A disabled field passes whatever it holds. On a bad value
// the user is told and the field gets the focus, and the caller must stop: going on to
// LoadControls would overwrite the text to be corrected.
bool CSetupDialog::TakeValues()
{
    if (!m_linesPerInch->isEnabled())
        return true;
    bool ok = false;
    const int value = m_linesPerInch->text().trimmed().toInt(&ok);
    if (ok && value >= 1 && value <= 20)
        return true;
    platform::messageBox(QStringLiteral("Please enter an integer between 1 and 20."),
                         LoadResourceString(IDS_PRODUCT_NAME),
                         platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
    m_linesPerInch->setFocus();
    m_linesPerInch->selectAll();
    return false;
}

void CSetupDialog::OnOptionClicked(int id, bool checked)
{
    if (!TakeValues()) {
        // The click has already changed the box, so a refusal has to turn it back to match the
        // copy.
        m_boxes[id]->setChecked(!checked);
        return;
    }
    std::uint32_t bit = 0;
    for (const OptionBox& option : kOptionBoxes) {
        if (option.id == id)
            bit = option.bit;
    }
    std::uint32_t options = m_copy->Options();
    options = checked ? (options | bit) : (options & ~bit);
    m_copy->SetOptions(options);
    // The font height has two meanings. With lines per inch on, it holds their hundredths, 600 for
    // 6 lines; otherwise it holds the point size in tenths, 100 for 10 pt. Switching the box
    // therefore rewrites the height, while the point size is passed on unchanged and is there to
    // return to.
    if (id == 1744) {
        CPrintQueue::Font font = m_copy->GetFont();
        if (checked) {
            const int value = m_linesPerInch->text().trimmed().toInt() * 100;
            // Text that is no number converts to 0, and the copy then keeps the value it had.
            if (value > 0)
                m_copy->SetLinesPerInch(value);
            font.height = m_copy->LinesPerInch();
        } else {
            font.height = m_copy->PointSize();
        }
        m_copy->SetFont(font, m_copy->PointSize(), m_copy->FontColour());
    }
    SetModified(true);
    // One option can open or close other controls: raw data, for one, disables the font and
    // enables the init and term strings.
    LoadControls();
}

// Runs at each change of the text, so a half-typed number must pass without a message. Typing 12
// stores 100 and then 1200; typing 25 stores 200, then ignores the 25, which TakeValues refuses
// later. LoadControls is not called here, as it would rewrite the field while the user types in
// it.
void CSetupDialog::OnLinesPerInchChanged()
{
    bool ok = false;
    const int value = m_linesPerInch->text().trimmed().toInt(&ok);
    if (!ok || value < 1 || value > 20)
        return;
    m_copy->SetLinesPerInch(value * 100);
    CPrintQueue::Font font = m_copy->GetFont();
    font.height = value * 100;
    m_copy->SetFont(font, m_copy->PointSize(), m_copy->FontColour());
    SetModified(true);
}

void CSetupDialog::OnPrinterSelected(const QString& text)
{
    if (!TakeValues())
        return;
    std::uint32_t options = m_copy->Options() & ~kDiskFileBits;
    // The two file entries differ only in the CreateDiskFile bit. Neither calls SetPrinter; only a
    // real printer does, and since device settings belong to one printer, the new one is given an
    // empty set.
    if (text == m_diskCreate)
        options |= CPrintQueue::DiskFile | CPrintQueue::CreateDiskFile;
    else if (text == m_diskAppend)
        options |= CPrintQueue::DiskFile;
    else
        m_copy->SetPrinter(text, QByteArray());
    m_copy->SetOptions(options);
    SetModified(true);
    LoadControls();
}

// Tells the caller whether it may go on and replace the copy. No gives the changes up and returns
// true; Yes returns true only if ApplyChanges succeeds, so a refused value keeps the user on the
// same queue.
bool CSetupDialog::OfferToSave()
{
    if (!m_modified)
        return true;
    if (platform::messageBox(FormatString(LoadResourceString(IDS_SAVE_QUEUE_CHANGES),
                                          m_copy->GetName()),
                             LoadResourceString(IDS_PRODUCT_NAME),
                             platform::MB_YESNO | platform::MB_ICONQUESTION, this)
        != platform::IDYES)
        return true;
    return ApplyChanges();
}

void CSetupDialog::OnQueueSelected(const QString& name)
{
    const QString previous = m_copy->GetName();
    if (name == previous)
        return;
    // The list already shows the newly picked name, so a refusal must set it back to the queue
    // still being edited.
    if (!TakeValues() || !OfferToSave()) {
        m_queues->setCurrentIndex(m_queues->findText(previous));
        return;
    }
    const CPrintQueue* queue = m_app.FindQueue(name);
    // A listed name may have no live queue, when it was made with New and never applied. It then
    // gets a fresh queue of that name.
    ReplaceCopy(queue ? std::make_unique<CPrintQueue>(&m_app, *queue)
                      : std::make_unique<CPrintQueue>(&m_app, name));
    m_modified = false;
    // This also selects the new name again: if OfferToSave applied the old queue, its LoadControls
    // had set the list back to the old name.
    LoadControls();
}

void CSetupDialog::OnNewQueue()
{
    if (!TakeValues() || !OfferToSave())
        return;
    const QString name = queue_names::AskNewQueueName(m_app, this);
    if (name.isEmpty())
        return;
    // Override cursors are stacked, so this one needs its restore below; no return may come
    // between the two.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ReplaceCopy(std::make_unique<CPrintQueue>(&m_app, name));
    // A new queue counts as modified from the start, so OK creates it without further edits.
    m_modified = true;
    // The name may be listed already from an earlier New that was never applied, and must not
    // appear twice.
    if (m_queues->findText(name) < 0)
        m_queues->addItem(name);
    LoadControls();
    QApplication::restoreOverrideCursor();
    m_queues->setFocus();
}

// Takes effect at once, unlike the edits: Cancel does not bring the queue back. A queue that was
// never applied exists only in the list and is just removed from there.
void CSetupDialog::OnDeleteQueue()
{
    const QString name = m_copy->GetName();
    const CPrintQueue* existing = m_app.FindQueue(name);
    // The Delete button was set when the controls were last loaded; the queue may have gained jobs
    // since, so they are checked again.
    if (existing && !existing->Jobs().empty())
        return;
    if (platform::messageBox(FormatString(LoadResourceString(IDS_CONFIRM_DELETE_QUEUE), name),
                             LoadResourceString(IDS_PRODUCT_NAME),
                             platform::MB_YESNO | platform::MB_ICONQUESTION, this)
        != platform::IDYES)
        return;
    // If the application refuses the deletion, the list and the copy stay as they are.
    if (existing && !m_app.DeleteQueue(name))
        return;
    m_queues->removeItem(m_queues->findText(name));
    if (m_queues->count() == 0) {
        FillLists(QString());
    } else {
        // No offer to save here: any pending changes belonged to the deleted queue. Its copy goes
        // through ReplaceCopy and so is not saved as it is destroyed.
        m_modified = false;
        ReplaceCopy(nullptr);
        const QString first = m_queues->itemText(0);
        const CPrintQueue* queue = m_app.FindQueue(first);
        ReplaceCopy(queue ? std::make_unique<CPrintQueue>(&m_app, *queue)
                          : std::make_unique<CPrintQueue>(&m_app, first));
        LoadControls();
    }
    m_queues->setFocus();
}

void CSetupDialog::OnPageSetup()
{
    if (!TakeValues())
        return;
    CPageLayoutDialog dialog(this);
    const std::int32_t* margins = m_copy->Margins();
    dialog.marginLeft = margins[0];
    dialog.marginTop = margins[1];
    dialog.marginRight = margins[2];
    dialog.marginBottom = margins[3];
    dialog.rows = m_copy->Rows();
    dialog.columns = m_copy->Columns();
    // The dialog counts orientation as 1 for landscape and 0 for portrait; the result is read back
    // the same way below.
    dialog.orientation = m_copy->Landscape() ? 1 : 0;
    connect(&dialog, &CPageLayoutDialog::helpRequested, this,
            [this](std::uint32_t context) { ShowSpoolexHelp(m_app, context); });
    if (platform::runModalDialog(dialog) != QDialog::Accepted)
        return;
    // The order is left, top, right, bottom, the same in which Margins() is read above.
    const std::int32_t chosen[4] = {dialog.marginLeft, dialog.marginTop, dialog.marginRight,
                                    dialog.marginBottom};
    m_copy->SetPageLayout(dialog.rows, dialog.columns, chosen);
    m_copy->SetLandscape(dialog.orientation == 1);
    // The metric bit is set anew from the current locale at each accepted layout, not kept from
    // before. The enum value becomes a 32-bit unsigned number before the ~, so the mask has the
    // type of the options.
    std::uint32_t options = m_copy->Options() & ~std::uint32_t(CPrintQueue::MetricMargins);
    if (QLocale().measurementSystem() == QLocale::MetricSystem)
        options |= CPrintQueue::MetricMargins;
    m_copy->SetOptions(options);
    SetModified(true);
}

void CSetupDialog::OnPrintSetup()
{
    if (!TakeValues())
        return;
    // The queue's own settings, else the printer's current ones; the page layout's orientation
    // either way.
    PrinterDeviceSettings initial;
    if (const std::optional<PrinterDeviceSettings> stored = m_copy->DeviceSettings()) {
        initial = *stored;
    } else if (!deviceModeReader(m_copy->PrinterName(), initial)) {
        // A failed read may have filled in part of the settings, so they start afresh with only
        // the printer's name.
        initial = PrinterDeviceSettings();
        initial.printerName = m_copy->PrinterName();
    }
    // Settings from either source can come without a name; the dialog should still start on the
    // queue's printer.
    if (initial.printerName.isEmpty())
        initial.printerName = m_copy->PrinterName();
    initial.orientation = m_copy->Landscape() ? PrinterDeviceSettings::Orientation::Landscape
                                              : PrinterDeviceSettings::Orientation::Portrait;

    PrinterDeviceSettings chosen = initial;
    if (!RunPrintSetupDialog(chosen, this, deviceModeReader))
        return;
    // Name and settings are stored together, because the user may have switched to another printer
    // in the dialog and the settings belong to the one chosen.
    m_copy->SetPrinter(chosen.printerName, PrinterDevModeToBytes(chosen));
    SetModified(true);
    LoadControls();
}

void CSetupDialog::OnFontChange()
{
    if (!TakeValues())
        return;
    const CPrintQueue::Font& current = m_copy->GetFont();
    QFont initial(current.faceName);
    initial.setPointSizeF(m_copy->PointSize() / 10.0);
    // The stored weight is brought into the range 100 to 900 before it becomes a QFont weight: 0,
    // for example, becomes 100.
    initial.setWeight(static_cast<QFont::Weight>(qBound(100, int(current.weight), 900)));
    initial.setItalic(current.italic != 0);
    initial.setUnderline(current.underline != 0);
    initial.setStrikeOut(current.strikeOut != 0);
    // The font with its effects and the text's colour.
    PrinterFontDialog dialog(initial, m_copy->FontColour(), this);
    dialog.setObjectName(QStringLiteral("1015"));
    if (platform::runModalDialog(dialog) != QDialog::Accepted)
        return;
    const QFont chosen = dialog.SelectedFont();
    // Starting from the current font keeps the values of the fields that are not set below.
    CPrintQueue::Font font = current;
    font.faceName = chosen.family().left(31);
    font.weight = static_cast<std::int32_t>(chosen.weight());
    font.italic = chosen.italic() ? 1 : 0;
    font.underline = chosen.underline() ? 1 : 0;
    font.strikeOut = chosen.strikeOut() ? 1 : 0;
    // Back to tenths of a point, rounded to the nearest: 10.5 pt gives 105, and 9.96 pt gives 100
    // rather than 99.
    const int pointSize = static_cast<int>(chosen.pointSizeF() * 10.0 + 0.5);
    // The height follows the same two meanings as in OnOptionClicked; the point size is passed on
    // in both cases, so it is not lost while lines per inch are in use.
    font.height = (m_copy->Options() & CPrintQueue::UseLinesPerInch) ? m_copy->LinesPerInch()
                                                                     : pointSize;
    m_copy->SetFont(font, pointSize, dialog.SelectedColour());
    m_font->setText(FontText());
    SetModified(true);
}

// Anything other than UTF-8 reads as Windows-1252. OnCodePageChange compares against these names
// to turn the user's choice back into a code page, so the two names must stay different.
QString CSetupDialog::TextCodePageName(unsigned codePage)
{
    return codePage == CPrintQueue::kUtf8 ? QStringLiteral("UTF-8")
                                          : QStringLiteral("Windows-1252");
}

void CSetupDialog::OnCodePageChange()
{
    if (!TakeValues())
        return;
    // The SCS option decides what is chosen: one of two text encodings here, a code page file in
    // the dialog further down. Both store a value only if it differs, so picking the same one
    // again does not mark the queue modified.
    if (!(m_copy->Options() & CPrintQueue::ScsPrinter)) {
        // The code page of the text senders send.
        QInputDialog choice(this);
        choice.setObjectName(QStringLiteral("1013"));
        choice.setWindowTitle(QStringLiteral("Code Page"));
        choice.setLabelText(QStringLiteral("Text sent to this queue is in:"));
        choice.setComboBoxItems({TextCodePageName(CPrintQueue::kUtf8),
                                 TextCodePageName(CPrintQueue::kWindows1252)});
        choice.setTextValue(TextCodePageName(m_copy->TextCodePage()));
        if (platform::runModalDialog(choice) != QDialog::Accepted)
            return;
        const unsigned chosen = choice.textValue() == TextCodePageName(CPrintQueue::kUtf8)
                                    ? CPrintQueue::kUtf8
                                    : CPrintQueue::kWindows1252;
        if (chosen == m_copy->TextCodePage())
            return;
        m_copy->SetTextCodePage(chosen);
        m_codePage->setText(TextCodePageName(chosen));
        SetModified(true);
        return;
    }
    CTermoraCodePageDialog dialog(this, false);
    dialog.SetInitialPath(m_copy->CodePage());
    dialog.SetDefaultFolder(m_app.DataFolder());
    if (platform::runModalDialog(dialog) != QDialog::Accepted)
        return;
    const QString path = dialog.GetCodePage().GetFilePath();
    if (path == m_copy->CodePage())
        return;
    m_copy->SetCodePage(path);
    m_codePage->setText(dialog.GetCodePage().GetDescription());
    SetModified(true);
}

void CSetupDialog::OnBrowseFile()
{
    if (!TakeValues())
        return;
    const QString current = m_copy->PrinterFileName();
    QFileDialog dialog(this,
                       FormatString(LoadResourceString(IDS_SELECT_PRINTER_FILE),
                                    LoadResourceString(IDS_PRODUCT_NAME)));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile together with AcceptOpen lets the user name a file that does not exist yet, and asks
    // no overwrite question about one that does.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(
        file_dialog_filters::NameFilters(LoadResourceString(IDS_TEXT_FILE_FILTER)));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (current.isEmpty()) {
        dialog.setDirectory(m_app.DataFolder());
    } else {
        dialog.setDirectory(QFileInfo(current).absolutePath());
        dialog.selectFile(current);
    }
    if (platform::runModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString chosen = dialog.selectedFiles().front();
    if (chosen == current)
        return;
    m_copy->SetPrinterFileName(chosen);
    m_fileName->setText(chosen);
    SetModified(true);
}

void CSetupDialog::OnBrowseFolder()
{
    // Only the field changes here; the copy gets the folder in ApplyChanges, which first checks
    // the queue's jobs. An empty result leaves the field alone.
    const QString folder =
        BrowseForFolder(this, m_spoolFolder->text(), LoadResourceString(IDS_SELECT_SPOOL_FOLDER));
    if (folder.isEmpty())
        return;
    m_spoolFolder->setText(folder);
    SetModified(true);
}

// Returns false when a refused value, a cancelled name or the folder change stops it before Save;
// accept then keeps the dialog open and OfferToSave keeps the queue. The order matters: the name
// must be settled before the live queue is looked up, and the folder before the copy is saved.
bool CSetupDialog::ApplyChanges()
{
    if (!TakeValues())
        return false;
    // Having nothing to save counts as success, so OK still closes the dialog.
    if (!m_modified) {
        LoadControls();
        return true;
    }
    const std::uint32_t options = m_copy->Options();
    if ((options & CPrintQueue::DiskFile) && m_fileName->text().isEmpty()) {
        platform::messageBox(LoadResourceString(IDS_ENTER_FILE_NAME),
                             LoadResourceString(IDS_PRODUCT_NAME),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
        m_fileName->setFocus();
        return false;
    }
    // The strings are checked and stored only for raw data, the one mode in which their fields are
    // enabled. A setter that returns false has refused the text, and the focus goes to the field
    // concerned.
    if (options & CPrintQueue::RawData) {
        if (!m_copy->SetInitString(m_init->text())) {
            platform::messageBox(LoadResourceString(IDS_BAD_INIT_STRING),
                                 LoadResourceString(IDS_PRODUCT_NAME),
                                 platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
            m_init->setFocus();
            return false;
        }
        if (!m_copy->SetTermString(m_term->text())) {
            platform::messageBox(LoadResourceString(IDS_BAD_TERM_STRING),
                                 LoadResourceString(IDS_PRODUCT_NAME),
                                 platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
            m_term->setFocus();
            return false;
        }
    }

    if (m_copy->GetName().isEmpty() && !NameTheNewDefaultQueue())
        return false;
    const QString name = m_copy->GetName();
    bool rebuild = false;
    // Null for a queue the application does not have yet; it is created after the save below.
    CPrintQueue* existing = m_app.FindQueue(name);
    const QString folderText = m_spoolFolder->text();
    if (folderText != m_copy->SpoolFolderSetting()) {
        if (existing) {
            // One job that is printing or has a request pending is enough to stop the folder
            // change, and the whole Apply with it. The message names that job.
            for (const auto& [number, job] : existing->Jobs()) {
                if (job->JobState() == CPrintJob::Printing || job->IsRequestPending()) {
                    platform::messageBox(FormatString(LoadResourceString(IDS_FOLDER_BUSY),
                                                      job->JobNumber()),
                                         LoadResourceString(IDS_PRODUCT_NAME),
                                         platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
                    return false;
                }
            }
        }
        if (!m_copy->SetSpoolFolder(folderText))
            return false;
        // Shows the folder the copy now reports, which may differ from the text typed. The change
        // of text marks the dialog modified again, so m_modified must be cleared after this point.
        m_spoolFolder->setText(m_copy->SpoolFolder());
        rebuild = true;
    }
    m_copy->Save();
    m_modified = false;
    // A live queue is updated in place, not replaced by the copy, which stays the dialog's own.
    if (existing) {
        existing->CopySettings(*m_copy);
    } else {
        m_app.GetOrCreateQueue(name, true);
        rebuild = true;
    }

    // The default mark is taken off the other queues that carry it, and each queue changed is
    // saved at once. Nothing happens when this queue is not the default, so there may be no
    // default queue at all.
    if (options & CPrintQueue::DefaultQueue) {
        for (const auto& [other, queue] : m_app.Queues()) {
            if (other != name && (queue->Options() & CPrintQueue::DefaultQueue)) {
                queue->SetOptions(queue->Options() & ~std::uint32_t(CPrintQueue::DefaultQueue));
                queue->Save();
            }
        }
    }
    // The job list is rebuilt only when a queue was added or a spool folder changed, not for a
    // plain change of settings.
    if (rebuild)
        m_app.RebuildJobList();
    LoadControls();
    return true;
}

bool CSetupDialog::NameTheNewDefaultQueue()
{
    // Without a printer the new default queue has no name to take; it gets one as a new queue
    // does, and its own spool folder with it (a nameless queue's folder is the data folder).
    const QString name = queue_names::AskNewQueueName(m_app, this);
    if (name.isEmpty())
        return false;
    // The nameless entry is looked up so that it can be renamed in place, rather than left in the
    // list as a blank line beside the new name.
    const int index = m_queues->findText(QString());
    m_copy->SetName(name);
    if (index >= 0)
        m_queues->setItemText(index, name);
    else
        m_queues->addItem(name);
    m_queues->setCurrentIndex(m_queues->findText(name));
    // Text that still equals the setting was not changed by the user. Once cleared, it differs
    // from a setting that is not empty, so ApplyChanges calls SetSpoolFolder; a folder the user
    // did type is kept.
    if (m_spoolFolder->text() == m_copy->SpoolFolderSetting())
        m_spoolFolder->clear();
    return true;
}

void CSetupDialog::accept()
{
    // On false the dialog stays open, so the user can correct the value and try again.
    if (ApplyChanges())
        QDialog::accept();
}

// Gives up only what was not applied: queues saved with Apply or deleted earlier stay that way.
// Clearing the changed mark keeps the copy from saving itself later.
void CSetupDialog::reject()
{
    m_modified = false;
    if (m_copy)
        m_copy->SetChanged(false);
    QDialog::reject();
}
