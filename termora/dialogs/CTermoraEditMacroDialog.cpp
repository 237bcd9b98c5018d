/*
 * Edits a macro's text in a box with one key token to a line, and writes pressed keys as tokens.
 * InitDialog fills the box from the macro; AcceptText takes the line breaks out again, validates
 * the text and keeps it in m_macroText. A key handed to TypedKey is looked up in the keyboard map
 * by InsertKey first and falls back to InsertChar. The dialog object does not change the macro:
 * the static Edit does that once the dialog has closed, in the macro or in a new one, depending on
 * m_saveAs.
 */
#include "termora/dialogs/CTermoraEditMacroDialog.h"

#include "common/DialogButtons.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/KeyIdentity.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/CMacroEdit.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/dialogs/MacroSaveAs.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraStatic.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr std::uint16_t kVkShift = 16;
constexpr std::uint16_t kVkEscape = 27;

// A character in macro form: "<<" for "<", a control character as "<^X>" and a line break.
QString CharacterText(char16_t character)
{
    // Adding 64 gives the letter of the control character: 13 becomes M and so "<^M>", 27 becomes
    // "[". The line break ends the token's line, as ToLineForm does.
    if (character < 32)
        return QStringLiteral("<^%1>\r\n").arg(QChar(char16_t(character + 64)));
    if (character == u'<')
        return QStringLiteral("<<");
    return QString(QChar(character));
}

QPushButton* MakeButton(QWidget* parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    SetControlId(button, id);
    button->setAutoDefault(false);
    return button;
}

} // namespace

CTermoraEditMacroDialog::CTermoraEditMacroDialog(QWidget* parent) : QDialog(parent)
{
    SetControlId(this, Control::Dialog);
    auto* label = new QLabel(QStringLiteral("Macro definition:"), this);
    m_edit = new CMacroEdit(*this, this);
    SetControlId(m_edit, Control::Text);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setTabChangesFocus(true);
    label->setBuddy(m_edit);
    m_emulation = new QCheckBox(QStringLiteral("Use terminal emulation keys"), this);
    SetControlId(m_emulation, Control::Emulation);
    // The buttons in the order they are drawn, which is the order Tab takes.
    m_ok = MakeButton(this, DialogButtons::kOkId, QStringLiteral("OK"));
    m_ok->setDefault(true);
    QPushButton* cancel = MakeButton(this, DialogButtons::kCancelId, QStringLiteral("Cancel"));
    QPushButton* saveAs = MakeButton(this, Control::SaveAs, QStringLiteral("Save As..."));
    QPushButton* pause = MakeButton(this, Control::InsertPause, QStringLiteral("Insert Pause"));
    QPushButton* help = MakeButton(this, Control::Help, QStringLiteral("Help"));

    connect(m_edit, &QPlainTextEdit::textChanged, this, &CTermoraEditMacroDialog::UpdateOk);
    // Tab has to reach the box as a key while emulation keys are on, so it stops moving the focus
    // then.
    connect(m_emulation, &QCheckBox::clicked, this, [this] {
        m_edit->setTabChangesFocus(!m_emulation->isChecked());
        m_edit->setFocus();
    });
    connect(pause, &QPushButton::clicked, this, [this] {
        InsertText(QStringLiteral("<,>"));
        m_edit->setFocus();
    });
    connect(saveAs, &QPushButton::clicked, this, [this] {
        if (!AcceptText())
            return;
        // QDialog::accept is called directly, since this class's accept() would set m_saveAs back
        // to false.
        m_saveAs = true;
        QDialog::accept();
    });
    connect(m_ok, &QPushButton::clicked, this, &CTermoraEditMacroDialog::accept);
    // Cancel goes past this class's reject(), which takes the call for a typed Escape while
    // emulation keys are on and the box has the focus.
    connect(cancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    connect(help, &QPushButton::clicked, this, [this] {
        if (m_help)
            m_help();
    });

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_ok, cancel, saveAs, pause, help})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(m_edit);
    left->addWidget(m_emulation);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    resize(520, 320);
}

QString CTermoraEditMacroDialog::ToLineForm(const QString& macroText)
{
    QString lines = macroText;
    lines.replace(QLatin1Char('>'), QStringLiteral(">\r\n"));
    return lines;
}

// Takes out line breaks the user typed as well, so a Return has to be written as a token:
// "<Enter>\r\nls\r\n" becomes "<Enter>ls". A lone "\n" would stay, which is why AcceptText
// converts the box's text first.
QString CTermoraEditMacroDialog::FromLineForm(const QString& lineForm)
{
    QString text = lineForm;
    text.remove(QStringLiteral("\r\n"));
    return text;
}

void CTermoraEditMacroDialog::InitDialog()
{
    m_saveAs = false;
    m_macroText = m_macro ? m_macro->GetText() : QString();
    // The box keeps its lines with "\n" alone; the line form's "\r\n" comes back on reading.
    QString shown = ToLineForm(m_macroText);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_edit->setPlainText(shown);
    // setChecked does not emit clicked, so the Tab behaviour that goes with the box is set here by
    // hand.
    m_emulation->setChecked(false);
    m_edit->setTabChangesFocus(true);
    UpdateOk();
    setWindowTitle(FormatString(LoadResourceString(dialogtext::MacroEditorCaption),
                                m_macro ? m_macro->GetName() : QString(), "Termora"));
    QTextCursor cursor = m_edit->textCursor();
    cursor.clearSelection();
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
    m_edit->setFocus();
}

bool CTermoraEditMacroDialog::DoModal()
{
    InitDialog();
    return platform::runModalDialog(*this) == QDialog::Accepted;
}

bool CTermoraEditMacroDialog::EmulationKeys() const
{
    return m_emulation->isChecked();
}

// Only OK follows the text. Save As stays enabled, so AcceptText still has to test for an empty
// box.
void CTermoraEditMacroDialog::UpdateOk()
{
    m_ok->setEnabled(!m_edit->toPlainText().isEmpty());
}

void CTermoraEditMacroDialog::InsertText(const QString& text)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_edit->insertPlainText(plain);
    m_edit->ensureCursorVisible();
}

void CTermoraEditMacroDialog::TypedKey(const QKeyEvent& event)
{
    const platform::KeyStroke stroke = platform::KeyIdentity::fromKeyEvent(event);
    std::uint16_t virtualKey = stroke.virtualKey;
    // The scan code's low byte, with bit 8 for an extended key: 0x1C becomes 0x11C. The lookup by
    // scan code and ComposeModifierState both get this form.
    const unsigned flags = (stroke.scanCode & 0xFFu) | (stroke.extended ? 0x100u : 0u);
    if (virtualKey == 255)
        virtualKey = CTermoraStatic::GetVirtualKeyFromScanCode(std::uint16_t(flags));
    // Shift alone writes nothing; it counts as a modifier of the key that follows.
    if (virtualKey == kVkShift)
        return;
    const std::uint8_t held = stroke.modifiers
        & (platform::KeyModAlt | platform::KeyModCtrl | platform::KeyModShift
           | platform::KeyModAppl);
    const std::uint8_t modifiers = CTermoraStatic::ComposeModifierState(
        virtualKey, std::uint16_t(flags), held, platform::KeyIdentity::numLockOn());
    // The map goes first, so an assigned key gives its token and not its character as well.
    if (InsertKey(virtualKey, modifiers))
        return;
    // Escape is the dialog's key: unassigned, it writes nothing (no "<^[>").
    if (virtualKey == kVkEscape)
        return;
    const QString text = platform::KeyIdentity::characterOf(event);
    for (const QChar character : text)
        InsertChar(character.unicode(), modifiers);
}

bool CTermoraEditMacroDialog::InsertKey(std::uint16_t virtualKey, std::uint8_t modifiers)
{
    if (!m_map)
        return false;
    const KEYMAPENTRY* entry = m_map->FindEntry(virtualKey, modifiers);
    // Keys that play a macro or run a script count as unassigned here, so TypedKey goes on to the
    // character they type.
    if (!entry || entry->functionId == kPlayMacroFunction
        || entry->functionId == kRunScriptFunction)
        return false;
    // Function ids below 256 are character codes: 65 writes "A", 13 writes "<^M>".
    if (entry->functionId < 256) {
        // A key assigned to a character stands for that character, written as it is typed.
        InsertText(CharacterText(char16_t(entry->functionId)));
        return true;
    }
    // Names of terminal functions depend on the map's type; the other groups are looked up in
    // table 0.
    const std::uint32_t table = entry->group == KeyGroupTerminal ? m_map->GetType() : 0;
    InsertText(QStringLiteral("<%1>\r\n")
                   .arg(CTermoraStatic::GetFunctionName(table, entry->functionId)));
    return true;
}

void CTermoraEditMacroDialog::InsertChar(char16_t character, std::uint8_t modifiers)
{
    // The bits must equal one of these values, so Ctrl and Shift held together, or Alt with
    // either, write nothing.
    const std::uint8_t bits = modifiers & 0xFF;
    if (bits != 0 && bits != platform::KeyModCtrl && bits != platform::KeyModShift)
        return;
    InsertText(CharacterText(character));
}

// m_macroText changes only when the text passes; on false the dialog stays open with the box as it
// was. Without a macro there is nothing to validate against, and a text that is not empty passes.
bool CTermoraEditMacroDialog::AcceptText()
{
    const QString definition = m_edit->toPlainText();
    if (definition.isEmpty()) {
        platform::messageBox(LoadResourceString(dialogtext::MacroDefinitionMissing), QString(),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        m_edit->setFocus();
        return false;
    }
    // The box's lines end in "\n"; in the line form they end in "\r\n", which goes again.
    QString lines = definition;
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QString text = FromLineForm(lines);
    if (m_macro && !m_macro->Validate(text))
        return false;
    m_macroText = text;
    return true;
}

void CTermoraEditMacroDialog::accept()
{
    if (!AcceptText())
        return;
    m_saveAs = false;
    QDialog::accept();
}

void CTermoraEditMacroDialog::reject()
{
    // Escape typed into the box while emulation keys are on is a key like any other.
    if (EmulationKeys() && m_edit->hasFocus()) {
        // The result is ignored: an Escape the map does not assign writes nothing, yet still does
        // not close the dialog.
        InsertKey(kVkEscape, 0);
        return;
    }
    QDialog::reject();
}

bool CTermoraEditMacroDialog::Edit(CTermoraMacro& macro, const CTermoraKeyboardMap* map,
                                   CTermoraPersistentData& store, QWidget* parent,
                                   const std::function<void()>& menusChanged,
                                   const std::function<void()>& help)
{
    CTermoraEditMacroDialog dialog(parent);
    dialog.SetMacro(&macro);
    dialog.SetKeyboardMap(map);
    dialog.SetHelp(help ? help : std::function<void()>());
    if (!dialog.DoModal())
        return false;
    if (!dialog.SaveAs()) {
        macro.SetText(dialog.MacroText());
        macro.SetModified(true);
        return true;
    }
    // The copy starts without a name and outside the store, so it just vanishes if
    // MacroSaveAs::Run answers false.
    auto copy = std::make_shared<CTermoraMacro>(QString(), macro.GetGroup());
    copy->SetText(dialog.MacroText());
    copy->SetModified(true);
    // The store is reached directly: a replaced name may have deleted the edited macro.
    if (!MacroSaveAs::Run(*copy, store, parent))
        return false;
    // From here on `macro` may no longer exist, so nothing below reads it.
    store.AddMacro(std::move(copy), true);
    if (menusChanged)
        menusChanged();
    return true;
}
