/*
 * Builds the prompt window, shows it from its own constructor and turns the user's choice into one
 * call on the waiting script. OK, Cancel and Back all go through Take, which empties m_script, so
 * the first of them gets the script and a later one gets null and does nothing. The typed text
 * travels through the script's automation state, written before the script is called. Pasting and
 * Help leave the link in place and the prompt open.
 */
#include "termora/script/CTermoraScriptPromptDialog.h"

#include "common/DialogButtons.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptAutomationState.h"
#include "termora/script/ScriptFrame.h"
#include "termora/script/ScriptPromptCommands.h"
#include "termora/script/ScriptStringIds.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace scriptids;

CTermoraScriptPromptDialog::CTermoraScriptPromptDialog(QWidget* parent, CTermoraScript& script,
                                                       const QString& prompt, bool password,
                                                       const QString& initialText, bool placed,
                                                       const QPoint& at, bool back)
    : QDialog(parent), m_script(&script), m_back(back)
{
    setModal(false);
    setWindowTitle(script.Session()
                       ? FormatString(LoadResourceString(IDS_SCRIPT_PROCESSING_SESSION),
                                      script.Frame().SessionNumber(*script.Session()))
                       : LoadResourceString(IDS_SCRIPT_PROCESSING));
    auto* group = new QGroupBox(LoadResourceString(IDS_ASKFOR_TITLE), this);
    SetControlId(group, Control::Group);
    auto* label = new QLabel(prompt, group);
    SetControlId(label, Control::Prompt);
    // Without this QLabel guesses the format, and a prompt holding something like "<b>" would be
    // drawn as markup instead of as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    m_edit = new QLineEdit(initialText, group);
    SetControlId(m_edit, Control::Line);
    if (password)
        m_edit->setEchoMode(QLineEdit::Password);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(label);
    groupLayout->addWidget(m_edit);

    auto* third = new QPushButton(back ? QStringLiteral("Back") : QStringLiteral("Clipboard Paste"),
                                  this);
    SetControlId(third, Control::PasteOrBack);
    // Buttons in a QDialog are auto-default, so this one could become the button Enter presses;
    // turning that off here and on Help keeps Enter away from them.
    third->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    DialogButtons::NameOk(*ok);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    DialogButtons::NameCancel(*cancel);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    SetControlId(help, Control::Help);
    help->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(third);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CTermoraScriptPromptDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CTermoraScriptPromptDialog::reject);
    connect(third, &QPushButton::clicked, this, &CTermoraScriptPromptDialog::OnPasteOrBack);
    connect(help, &QPushButton::clicked, this, &CTermoraScriptPromptDialog::ShowHelp);

    // The size must be settled before the move below, because centring uses rect().
    adjustSize();
    if (placed)
        move(at);
    else if (parent)
        move(parent->geometry().center() - rect().center());
    show();
    m_edit->setFocus();
}

CTermoraScript* CTermoraScriptPromptDialog::Take()
{
    CTermoraScript* script = m_script;
    m_script = nullptr;
    // The slot is cleared only while it still names this dialog, so a prompt stored there since
    // then is kept.
    if (script && script->Automation().promptDialog == this)
        script->Automation().promptDialog.clear();
    hide();
    // Take runs inside a button's clicked signal, so deleting at once would destroy the sender
    // while it is still in use.
    deleteLater();
    return script;
}

void CTermoraScriptPromptDialog::accept()
{
    const QString text = m_edit->text();
    if (CTermoraScript* script = Take()) {
        // Stored before OnPromptOk, so the answer is in place when the script goes on.
        script->Automation().answer = text;
        ScriptPromptCommands::OnPromptOk(*script);
    }
}

void CTermoraScriptPromptDialog::reject()
{
    // Escape and the window's close box also arrive here through QDialog. The base reject is not
    // called, so no finished or rejected signal is sent.
    if (CTermoraScript* script = Take())
        script->End(ScriptCancelled);
}

void CTermoraScriptPromptDialog::OnPasteOrBack()
{
    // In paste mode the script keeps waiting: Take is not called, and the line gets the focus back
    // for further editing.
    if (!m_back) {
        m_edit->paste();
        m_edit->setFocus();
        return;
    }
    if (CTermoraScript* script = Take())
        ScriptPromptCommands::OnBack(*script);
}

void CTermoraScriptPromptDialog::ShowHelp()
{
    // The program's help as a whole: the prompt has no topic of its own.
    if (m_script)
        m_script->Frame().ShowHelp(0);
}
