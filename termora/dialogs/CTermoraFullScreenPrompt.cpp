/*
 * Shows a read-only text with three check boxes, each tied to one bit of the stored preferences
 * word. The constructor ticks the boxes from that word, and a click goes through OnChoice, which
 * changes the bit and saves. The result of the modal run says whether to go on and has no effect
 * on the choices.
 */
#include "termora/dialogs/CTermoraFullScreenPrompt.h"

#include "common/DialogButtons.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/model/CTermoraPersistentData.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CTermoraFullScreenPrompt::CTermoraFullScreenPrompt(CTermoraPersistentData& store, QWidget* parent)
    : QDialog(parent), m_store(store)
{
    SetControlId(this, Control::Dialog);
    auto* text = new QPlainTextEdit(this);
    SetControlId(text, Control::Text);
    text->setReadOnly(true);
    text->setPlainText(LoadResourceString(dialogtext::FullScreenReminder)
                           .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    struct Choice
    {
        int id;
        const char* text;
        std::uint32_t bit;
    };
    const Choice choices[] = {
        {Control::KeepSessionBars, "Honor session settings for toolbar, status bar and OIA",
         ProgramConfiguration::kFullScreenKeepsSessionBars},
        {Control::KeepMenuBar, "Display main menu bar", ProgramConfiguration::kFullScreenMenuBar},
        {Control::ShowReminder, "Show this reminder next time",
         ProgramConfiguration::kShowFullScreenInstructions},
    };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    for (const Choice& choice : choices) {
        auto* box = new QCheckBox(QString::fromLatin1(choice.text), this);
        SetControlId(box, choice.id);
        box->setChecked((m_store.configuration.preferences & choice.bit) != 0);
        // Copied out of the row because the choices array ends with the constructor, while the
        // lambda runs on later clicks.
        const std::uint32_t bit = choice.bit;
        connect(box, &QCheckBox::clicked, this, [this, box, bit] { OnChoice(box, bit); });
        layout->addWidget(box);
    }
    layout->addWidget(DialogButtons::OkCancel(*this));
}

bool CTermoraFullScreenPrompt::DoModal()
{
    setWindowTitle(FormatString(LoadResourceString(dialogtext::FullScreenCaption), "Termora"));
    return platform::runModalDialog(*this) == QDialog::Accepted;
}

// Changes the one bit and leaves the rest of the word alone: with preferences at 0x60, unticking
// the reminder (0x20) leaves 0x40. The box has already switched when clicked arrives, so isChecked
// gives the new state.
void CTermoraFullScreenPrompt::OnChoice(QCheckBox* box, std::uint32_t bit)
{
    if (box->isChecked())
        m_store.configuration.preferences |= bit;
    else
        m_store.configuration.preferences &= ~bit;
    m_store.Save();
}
