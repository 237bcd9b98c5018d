/*
 * Lets the user pick a host code page from a list, by typing a path or by browsing, and previews
 * its host codes with their characters. All three routes meet in SelectCodePage, which loads the
 * file into a temporary object and copies it into m_codePage only on success, then refreshes the
 * table and the controls. LoadControls and StoreControls carry the path and the list index between
 * the widgets and m_fileName and m_selection. The constructor only builds the widgets; the list,
 * the initial page and the table are filled at the first show. An empty path stands for the
 * built-in default.
 */
#include "common/CTermoraCodePageDialog.h"

#include "common/FileNames.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ShippedCodePages.h"
#include "platform/AppBase.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr std::uint16_t kCaptionText = 20376;       // "Code Page Setup - %s"
constexpr std::uint16_t kFilterText = 20702;        // "Code Page Files (*.%s)|*.%s|All Files ..."
constexpr std::uint16_t kBrowseTitleText = 20703;   // "Select Code Page File - %s"

const QString kExtension = QStringLiteral("cpg");
const QString kConfigurationSection = QStringLiteral("Configuration");
const QString kCodePageFolderEntry = QStringLiteral("CodePageFolder");

// Tab stops of the table, in dialog units: host code, character, character code.
constexpr int kCharacterColumnDlu = 35;
constexpr int kCodeColumnDlu = 55;

// A file filter of the form "Name (*.a)|*.a|All Files (*.*)|*.*||" as the file dialog takes it:
// "Name (*.a);;All Files (*)" (on Linux "*.*" would only match names holding a point).
QString toDialogFilter(const QString& filter)
{
    // Dropping empty parts removes the closing "||", so the parts pair up as name and patterns; an
    // unpaired last part is ignored. "All Files (*.*)|*.*||" gives "All Files (*.*)" and "*.*",
    // and leaves as "All Files (*)".
    const QStringList parts = filter.split(u'|', Qt::SkipEmptyParts);
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const qsizetype open = name.lastIndexOf(u'(');
        if (open > 0)
            name = name.left(open).trimmed();
        QString patterns = parts[i + 1];
        // Qt separates the patterns inside the brackets with spaces, so "*.a;*.b" becomes "*.a
        // *.b".
        patterns.replace(u';', u' ');
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        entries.append(name + QStringLiteral(" (") + patterns + u')');
    }
    return entries.join(QStringLiteral(";;"));
}

// The table shows NUL and tab as blanks.
QString cellCharacter(char16_t character)
{
    if (character == 0 || character == u'\t')
        return QStringLiteral(" ");
    return QString(QChar(character));
}

} // namespace

CTermoraCodePageDialog::CTermoraCodePageDialog(QWidget* parent, bool dbcsCapable)
    : QDialog(parent), m_dbcsCapable(dbcsCapable),
      m_codePage(std::make_unique<CTermoraCodePage>(dbcsCapable))
{
    SetControlId(this, Control::Dialog);

    m_codePageList = new QComboBox(this);
    SetControlId(m_codePageList, Control::CodePages);
    m_fileNameEdit = new QLineEdit(this);
    SetControlId(m_fileNameEdit, Control::FileName);
    m_browseButton = new QPushButton(QStringLiteral("&Browse..."), this);
    SetControlId(m_browseButton, Control::Browse);
    // Push buttons in a Qt dialog are auto-default, so without this Enter could press Browse
    // instead of OK.
    m_browseButton->setAutoDefault(false);
    m_hostLabel = new QLabel(QStringLiteral("EBCDIC"), this);
    SetControlId(m_hostLabel, Control::HostLabel);
    m_textLabel = new QLabel(QStringLiteral("ASCII"), this);
    SetControlId(m_textLabel, Control::TextLabel);
    m_table = new QTreeWidget(this);
    SetControlId(m_table, Control::Table);
    m_table->setColumnCount(3);
    m_table->setHeaderHidden(true);
    m_table->setRootIsDecorated(false);
    m_table->setUniformRowHeights(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_okButton = buttons->button(QDialogButtonBox::Ok);
    m_cancelButton = buttons->button(QDialogButtonBox::Cancel);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_fileNameEdit, 1);
    fileRow->addWidget(m_browseButton);
    auto* labelRow = new QHBoxLayout;
    labelRow->addWidget(m_hostLabel);
    labelRow->addWidget(m_textLabel, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_codePageList);
    layout->addLayout(fileRow);
    layout->addLayout(labelRow);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);

    // activated fires only on a choice by the user, so the setCurrentIndex calls in LoadControls
    // and OnSelChangeCodePage do not start another load.
    connect(m_codePageList, &QComboBox::activated, this,
            &CTermoraCodePageDialog::OnSelChangeCodePage);
    connect(m_browseButton, &QPushButton::clicked, this, &CTermoraCodePageDialog::OnBrowse);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTermoraCodePageDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CTermoraCodePageDialog::reject);
    m_fileNameEdit->installEventFilter(this);
}

CTermoraCodePageDialog::~CTermoraCodePageDialog() = default;

void CTermoraCodePageDialog::showEvent(QShowEvent* event)
{
    // The flag is set before the setup runs, so a show event that arrives meanwhile does not start
    // it again. Hiding and showing the dialog later keeps the list and the selection.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CTermoraCodePageDialog::OnInitDialog()
{
    // The list must be filled first, because FindDescription searches its entries and LoadControls
    // selects one of them.
    FillCodePageList();
    if (!m_initialPath.isEmpty())
        m_codePage->LoadFile(m_initialPath);
    // Read back from the code page, not from m_initialPath: after a failed load the object still
    // holds the built-in default, and the edit then shows its empty path.
    m_fileName = m_codePage->GetFilePath();
    m_selection = FindDescription(m_codePage->GetDescription());
    LoadControls();

    QFont listFont(QStringLiteral("Courier New"), 10);
    listFont.setStyleHint(QFont::TypeWriter);
    m_table->setFont(listFont);
    // A horizontal dialog unit is a quarter of the average character width of the dialog's font.
    // At 8 pixels per character the first column is 35 * 8 / 4 = 70 pixels wide and the second (55
    // - 35) * 8 / 4 = 40.
    const int dialogUnit = fontMetrics().averageCharWidth();
    m_table->setColumnWidth(0, kCharacterColumnDlu * dialogUnit / 4);
    m_table->setColumnWidth(1, (kCodeColumnDlu - kCharacterColumnDlu) * dialogUnit / 4);
    m_hostLabel->setFixedWidth(kCharacterColumnDlu * dialogUnit / 4);
    ShowTable();

    setWindowTitle(FormatString(LoadResourceString(kCaptionText), platform::programName()));
}

QString CTermoraCodePageDialog::CodePageFolder() const
{
    QString folder = m_defaultFolder;
    if (platform::AppBase* app = platform::AppBase::instance())
        folder = app->GetProfileStringEx(kConfigurationSection, kCodePageFolderEntry, folder);
    return folder;
}

void CTermoraCodePageDialog::FillCodePageList()
{
    m_codePageList->clear();
    // This entry carries no item data, so OnSelChangeCodePage reads an empty path from it and
    // SelectCodePage installs the default.
    m_codePageList->addItem(LoadResourceString(CTermoraCodePage::kDefaultDescriptionText));

    // The user's folder first, then the code pages that come with the program.
    QStringList folders;
    if (const QString folder = CodePageFolder(); !folder.isEmpty())
        folders.append(folder);
    // The order matters when two files share a description: FindDescription returns the first
    // match, which is the one from the user's folder.
    folders += ShippedCodePages::Folders();
    for (const QString& folder : folders) {
        // Files copied from Windows may carry the extension in any case.
        const QStringList names = QDir(folder).entryList(
            {QStringLiteral("*.") + kExtension}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QString& name : names) {
            const QString path = PathInFolder(folder, name);
            // The description is stored inside the file, so each candidate is loaded in full. It
            // has the same DBCS capability as m_codePage, so files this dialog could not use fail
            // here and stay off the list.
            CTermoraCodePage candidate(m_dbcsCapable);
            if (candidate.LoadFile(path))
                m_codePageList->addItem(candidate.GetDescription(), path);
        }
    }
}

// An entry matches when it begins with the description, ignoring case. Returns the first match, or
// -1 when there is none.
int CTermoraCodePageDialog::FindDescription(const QString& description) const
{
    return m_codePageList->findText(description, Qt::MatchStartsWith);
}

bool CTermoraCodePageDialog::SelectCodePage(const QString& path)
{
    // File names are case-sensitive here, so only the same text is the same file.
    if (path == m_codePage->GetFilePath())
        return true;
    // Loading into a separate object keeps m_codePage, the table and the list selection as they
    // were when the file is bad. A new object already holds the built-in default, so an empty path
    // needs no load.
    CTermoraCodePage candidate(m_dbcsCapable);
    if (!path.isEmpty() && !candidate.LoadFile(path))
        return false;
    m_codePage->CopyFrom(candidate);
    m_fileName = m_codePage->GetFilePath();
    // A file from outside the listed folders may have no entry; m_selection then keeps its value.
    if (const int index = FindDescription(m_codePage->GetDescription()); index >= 0)
        m_selection = index;
    ShowTable();
    LoadControls();
    return true;
}

void CTermoraCodePageDialog::ShowTable()
{
    m_table->setUpdatesEnabled(false);
    m_table->clear();
    m_textLabel->setText(QStringLiteral("UNICODE"));

    QList<QTreeWidgetItem*> rows;
    const auto addRow = [&rows](const char* codeFormat, unsigned hostCode, char16_t character) {
        rows.append(new QTreeWidgetItem(
            QStringList{QString::asprintf(codeFormat, hostCode), cellCharacter(character),
                        QString::asprintf(codeFormat, unsigned(character))}));
    };
    if (m_codePage->IsDoubleByte()) {
        // The counter is wider than 16 bits, so it can pass 0xFFFF and end the loop. The first 256
        // codes are always listed; above them a '?' counts as unmapped and gets no row, which
        // keeps the table short. A row for 0xC1 mapped to A reads "00C1", "A", "0041".
        for (unsigned hostCode = 0; hostCode <= 0xFFFF; ++hostCode) {
            const char16_t character = m_codePage->FromHost(static_cast<std::uint16_t>(hostCode));
            if (hostCode < 256 || character != u'?')
                addRow("%.4X", hostCode, character);
        }
    } else {
        for (unsigned hostCode = 0; hostCode < 256; ++hostCode)
            addRow("%.2X", hostCode, m_codePage->FromHost(static_cast<std::uint16_t>(hostCode)));
    }
    // Adding the rows in one call avoids an insertion for each of up to 65536 items. The tree then
    // owns them, and the next clear() deletes them.
    m_table->addTopLevelItems(rows);
    m_table->setUpdatesEnabled(true);
}

// The list has already moved to the new entry when this runs, so a failed load has to put the old
// index back.
void CTermoraCodePageDialog::OnSelChangeCodePage(int index)
{
    // The default entry has no path.
    if (!SelectCodePage(m_codePageList->itemData(index).toString()))
        m_codePageList->setCurrentIndex(m_selection);
}

void CTermoraCodePageDialog::OnKillFocusFileName()
{
    SelectCodePage(m_fileNameEdit->text());
}

bool CTermoraCodePageDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_fileNameEdit && event->type() == QEvent::FocusOut) {
        // Leaving the edit for another control takes the typed file. Not when a message box or
        // another window takes the focus, and not on the way to OK (which takes the file itself)
        // or Cancel, so that one mistake shows one message.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Qt records the new focus widget before it sends FocusOut, so this is the control the
        // focus is going to.
        const QWidget* next = QApplication::focusWidget();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
            && next != m_okButton && next != m_cancelButton)
            OnKillFocusFileName();
    }
    return QDialog::eventFilter(watched, event);
}

void CTermoraCodePageDialog::OnBrowse()
{
    StoreControls();
    QString initialName = m_codePage->GetFilePath();
    if (initialName.isEmpty())
        initialName = m_defaultFolder;
    const QString filter = FormatString(LoadResourceString(kFilterText), kExtension, kExtension);
    const QString title =
        FormatString(LoadResourceString(kBrowseTitleText), platform::programName());
    const QString chosen = AskForCodePageFile(initialName, toDialogFilter(filter), title);
    // A cancelled file dialog returns an empty string, which must not reach SelectCodePage, where
    // it would install the built-in default.
    if (!chosen.isEmpty())
        SelectCodePage(chosen);
}

QString CTermoraCodePageDialog::AskForCodePageFile(const QString& initialName,
                                                   const QString& filter, const QString& title)
{
    return QFileDialog::getOpenFileName(this, title, initialName, filter);
}

// Takes the typed text, since eventFilter skips it on the way to OK and Enter may leave the focus
// in the edit. An unchanged path succeeds without a reload, a blank one selects the default, and a
// failed load keeps the dialog open.
void CTermoraCodePageDialog::accept()
{
    StoreControls();
    if (SelectCodePage(m_fileName))
        QDialog::accept();
}

void CTermoraCodePageDialog::LoadControls()
{
    m_codePageList->setCurrentIndex(m_selection);
    m_fileNameEdit->setText(m_fileName);
}

void CTermoraCodePageDialog::StoreControls()
{
    m_fileName = m_fileNameEdit->text();
    m_selection = m_codePageList->currentIndex();
}
