// CMainFrame: the status bar's panes and indicators, the bar commands and full screen.
#include "termora/shell/CMainFrame.h"

#include "platform/KeyIdentity.h"
#include "termora/dialogs/CDialogCustomCommands.h"
#include "termora/dialogs/CTermoraFullScreenPrompt.h"
#include "termora/dialogs/CTermoraResponseTimeDialog.h"
#include "termora/dialogs/ResponseTimeSource.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/trace/ResponseTimeStats.h"
#include "termora/engine/keys/MacroPlayer.h"
#include "termora/engine/keys/MacroRecorder.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "termora/shell/FrameToolbars.h"
#include "termora/shell/MainMenuResource.h"
#include "termora/shell/SessionTabs.h"
#include "termora/shell/SessionWindowList.h"
#include "termora/shell/ShellMessages.h"

#include <QHelpEvent>
#include <QProcess>
#include <QKeyEvent>
#include <QTabBar>
#include <QToolTip>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>

namespace {

// Panes 1 to 7 with their width templates (pane 1 holds an icon of 16 pixels, pane 2 is 20
// pixels wide), then the three indicators.
struct PaneWidth
{
    int pane;
    const char* widthTemplate;
    int pixels;
};
constexpr PaneWidth kPaneWidths[] = {
    {1, nullptr, 16},
    {2, nullptr, 20},
    {3, "000.000.000.000", 0},
    {4, "SCROLLBACK", 0},
    {5, "00:00.000", 0},
    {6, "000,00", 0},
    {7, "IBM-3278-2-E", 0},
};
constexpr std::uint16_t IDS_SESSION_INACTIVE = 20537; // "Session %d (inactive)"
constexpr int kCapsPane = 8;
constexpr int kNumPane = 9;
constexpr int kRecPane = 10;

// The response times of the frame's open sessions, for the dialog.
class FrameResponseTimes : public ResponseTimeSource
{
public:
    explicit FrameResponseTimes(const SessionSlotTable& table) : m_slots(table) {}

    std::vector<int> OpenSessionNumbers() const override
    {
        std::vector<int> numbers;
        for (CTermoraSession* session : m_slots.OpenSessions())
            numbers.push_back(session->GetSessionNumber());
        return numbers;
    }
    QString SessionName(int number) const override
    {
        CTermoraSession* session = m_slots.At(number);
        return session ? session->GetName() : QString();
    }
    std::uint32_t Count(int number, int first, int end) const override
    {
        CTermoraSession* session = m_slots.At(number);
        return session ? session->ResponseTimes().Count(first, end) : 0;
    }
    QString Formatted(int number, int which) const override
    {
        CTermoraSession* session = m_slots.At(number);
        return session ? session->ResponseTimes().Format(which) : QString();
    }
    void Reset(int number) override
    {
        if (CTermoraSession* session = m_slots.At(number))
            session->ResponseTimes().Reset();
    }

private:
    const SessionSlotTable& m_slots;
};

} // namespace

void CMainFrame::CreateStatusPanes()
{
    for (const PaneWidth& width : kPaneWidths) {
        QLabel* label = StatusPane(width.pane);
        label->setAlignment(Qt::AlignCenter);
        if (width.widthTemplate)
            SizeStatusPane(width.pane, QString::fromLatin1(width.widthTemplate));
        else
            label->setMinimumWidth(width.pixels);
    }
    const char* indicators[] = {"CAP", "NUM", "REC"};
    for (int pane = kCapsPane; pane <= kRecPane; ++pane) {
        QLabel* label = StatusPane(pane);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("CAPS")) + 6);
        label->setText(QString::fromLatin1(indicators[pane - kCapsPane]));
        label->setEnabled(false);
    }
    UpdateIndicators();
}

void CMainFrame::UpdateIndicators()
{
    StatusPane(kCapsPane)->setEnabled(m_capsLock);
    StatusPane(kNumPane)->setEnabled(platform::KeyIdentity::numLockOn());
    CTermoraSession* session = GetActiveSession();
    const bool recording = session && session->Recorder().Macro()
                           && session->Recorder().Macro()->IsRecording();
    StatusPane(kRecPane)->setEnabled(recording);
}

QString CMainFrame::ToolTipText(std::uint32_t id)
{
    QString text;
    if (id > SessionWindowList::kEntryBase && id < SessionWindowList::kEntryBase + 100) {
        const int number = int(id - SessionWindowList::kEntryBase);
        if (CTermoraSession* session = m_slots.At(number)) {
            text = session->GetName();
            const QString inhibit = session->GetInhibitText();
            if (!inhibit.isEmpty())
                text += QStringLiteral(" (") + inhibit + u')';
        } else {
            text = FormatString(LoadResourceString(IDS_SESSION_INACTIVE), number);
        }
    }
    return text.left(79);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_tabs && watched == m_tabs->Bar()) {
        const auto* help = static_cast<const QHelpEvent*>(event);
        const int index = m_tabs->Bar()->tabAt(help->pos());
        if (CTermoraSession* session = m_slots.AtTabIndex(index)) {
            QToolTip::showText(help->globalPos(),
                               ToolTipText(SessionWindowList::kEntryBase
                                           + std::uint32_t(session->GetSessionNumber())),
                               m_tabs->Bar());
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // The lock key flips the state; a letter tells it for sure: its case against Shift.
        if (key->key() == Qt::Key_CapsLock && !key->isAutoRepeat()) {
            m_capsLock = !m_capsLock;
        } else if (key->text().size() == 1 && key->text()[0].isLetter()
                   && key->text()[0].toUpper() != key->text()[0].toLower()) {
            const bool upper = key->text()[0].isUpper();
            const bool shift = key->modifiers() & Qt::ShiftModifier;
            m_capsLock = upper != shift;
        }
        UpdateIndicators();
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Bars ----

void CMainFrame::ApplyFrameBars(const CTermoraSessionProfile* profile)
{
    bool status = profile ? (profile->DisplayOptions & dispopt::StatusBar) != 0
                          : statusBar()->isVisibleTo(this);
    bool menu = true;
    if (m_fullScreen) {
        if (!(Preferences() & ProgramConfiguration::kFullScreenKeepsSessionBars))
            status = false;
        if (!(Preferences() & ProgramConfiguration::kFullScreenMenuBar))
            menu = false;
    }
    SetMenu(menu);
    statusBar()->setVisible(status);
    if (m_toolbars) {
        const bool bars =
            !m_fullScreen || (Preferences() & ProgramConfiguration::kFullScreenKeepsSessionBars);
        m_toolbars->Apply(profile, bars);
    }
}

void CMainFrame::RunCustomCommand(std::uint32_t id)
{
    const QString text = m_toolbars->CustomCommand(id);
    QString rest;
    switch (CDialogCustomCommands::ParseCommand(text, rest)) {
    case CDialogCustomCommands::Script:
        StartScript(nullptr, rest);
        return;
    case CDialogCustomCommands::Macro: {
        CTermoraSession* session = GetActiveSession();
        std::shared_ptr<CTermoraMacro> macro = m_store.FindMacro(rest);
        if (session && macro)
            session->Macros().Play(std::move(macro));
        else
            PlayAlert(0);
        return;
    }
    case CDialogCustomCommands::Command: {
        // A program and its arguments as typed, started directly: no shell reads the line.
        QStringList words = QProcess::splitCommand(rest);
        if (words.isEmpty() || !QProcess::startDetached(words.takeFirst(), words))
            PlayAlert(0);
        return;
    }
    }
}

bool CMainFrame::RunBarCommand(std::uint32_t id)
{
    CTermoraSession* session = GetActiveSession();
    if (m_toolbars && m_toolbars->RunCommand(id, session ? &session->Profile() : nullptr))
        return true;
    if (id >= menuid::FirstCustomCommand && id <= menuid::LastCustomCommand) {
        RunCustomCommand(id);
        return true;
    }
    switch (id) {
    case menuid::StatusBar: {
        const bool shown = !statusBar()->isVisibleTo(this);
        statusBar()->setVisible(shown);
        if (session) {
            CTermoraSessionProfile& profile = session->Profile();
            if (shown)
                profile.DisplayOptions |= dispopt::StatusBar;
            else
                profile.DisplayOptions &= ~dispopt::StatusBar;
            profile.Modified = true;
            m_store.Save();
        }
        return true;
    }
    case menuid::OperatorInformationArea: {
        if (!session)
            return true;
        CTermoraSessionProfile& profile = session->Profile();
        profile.DisplayOptions ^= dispopt::StatusLineInWindow;
        profile.Modified = true;
        m_store.Save();
        // The settings are applied again with the font held as it is.
        const std::uint32_t fontOptions = profile.FontOptions;
        profile.FontOptions &= ~fontopt::ScaleToWindow;
        onMessage(shellmsg::WM_APPLY_SETTINGS, 0, reinterpret_cast<std::intptr_t>(&profile));
        profile.FontOptions = fontOptions;
        return true;
    }
    case menuid::FullScreen:
        OnFullScreen();
        return true;
    case menuid::FullScreenOn:
        EnterFullScreen();
        return true;
    case menuid::FullScreenOff:
        LeaveFullScreen();
        return true;
    default:
        return false;
    }
}

// ---- Full screen ----

void CMainFrame::OnFullScreen()
{
    if (m_fullScreen) {
        LeaveFullScreen();
        return;
    }
    if (Preferences() & ProgramConfiguration::kShowFullScreenInstructions) {
        CTermoraFullScreenPrompt prompt(m_store, this);
        if (!prompt.DoModal())
            return;
    }
    EnterFullScreen();
}

void CMainFrame::EnterFullScreen()
{
    if (m_fullScreen)
        return;
    m_savedMaximized = isMaximized();
    m_savedGeometry = saveGeometry();
    m_fullScreen = true;
    UpdateClientEdge();
    UpdateMaximumSize();
    showFullScreen();
    // A desktop without a window manager does not honour the full-screen state by itself.
    if (QScreen* shown = screen())
        setGeometry(shown->geometry());
    ApplyFrameBars(GetActiveSession() ? &GetActiveSession()->Profile() : nullptr);
    onMessage(shellmsg::WM_APPLY_SETTINGS, 0, 0);
}

void CMainFrame::LeaveFullScreen()
{
    if (!m_fullScreen)
        return;
    m_fullScreen = false;
    if (m_savedMaximized)
        showMaximized();
    else
        showNormal();
    restoreGeometry(m_savedGeometry);
    UpdateClientEdge();
    UpdateMaximumSize();
    SetMenu(true);
    ApplyFrameBars(GetActiveSession() ? &GetActiveSession()->Profile() : nullptr);
    onMessage(shellmsg::WM_APPLY_SETTINGS, 0, 0);
}

// ---- Response times ----

void CMainFrame::OnResponseTime()
{
    FrameResponseTimes source(m_slots);
    CTermoraResponseTimeDialog dialog(source, this);
    dialog.DoModal();
}
