/*
 * Keeps a script waiting until its session shows a wanted text, the host sends an update, or the
 * user cancels. The constructor copies the texts and registers as session observer; from then on
 * host updates, and one scan posted at opening, lead to ScanScreen. Each way out goes through
 * Finish before the script is called, so the script may open another dialog or end without meeting
 * this one. m_done and a null m_script both mean that the wait is over, and later events are
 * ignored.
 */
#include "termora/script/CTermoraScriptScanDlg.h"

#include "common/DialogButtons.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/MessageBox.h"
#include "termora/engine/ports/SessionAutomation.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptAutomationState.h"
#include "termora/script/ScriptFrame.h"
#include "termora/script/ScriptScreenCommands.h"
#include "termora/script/ScriptStringIds.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace scriptids;

CTermoraScriptScanDlg::CTermoraScriptScanDlg(QWidget* parent, CTermoraScript& script,
                                             bool singleText, int show, bool placed,
                                             const QPoint& at)
    : QDialog(parent),
      m_script(&script),
      m_session(script.Session()),
      m_texts(script.Automation().scanTexts),
      m_singleText(singleText)
{
    // A single wait with no text, or with an empty one, waits for any host update; the list then
    // shows a message in place of a text.
    if (m_singleText && (m_texts.isEmpty() || m_texts[0].isEmpty())) {
        m_anyUpdate = true;
        m_texts = QStringList {LoadResourceString(IDS_ANY_HOST_UPDATE)};
    }
    setModal(false);
    setWindowTitle(FormatString(LoadResourceString(IDS_SCRIPT_PROCESSING_SESSION),
                                m_session ? script.Frame().SessionNumber(*m_session) : 0));
    auto* group = new QGroupBox(QStringLiteral("Scanning for the following string(s):"), this);
    m_list = new QListWidget(group);
    SetControlId(m_list, Control::List);
    m_list->addItems(m_texts);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_list);
    // Made in the order they are drawn, which is the order Tab takes.
    auto* cancelScan = new QPushButton(QStringLiteral("Cancel Scan"), this);
    SetControlId(cancelScan, Control::CancelScan);
    auto* cancelScript = new QPushButton(QStringLiteral("Cancel Script"), this);
    DialogButtons::NameCancel(*cancelScript);
    // Enter cancels the script, whatever Tab reaches first.
    cancelScript->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelScan);
    buttons->addWidget(cancelScript);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    connect(cancelScript, &QPushButton::clicked, this, &CTermoraScriptScanDlg::OnCancelScript);
    connect(cancelScan, &QPushButton::clicked, this, &CTermoraScriptScanDlg::OnCancelScan);

    if (m_session)
        m_session->AddObserver(this);
    adjustSize();
    if (placed)
        move(at);
    else if (parent)
        move(parent->geometry().center() - rect().center());
    // With 0 the window stays hidden, but the observer and the posted scan work all the same.
    if (show == 7)
        showMinimized();
    else if (show != 0)
        this->show();
    // A text already on the screen is found without waiting for the host.
    if (!m_anyUpdate)
        QTimer::singleShot(0, this, &CTermoraScriptScanDlg::ScanScreen);
}

CTermoraScriptScanDlg::~CTermoraScriptScanDlg()
{
    // SessionClosing sets m_session to null, so a session that has gone is not touched here.
    if (m_session)
        m_session->RemoveObserver(this);
}

void CTermoraScriptScanDlg::Detach()
{
    // A scan already posted can still run after this; the null script and m_done make it return at
    // once.
    m_script = nullptr;
    m_done = true;
}

void CTermoraScriptScanDlg::ScreenUpdated(std::uint8_t /*bits*/, bool fromHost)
{
    // Changes made on this side, such as typing, must not end the wait.
    if (fromHost)
        ScanScreen();
}

void CTermoraScriptScanDlg::SessionClosing()
{
    // Inside the notice: no leaving; the script ends on its own notice.
    m_session = nullptr;
}

bool CTermoraScriptScanDlg::FindOnScreen(const QString& text) const
{
    // indexOf finds an empty string at position 0, so without this test an empty entry in the list
    // would match at once.
    if (!m_session || text.isEmpty())
        return false;
    return m_session->ScreenText(0).indexOf(text, 0, Qt::CaseSensitive) >= 0;
}

void CTermoraScriptScanDlg::ScanScreen()
{
    if (m_done || !m_script)
        return;
    // A missing session counts as Idle and so takes the same path as a lost connection.
    const ConnectionState state =
        m_session ? m_session->Connection() : ConnectionState::Idle;
    const bool connected = state != ConnectionState::Idle && state != ConnectionState::Closing
        && state != ConnectionState::ReconnectCountdown && state != ConnectionState::ReconnectDue;
    if (!connected) {
        // Shown once: the box's own loop must not scan again.
        m_done = true;
        platform::messageBox(LoadResourceString(IDS_SCAN_CONNECTION_FAILED), QString(),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
        // OnCancelScan returns at once while m_done is set, so the flag is taken back before the
        // call.
        m_done = false;
        OnCancelScan();
        return;
    }
    // The reference is taken first because Finish sets m_script to null.
    CTermoraScript& script = *m_script;
    // matchedText is left as it was here, since no text was looked for.
    if (m_anyUpdate) {
        Finish();
        script.Resume();
        return;
    }
    // The order of the list decides, not the place on the screen: with "B" listed before "A" and
    // the screen showing "A B", the match is "B".
    for (const QString& text : m_texts) {
        if (FindOnScreen(text)) {
            m_found = text;
            break;
        }
    }
    if (m_found.isEmpty())
        return;
    script.Automation().matchedText = m_found;
    Finish();
    if (m_singleText)
        script.Resume();
    else
        ScriptScreenCommands::GotoScanLabel(script);
}

void CTermoraScriptScanDlg::OnCancelScan()
{
    if (m_done || !m_script)
        return;
    CTermoraScript& script = *m_script;
    // An empty matchedText tells a cancelled scan from one that found its text.
    script.Automation().matchedText.clear();
    Finish();
    script.Resume();
}

void CTermoraScriptScanDlg::OnCancelScript()
{
    if (m_done || !m_script)
        return;
    CTermoraScript& script = *m_script;
    Finish();
    script.Cancel();
}

void CTermoraScriptScanDlg::reject()
{
    // Escape and the close box thus end the script, just as the default button does.
    OnCancelScript();
}

void CTermoraScriptScanDlg::Finish()
{
    m_done = true;
    if (m_script && m_script->Automation().scanDialog == this)
        m_script->Automation().scanDialog.clear();
    m_script = nullptr;
    hide();
    // Finish can run inside a session notice or a button's signal. Deferred deletion lets that
    // call return first, and the destructor then leaves the session's observers outside the
    // notice.
    deleteLater();
}
