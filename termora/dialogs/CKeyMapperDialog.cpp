/*
 * Edits a keyboard map's key assignments and control sequences on a working copy, m_working, which
 * accept copies into the edited map. Choosing a group makes FillList build rows that carry a
 * function id and optional data in item roles; the editing commands read these back, change
 * m_working and bring the key column up to date. Each of these paths ends in UpdateSelection,
 * which fits the buttons and the sequence box to the selected row. Save As is the exception to the
 * working copy: it adds a new map to the store at once, and Cancel does not take that back.
 */
#include "termora/dialogs/CKeyMapperDialog.h"

#include "common/DialogButtons.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ui/CTermoraSaveAsDialog.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/Windows1252.h"
#include "termora/dialogs/CTypeKeyDialog.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/KEYFUNCTION.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A group's number is at once its index in the combo box, its offset from FirstKeyGroupName and
// the KeyGroup value that FillList switches on, so all three must keep the same order.
constexpr int kGroupCount = 5;
constexpr int kFirstCharacter = 32;
constexpr int kLastCharacter = 255;

// Each row's function id, and its macro name or script file. The data role stays unset on rows
// without data: an invalid QVariant is read back as nullopt, which is not the same as an empty
// string.
constexpr int kFunctionRole = Qt::UserRole;
constexpr int kDataRole = Qt::UserRole + 1;

} // namespace

// The map must not be null, as m_working is copied from it here. That initialiser reads m_edited,
// so m_edited has to be declared before m_working in the class.
CKeyMapperDialog::CKeyMapperDialog(std::shared_ptr<CTermoraKeyboardMap> map,
                                   CTermoraPersistentData& store, QWidget* parent)
    : QDialog(parent), m_edited(std::move(map)), m_working(*m_edited), m_store(store)
{
    SetControlId(this, Control::Dialog);
    setSizeGripEnabled(true);
    m_capture = CTypeKeyDialog::Capture(this);

    auto button = [this](int id, const char* text) {
        auto* made = new QPushButton(QString::fromUtf8(text), this);
        SetControlId(made, id);
        // Focus alone must not make a button the default: Enter belongs to OK, or to Change while
        // a sequence is being edited.
        made->setAutoDefault(false);
        return made;
    };
    // Made in the order they are drawn, which is the order Tab takes.
    m_groups = new QComboBox(this);
    SetControlId(m_groups, Control::Groups);
    for (int group = 0; group < kGroupCount; ++group)
        m_groups->addItem(LoadResourceString(std::uint16_t(dialogtext::FirstKeyGroupName + group)));
    QPushButton* listByKey = button(Control::ListByKey, "List by PC Key Assignment...");
    m_list = new QTreeWidget(this);
    SetControlId(m_list, Control::List);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({LoadResourceString(dialogtext::KeyMapFunctionHeading),
                             LoadResourceString(dialogtext::KeyMapKeysHeading)});
    m_list->setColumnWidth(0, 128);
    m_list->setColumnWidth(1, 128);
    m_saveAs = button(Control::SaveAs, "&Save As...");
    m_resetAll = button(Control::ResetAll, "Reset &All");
    m_resetGroup = button(Control::ResetGroup, "Reset &Group");
    m_resetEntry = button(Control::ResetEntry, "Reset &Entry");
    m_clearEntry = button(Control::ClearEntry, "&Clear Entry");
    m_addKey = button(Control::AddKey, "Add &Key...");
    m_sequenceLabel = new QLabel(QStringLiteral("Ctrl Seq:"), this);
    SetControlId(m_sequenceLabel, Control::SequenceLabel);
    m_sequence = new QLineEdit(this);
    SetControlId(m_sequence, Control::Sequence);
    m_change = button(Control::Change, "Change");
    m_ok = button(DialogButtons::kOkId, "OK");
    m_ok->setDefault(true);
    QPushButton* cancel = button(DialogButtons::kCancelId, "Cancel");
    QPushButton* help = button(Control::Help, "&Help");

    auto* groupLabel = new QLabel(QStringLiteral("Function Group"), this);
    groupLabel->setBuddy(m_groups);
    auto* top = new QHBoxLayout;
    top->addWidget(groupLabel);
    top->addWidget(m_groups, 1);
    top->addWidget(listByKey);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {m_saveAs, m_resetAll, m_resetGroup, m_resetEntry, m_clearEntry, m_addKey})
        side->addWidget(b);
    side->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_list, 1);
    middle->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_sequenceLabel);
    bottom->addWidget(m_change);
    bottom->addWidget(m_sequence, 1);
    bottom->addStretch(0);
    for (QPushButton* b : {m_ok, cancel, help})
        bottom->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    // activated reports only the user's choices, so the setCurrentIndex in SelectGroup does not
    // call SelectGroup again.
    connect(m_groups, qOverload<int>(&QComboBox::activated), this, &CKeyMapperDialog::SelectGroup);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CKeyMapperDialog::UpdateSelection);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CKeyMapperDialog::AddKey);
    connect(m_addKey, &QPushButton::clicked, this, &CKeyMapperDialog::AddKey);
    connect(m_clearEntry, &QPushButton::clicked, this, &CKeyMapperDialog::ClearEntry);
    connect(m_resetEntry, &QPushButton::clicked, this, &CKeyMapperDialog::ResetEntry);
    connect(m_resetGroup, &QPushButton::clicked, this, &CKeyMapperDialog::ResetGroup);
    connect(m_resetAll, &QPushButton::clicked, this, &CKeyMapperDialog::ResetAll);
    connect(m_change, &QPushButton::clicked, this, &CKeyMapperDialog::ChangeControlSequence);
    connect(m_saveAs, &QPushButton::clicked, this, &CKeyMapperDialog::SaveAs);
    connect(listByKey, &QPushButton::clicked, this, &CKeyMapperDialog::ListByPcKey);
    connect(m_ok, &QPushButton::clicked, this, &CKeyMapperDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CKeyMapperDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        if (m_help)
            m_help();
    });
    // textEdited reports typing but not setText, so showing another row's sequence does not enable
    // Change. While an edit waits, Enter presses Change instead of closing the dialog through OK.
    connect(m_sequence, &QLineEdit::textEdited, this, [this] {
        m_change->setEnabled(true);
        m_change->setDefault(true);
        m_ok->setDefault(false);
    });

    // Comes after all controls are made, since filling the list also sets the buttons and the
    // sequence box.
    SelectGroup(KeyGroupTerminal);
    UpdateCaption();
}

bool CKeyMapperDialog::DoModal()
{
    // The window cannot be made smaller than it opens.
    adjustSize();
    resize(qMax(width(), 560), qMax(height(), 420));
    setMinimumSize(size());
    return platform::runModalDialog(*this) == QDialog::Accepted;
}

void CKeyMapperDialog::UpdateCaption()
{
    setWindowTitle(FormatString(LoadResourceString(dialogtext::KeyboardSetupCaption),
                                m_working.GetName(), "Termora"));
}

// A number outside the groups leaves the current group and list as they are.
void CKeyMapperDialog::SelectGroup(int group)
{
    if (group < 0 || group >= kGroupCount)
        return;
    m_group = group;
    m_groups->setCurrentIndex(group);
    FillList();
}

// Builds the rows of the current group anew, which loses the selection. Where the set of rows
// cannot have changed, RefreshKeys is the gentler way.
void CKeyMapperDialog::FillList()
{
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    auto addRow = [this](const QString& text, std::uint32_t functionId,
                         const std::optional<QString>& data) {
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(0, text);
        row->setData(0, kFunctionRole, functionId);
        if (data)
            row->setData(0, kDataRole, *data);
        row->setText(1, KeysOf({functionId, data}));
    };
    switch (m_group) {
    case KeyGroupGeneral:
    case KeyGroupTerminal:
        // The general group takes the table of type 0, the terminal group the table of the map's
        // own type; functions flagged hidden get no row.
        for (const KEYFUNCTION& function : CTermoraStatic::GetKeyFunctionTable(
                 m_group == KeyGroupGeneral ? 0 : m_working.GetType())) {
            if (!(function.flags & kKeyFunctionHidden))
                addRow(QString::fromLatin1(function.name), function.id, std::nullopt);
        }
        break;
    case KeyGroupCharacter:
        for (int code = kFirstCharacter; code <= kLastCharacter; ++code) {
            // In this group the character code itself is the function id. Code 65 makes the row "A
            // (65, 0x41)".
            const QString character = platform::decodeWindows1252(QByteArray(1, char(code)));
            addRow(FormatString(u"%s     (%d, 0x%0.2X)", character, code, code),
                   std::uint32_t(code), std::nullopt);
        }
        break;
    case KeyGroupMacro:
        for (const auto& entry : m_store.Macros()) {
            // Only macros of the map's own type are offered. The name is both the text shown and
            // the data that identifies the macro.
            if (entry.second->GetGroup() == m_working.GetType())
                addRow(entry.second->GetName(), kPlayMacroFunction, entry.second->GetName());
        }
        break;
    case KeyGroupScript: {
        // AddKey and RefreshKeys know this row by its index 0, so it must be added first. addRow
        // looks up keys for it as for the others, and the next statement blanks them.
        addRow(LoadResourceString(dialogtext::KeyMapSelectScript), kRunScriptFunction,
               std::nullopt);
        m_list->topLevelItem(0)->setText(1, QString());
        QStringList files;
        // Script rows come from the assignments themselves: a script with two keys has two entries
        // but gets one row, and a script whose last key is gone gets none at the next rebuild.
        for (const KEYMAPENTRY& entry : m_working.GetEntries()) {
            if (entry.functionId == kRunScriptFunction && !entry.data.isEmpty()
                && !files.contains(entry.data)) {
                files.append(entry.data);
                addRow(entry.data, kRunScriptFunction, entry.data);
            }
        }
        break;
    }
    default:
        break;
    }
    // The function column fits its widest text, leaving the key column room.
    m_list->resizeColumnToContents(0);
    // The constructor fills the list before the dialog is laid out, so the size hint counts as
    // well as the viewport's width. With a width of 400 and a key heading of 100 the room is 400 -
    // 100 - 32 = 268: a text column of 300 is cut to 268, one of 150 becomes 166. Room below 128
    // counts as 128.
    const int room = qMax(m_list->viewport()->width(), m_list->sizeHint().width())
                     - m_list->header()->sectionSizeHint(1) - 32;
    m_list->setColumnWidth(0, qMin(m_list->columnWidth(0) + 16, qMax(room, 128)));
    m_list->setUpdatesEnabled(true);
    UpdateSelection();
}

// position starts at -1 and carries the search from one match to the next until a null entry ends
// it. A function without keys gives an empty string, which UpdateSelection takes to mean there is
// nothing to clear.
QString CKeyMapperDialog::KeysOf(const RowFunction& function) const
{
    QStringList keys;
    int position = -1;
    while (const KEYMAPENTRY* entry =
               m_working.FindNextByFunction(function.functionId, function.data, position))
        keys.append(CTermoraStatic::FormatKeySpec(entry->virtualKey, entry->modifiers, false));
    return keys.join(QStringLiteral(", "));
}

// Rewrites the key column of the existing rows, so the selection survives. It goes through every
// row and not just the selected one, so that a change reaching other functions shows too.
void CKeyMapperDialog::RefreshKeys()
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        // The script group's first row chooses a file and has no keys.
        if (m_group == KeyGroupScript && i == 0)
            continue;
        const QVariant data = row->data(0, kDataRole);
        row->setText(1, KeysOf({row->data(0, kFunctionRole).toUInt(),
                                data.isValid() ? std::optional<QString>(data.toString())
                                               : std::nullopt}));
    }
    UpdateSelection();
}

std::optional<CKeyMapperDialog::RowFunction> CKeyMapperDialog::SelectedFunction() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    const QVariant data = selected.first()->data(0, kDataRole);
    return RowFunction{selected.first()->data(0, kFunctionRole).toUInt(),
                       data.isValid() ? std::optional<QString>(data.toString()) : std::nullopt};
}

void CKeyMapperDialog::UpdateSelection()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    const bool any = !selected.isEmpty();
    m_resetEntry->setEnabled(any);
    m_addKey->setEnabled(any);
    // Judges by the text in the key column, so that text must be up to date before this method
    // runs.
    m_clearEntry->setEnabled(any && !selected.first()->text(1).isEmpty());

    // Stays empty outside the terminal group and for a function that has no sequence; the label,
    // the box and Change are then hidden.
    std::optional<QByteArray> sequence;
    if (any && m_group == KeyGroupTerminal)
        sequence = m_working.GetControlSequence(selected.first()->data(0, kFunctionRole).toUInt(),
                                                false);
    m_sequenceLabel->setVisible(sequence.has_value());
    m_sequence->setVisible(sequence.has_value());
    m_change->setVisible(sequence.has_value());
    m_change->setEnabled(false);
    m_change->setDefault(false);
    m_ok->setDefault(true);
    // Replaces whatever was typed: a sequence not confirmed with Change is lost when the selection
    // moves.
    m_sequence->setText(sequence ? CTermoraStatic::FormatControlSequence(*sequence) : QString());
}

void CKeyMapperDialog::AddKey()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = m_list->indexOfTopLevelItem(selected.first());
    KEYMAPENTRY entry;
    entry.group = std::uint8_t(m_group);
    entry.functionId = selected.first()->data(0, kFunctionRole).toUInt();
    bool newScript = false;
    // Only macro and script assignments carry data; in the other groups the id alone names the
    // function.
    if (m_group == KeyGroupMacro || m_group == KeyGroupScript) {
        entry.data = selected.first()->data(0, kDataRole).toString();
        if (m_group == KeyGroupScript && row == 0) {
            // With no browse callback, or when it returns an empty name, nothing is assigned.
            entry.data = m_browseScript ? m_browseScript() : QString();
            if (entry.data.isEmpty())
                return;
            newScript = true;
        }
    }
    // On false the map is taken as unchanged and the list is left alone.
    if (!m_working.AssignKey(std::move(entry), m_capture, true))
        return;
    // A newly chosen script may not have a row yet, so the list is rebuilt; otherwise refreshing
    // keeps the selection.
    if (newScript)
        FillList();
    else
        RefreshKeys();
}

void CKeyMapperDialog::ClearEntry()
{
    const std::optional<RowFunction> function = SelectedFunction();
    if (!function)
        return;
    m_working.RemoveFunctionKeys(function->functionId, function->data);
    // Only this cell is blanked, with no rebuild, so a script's row stays and can be given a key
    // again although its entries are gone.
    m_list->selectedItems().first()->setText(1, QString());
    UpdateSelection();
    // UpdateSelection has just disabled the Clear button, which may have held the focus.
    m_list->setFocus();
}

void CKeyMapperDialog::ResetEntry()
{
    const std::optional<RowFunction> function = SelectedFunction();
    if (!function)
        return;
    m_working.ResetFunction(std::uint8_t(m_group), function->functionId, function->data);
    RefreshKeys();
}

void CKeyMapperDialog::ResetGroup()
{
    // Rebuilt rather than refreshed, because in the script group the rows themselves depend on the
    // map's entries.
    m_working.ResetGroup(std::uint8_t(m_group));
    FillList();
}

void CKeyMapperDialog::ResetAll()
{
    // Reaches the whole working copy, not just the group shown; the edited map keeps its keys
    // until OK.
    m_working.LoadDefaults();
    FillList();
}

void CKeyMapperDialog::ChangeControlSequence()
{
    const std::optional<RowFunction> function = SelectedFunction();
    if (!function) {
        QApplication::beep();
        return;
    }
    const QString text = m_sequence->text();
    if (text.isEmpty()) {
        // An empty box passes nullopt, not a sequence of no bytes; the box is then filled with
        // whatever the map reports for the function.
        m_working.SetControlSequence(int(function->functionId), std::nullopt);
    } else {
        const std::optional<QByteArray> bytes = CTermoraStatic::ParseControlSequence(QStringView(text));
        if (!bytes) {
            platform::messageBox(LoadResourceString(dialogtext::InvalidKeySequence), QString(),
                                 platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
            // The map is untouched, and the box keeps its text with Change still enabled, so the
            // user can correct it.
            m_sequence->setFocus();
            return;
        }
        m_working.SetControlSequence(int(function->functionId), *bytes);
    }
    // Read back from the map, so the box shows the sequence in the program's own notation and not
    // as it was typed.
    const std::optional<QByteArray> now = m_working.GetControlSequence(function->functionId, false);
    m_sequence->setText(now ? CTermoraStatic::FormatControlSequence(*now) : QString());
    m_change->setEnabled(false);
    m_change->setDefault(false);
    m_ok->setDefault(true);
}

// Asks until the name is free or the user cancels, using the same dialog object each time round.
void CKeyMapperDialog::SaveAs()
{
    CTermoraSaveAsDialog ask(QStringLiteral("Termora"), this);
    for (;;) {
        if (platform::runModalDialog(ask) != QDialog::Accepted)
            return;
        const QString name = ask.Name();
        bool taken = false;
        // Names are compared without regard to case: "Work" is taken when "work" exists.
        for (const auto& entry : m_store.KeyboardMaps())
            taken = taken || entry.second->GetName().compare(name, Qt::CaseInsensitive) == 0;
        if (taken) {
            platform::messageBox(LoadResourceString(dialogtext::NameExists), QString(),
                                 platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
            continue;
        }
        // The copy is made and renamed apart from m_working, so a file clash below leaves the
        // working copy and its name alone.
        auto made = std::make_shared<CTermoraKeyboardMap>(m_working);
        made->Rename(name);
        const QString fileName = made->GetFileName();
        // A file may exist though no map in the store has the name, so this is tested separately.
        if (QFileInfo::exists(m_store.DataFolder() + fileName)) {
            platform::messageBox(FormatString(LoadResourceString(dialogtext::FileExists), fileName),
                                 QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
            continue;
        }
        // From here on OK writes to the new map, and the one first opened keeps its state without
        // these edits. The working copy is refilled before UpdateCaption reads its name, and made
        // is given away last because the move empties it.
        m_edited = made;
        m_working.CopyFrom(*made);
        m_store.AddKeyboardMap(std::move(made), true);
        UpdateCaption();
        return;
    }
}

void CKeyMapperDialog::ListByPcKey()
{
    // Lists the working copy, so edits not yet confirmed with OK are included.
    CKeyListDialog list(m_working, this);
    list.SetPrinter(m_printer);
    list.DoModal();
}

// Hands the edits to the shared map. Text left in the sequence box without pressing Change is not
// read. The store is saved and the menus callback run only when the map reports itself modified
// after the copy.
void CKeyMapperDialog::accept()
{
    m_edited->CopyFrom(m_working);
    if (m_edited->IsModified()) {
        m_store.Save();
        if (m_menusChanged)
            m_menusChanged();
    }
    QDialog::accept();
}
