/*
 * Edits one toolbar command, held as a single string that is a script, a macro or a plain command
 * line. StartDialog splits the string into a kind and a name, and GetCommandString puts it
 * together again. In between, members and controls are kept in step by PushControls and
 * ReadControls, and ShowKindControls displays only the inputs of the current kind. Whoever changes
 * a member while the dialog is open must read the controls first and push afterwards, or typed
 * text is lost.
 */
#include "termora/dialogs/CDialogCustomCommands.h"

#include "common/DialogButtons.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/KeptFile.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraPersistentData.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CDialogCustomCommands::CDialogCustomCommands(CTermoraPersistentData& store, QWidget* parent)
    : QDialog(parent), m_store(store)
{
    SetControlId(this, Control::Dialog);
    const char* kindTexts[3] = {"Script", "Macro", "Command"};
    auto* kinds = new QHBoxLayout;
    // The index serves as text position, as offset from Control::Script and as Kind value, so all
    // three must keep the same order.
    for (int i = 0; i < 3; ++i) {
        m_kindButtons[i] = new QRadioButton(QString::fromLatin1(kindTexts[i]), this);
        SetControlId(m_kindButtons[i], Control::Script + i);
        kinds->addWidget(m_kindButtons[i]);
        // Listens to clicked, which setChecked does not emit, so PushControls can set a button
        // without starting this handler.
        connect(m_kindButtons[i], &QRadioButton::clicked, this, [this, i] {
            ReadControls();
            m_kind = Kind(i);
            ShowKindControls();
        });
    }
    m_commandBox = new QLineEdit(this);
    SetControlId(m_commandBox, Control::CommandLine);
    m_scriptList = new QComboBox(this);
    SetControlId(m_scriptList, Control::ScriptList);
    m_macroList = new QComboBox(this);
    SetControlId(m_macroList, Control::MacroList);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    SetControlId(m_browse, Control::Browse);
    m_browse->setAutoDefault(false);
    connect(m_browse, &QPushButton::clicked, this, &CDialogCustomCommands::OnBrowse);
    m_labelBox = new QLineEdit(this);
    SetControlId(m_labelBox, Control::Label);

    auto* command = new QHBoxLayout;
    command->addWidget(m_commandBox, 1);
    command->addWidget(m_browse);
    auto* form = new QFormLayout;
    form->addRow(kinds);
    form->addRow(command);
    form->addRow(m_scriptList);
    form->addRow(m_macroList);
    form->addRow(QStringLiteral("Label (optional)"), m_labelBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(DialogButtons::OkCancel(*this));
}

// Recognises the prefix in either case and cuts it off by its length, 7 or 6 characters:
// "MACRO:Login" gives Macro and "Login". Text without a prefix is a plain command and is returned
// whole.
CDialogCustomCommands::Kind CDialogCustomCommands::ParseCommand(const QString& text, QString& rest)
{
    if (text.startsWith(QLatin1String("script:"), Qt::CaseInsensitive)) {
        rest = text.mid(7);
        return Script;
    }
    if (text.startsWith(QLatin1String("macro:"), Qt::CaseInsensitive)) {
        rest = text.mid(6);
        return Macro;
    }
    rest = text;
    return Command;
}

bool CDialogCustomCommands::DoModal()
{
    StartDialog();
    return platform::runModalDialog(*this) == QDialog::Accepted;
}

void CDialogCustomCommands::StartDialog()
{
    m_scriptList->clear();
    // The scripts of the data folder; none without one.
    if (m_store.HasDataFolder()) {
        const QDir folder(m_store.DataFolder());
        for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
            if (platform::KeptFile::Look(QFile::encodeName(folder.filePath(name)).constData()) == 0)
                m_scriptList->addItem(name);
    }
    // A custom bar of a terminal group offers that group's macros.
    std::uint32_t group = 0;
    switch (m_toolbarType) {
    case 2:
        group = 16;
        break;
    case 3:
        group = 32;
        break;
    case 4:
        group = 259;
        break;
    default:
        break;
    }
    m_macroList->clear();
    for (const auto& entry : m_store.Macros()) {
        if (group == 0 || entry.second->GetGroup() == group)
            m_macroList->addItem(entry.second->GetName());
    }

    if (m_commandLine.isEmpty()) {
        m_kind = Command;
    } else {
        QString rest;
        m_kind = ParseCommand(m_commandLine, rest);
        if (m_kind == Script)
            m_scriptName = rest;
        else if (m_kind == Macro)
            m_macroName = rest;
        // A script or macro string has been split into its name by now; left in place, it would
        // show up in the command box when the user switches to Command.
        if (m_kind != Command)
            m_commandLine.clear();
    }
    // Preselects the first entry, so that switching to a kind with no stored name still starts
    // with a usable one.
    if (m_scriptName.isEmpty() && m_scriptList->count() > 0)
        m_scriptName = m_scriptList->itemText(0);
    if (m_macroName.isEmpty() && m_macroList->count() > 0)
        m_macroName = m_macroList->itemText(0);
    PushControls();
    ShowKindControls();
    setWindowTitle(FormatString(LoadResourceString(dialogtext::CustomCommandCaption), "Termora"));
}

void CDialogCustomCommands::PushControls()
{
    m_commandBox->setText(m_commandLine);
    // findText gives -1 for a name that is not in the list, which leaves the box without a
    // selection.
    m_scriptList->setCurrentIndex(m_scriptList->findText(m_scriptName));
    m_macroList->setCurrentIndex(m_macroList->findText(m_macroName));
    m_labelBox->setText(m_label);
    m_kindButtons[m_kind]->setChecked(true);
}

// Takes over the inputs of all three kinds, hidden ones too, so switching back and forth loses
// nothing.
void CDialogCustomCommands::ReadControls()
{
    m_commandLine = m_commandBox->text();
    m_scriptName = m_scriptList->currentText();
    m_macroName = m_macroList->currentText();
    m_label = m_labelBox->text();
}

void CDialogCustomCommands::ShowKindControls()
{
    const bool script = m_kind == Script;
    const bool macro = m_kind == Macro;
    const bool command = m_kind == Command;
    m_scriptList->setVisible(script);
    m_scriptList->setEnabled(script);
    m_macroList->setVisible(macro);
    m_macroList->setEnabled(macro);
    m_commandBox->setVisible(command);
    m_commandBox->setEnabled(command);
    m_browse->setVisible(command);
    m_browse->setEnabled(command);
    // A kind with nothing to pick from cannot be chosen. Command has no such condition, so one
    // choice is left even when both lists are empty.
    m_kindButtons[Script]->setEnabled(m_scriptList->count() > 0);
    m_kindButtons[Macro]->setEnabled(m_macroList->count() > 0);
}

void CDialogCustomCommands::OnBrowse()
{
    // Saves what was typed, the label included, since PushControls below overwrites every control
    // from the members.
    ReadControls();
    const QString path = QFileDialog::getOpenFileName(
        this, FormatString(u"Select Command to Run - %s", "Termora"), QString(),
        QStringLiteral("All Files (*)"));
    // The path is empty when the file dialog is cancelled; the command line then stays as typed.
    if (!path.isEmpty())
        m_commandLine = path;
    PushControls();
}

// Writes the form that ParseCommand reads: the script "login.txt" becomes "SCRIPT:login.txt". The
// label is not part of it.
QString CDialogCustomCommands::GetCommandString() const
{
    switch (m_kind) {
    case Script:
        return FormatString(u"SCRIPT:%s", m_scriptName);
    case Macro:
        return FormatString(u"MACRO:%s", m_macroName);
    case Command:
        break;
    }
    return m_commandLine;
}

void CDialogCustomCommands::accept()
{
    // Last read before the caller asks for the result. Switching the kind and browsing also write
    // the members, so after a cancel they may differ from what was passed in; only a true DoModal
    // means they were confirmed.
    ReadControls();
    QDialog::accept();
}
