// CMainFrame: the status bar's panes and indicators, the bar commands and full screen.
#include "termora/shell/CMainFrame.h"

#include "common/CSSLCertificateDialog.h"
#include "common/ui/MCCustToolBar.h"
#include "platform/AppBase.h"
#include "platform/KeyIdentity.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/CDialogCustomCommands.h"
#include "termora/dialogs/CTermoraFullScreenPrompt.h"
#include "termora/dialogs/CTermoraResponseTimeDialog.h"
#include "termora/dialogs/ResponseTimeSource.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/trace/ResponseTimeStats.h"
#include "termora/engine/keys/MacroPlayer.h"
#include "termora/engine/keys/MacroRecorder.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/KeyFunctionIds.h"
#include "termora/model/SessionProfileOptions.h"
#include "common/FormatString.h"
#include "common/ShellCommands.h"
#include "common/ResourceText.h"
#include "termora/shell/CTermoraToolbarWindow.h"
#include "termora/shell/FrameStatusBar.h"
#include "termora/shell/FrameToolbars.h"
#include "termora/shell/MainMenuResource.h"
#include "termora/shell/SessionTabs.h"
#include "termora/shell/SessionWindowList.h"
#include "termora/shell/ShellMessages.h"
#include "termora/shell/ShellStringIds.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QProcess>
#include <QKeyEvent>
#include <QTabBar>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolTip>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>

#include <climits>

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <utility>
#include <vector>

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
    {1, nullptr, 16},    {2, nullptr, 20}, {3, "000.000.000.000", 0}, {4, "SCROLLBACK", 0},
    {5, "00:00.000", 0}, {6, "000,00", 0}, {7, "IBM-3278-2-E", 0},
};
constexpr int kSecurePane = 1;
constexpr int kCapsPane = 8;
constexpr int kNumPane = 9;
constexpr int kRecPane = 10;
// The panes in the order they leave a status bar too narrow for all of them: the response time
// (View > Response Time shows it too), the num-lock and caps-lock indicators, macro recording,
// the peer address, the print queue, the cursor position, the lock or insert indicator, the
// terminal type and the security icon.
constexpr int kPaneHidingOrder[] = {5, kNumPane, kCapsPane, kRecPane, 3, 2, 6, 4, 7, 1};
// The message pane's least width, in average characters.
constexpr int kMessageCharacters = 12;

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

// The pictures of the status icons, 16 by 16: a padlock for a secure connection, a printer for
// screens waiting to print. Drawn in the palette's text colour, so they follow the desktop theme.
QPixmap statusPicture(SessionFrame::StatusIcon icon, const QColor& ink, qreal ratio)
{
    QPixmap picture(QSize(16, 16) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, 1.5));
    if (icon == SessionFrame::StatusIcon::Secure) {
        // The shackle, then the body with its keyhole.
        painter.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
        painter.drawLine(QPointF(4.5, 6), QPointF(4.5, 8));
        painter.drawLine(QPointF(11.5, 6), QPointF(11.5, 8));
        painter.fillRect(QRectF(2.5, 7.5, 11, 7.5), ink);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(QRectF(7.25, 9.5, 1.5, 3.5), Qt::transparent);
    } else if (icon == SessionFrame::StatusIcon::Print) {
        // The sheet going in, the printer's body and the sheet coming out.
        painter.drawRect(QRectF(4.5, 1.5, 7, 4));
        painter.fillRect(QRectF(1.5, 5.5, 13, 6), ink);
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(4.5, 9.5, 7, 5));
    }
    return picture;
}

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
    // The message keeps room for a short text such as "Connected"; where the bar is narrower
    // than that and the panes, the panes leave it, least important first.
    m_messagePane->setMinimumWidth(m_messagePane->fontMetrics().averageCharWidth()
                                   * kMessageCharacters);
    std::vector<QWidget*> hidingOrder;
    for (int pane : kPaneHidingOrder)
        hidingOrder.push_back(StatusPane(pane));
    static_cast<FrameStatusBar*>(statusBar())->SetHidingOrder(std::move(hidingOrder));
    UpdateIndicators();
}

void CMainFrame::SetStatusIcon(int pane, StatusIcon icon, const QString& tooltip)
{
    QLabel* label = StatusPane(pane);
    if (label->toolTip() != tooltip)
        label->setToolTip(tooltip);
    // The icon sits at the pane's left; the pane's own text (a count) follows it.
    auto* picture = label->findChild<QLabel*>(QStringLiteral("StatusIcon"),
                                              Qt::FindDirectChildrenOnly);
    if (icon == StatusIcon::None) {
        if (picture && !picture->isHidden()) {
            picture->hide();
            label->setContentsMargins(0, 0, 0, 0);
        }
        return;
    }
    if (!picture) {
        picture = new QLabel(label);
        picture->setObjectName(QStringLiteral("StatusIcon"));
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (picture->property("icon").toInt() != int(icon) || picture->isHidden()) {
        picture->setProperty("icon", int(icon));
        picture->setPixmap(statusPicture(icon, label->palette().color(QPalette::WindowText),
                                         label->devicePixelRatioF()));
    }
    label->setContentsMargins(17, 0, 0, 0);
    picture->setGeometry(0, std::max(0, (label->height() - 16) / 2), 16, 16);
    picture->show();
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
            const QString inhibit = session->Presentation().GetInhibitText();
            if (!inhibit.isEmpty())
                text += QStringLiteral(" (") + inhibit + u')';
        } else {
            text = FormatString(LoadResourceString(shelltext::SessionInactive), number);
        }
    } else if (id >= menuid::FirstCustomCommand && id <= menuid::LastCustomCommand && m_toolbars
               && m_toolbars->CommandBar(id)) {
        // A custom button: its command and the key assigned to it, or that it has none.
        text = m_toolbars->CustomCommand(id);
        if (text.isEmpty()) {
            text = u'(' + LoadResourceString(shelltext::Unassigned) + u')';
        } else if (const QString key = GetAssignedKeyText(id); !key.isEmpty()) {
            text += QStringLiteral(" (") + key.mid(1) + u')';
        }
    }
    return text.left(79);
}

bool CMainFrame::ShowServerCertificate()
{
    CTermoraSession* session = GetActiveSession();
    SSL* tls = session ? session->TlsSession() : nullptr;
    if (!tls)
        return false;
    // Informs only: the result is that of a certificate that checked out.
    CSSLCertificateDialog dialog(tls, X509_V_OK, this);
    platform::runModalDialog(dialog);
    return true;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Anything the program handles may change a command's state; the update's own turn, and what
    // it sends while it asks the commands, do not.
    if (m_buttonUpdate && !m_buttonUpdate->isActive() && !m_updatingButtons
        && watched != m_buttonUpdate)
        m_buttonUpdate->start();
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
    if (event->type() == QEvent::ToolTip) {
        // A toolbar button whose tip the frame gives (a custom button's command and key).
        bool ok = false;
        const std::uint32_t id = watched->property(MCCustToolBar::kCommandProperty).toUInt(&ok);
        auto* tool = qobject_cast<QWidget*>(watched);
        if (ok && tool) {
            if (const QString text = ToolTipText(id); !text.isEmpty()) {
                QToolTip::showText(static_cast<const QHelpEvent*>(event)->globalPos(), text, tool);
                return true;
            }
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The secure pane (or its picture): the shown session's server certificate.
        const auto secure = m_panes.find(kSecurePane);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (secure != m_panes.end() && widget
            && (widget == secure->second || secure->second->isAncestorOf(widget))
            && ShowServerCertificate())
            return true;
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

// ---- Bar state between runs ----

namespace {

QString summarySection(const QString& key)
{
    return key + QStringLiteral("-Summary");
}

QString barSection(const QString& key, int index)
{
    return key + QStringLiteral("-Bar%1").arg(index);
}

} // namespace

void CMainFrame::LoadBarStateEx(const QString& key)
{
    platform::AppBase* app = platform::AppBase::instance();
    if (!app || !m_toolbars)
        return;
    const int count = app->GetProfileIntEx(summarySection(key), QStringLiteral("Bars"), 0);
    for (int i = 0; i < count; ++i) {
        const QString section = barSection(key, i);
        const int id = app->GetProfileIntEx(section, QStringLiteral("BarID"), -1);
        if (id == -1 || !m_toolbars->HasBarOfId(id)
            || app->GetProfileIntEx(section, QStringLiteral("Bars"), 0) != 0) {
            ClearBarState(key);
            return;
        }
    }
    // The saved bars get their windows, so that the layout finds them; a floating one goes back
    // where it stood.
    for (int i = 0; i < count; ++i) {
        const QString section = barSection(key, i);
        CTermoraToolbarWindow* window = m_toolbars->FindSaved(
            app->GetProfileStringEx(section, QStringLiteral("Name")),
            app->GetProfileIntEx(section, QStringLiteral("BarID"), -1));
        const int x = app->GetProfileIntEx(section, QStringLiteral("XPos"), INT_MIN);
        const int y = app->GetProfileIntEx(section, QStringLiteral("YPos"), INT_MIN);
        if (window && window->isWindow() && x != INT_MIN && y != INT_MIN)
            window->move(x, y);
    }
    QByteArray state;
    if (app->GetProfileBinaryEx(key, QStringLiteral("State"), state) && !state.isEmpty())
        restoreState(state);
    // The session bars stay hidden until a session shows them.
    for (CTermoraToolbarWindow* window : m_toolbars->MadeWindows())
        window->setVisible(window->Bar().GetType() == 0);
}

void CMainFrame::ClearBarState(const QString& key)
{
    platform::AppBase* app = platform::AppBase::instance();
    if (!app)
        return;
    const int count = app->GetProfileIntEx(summarySection(key), QStringLiteral("Bars"), 0);
    app->WriteProfileStringEx(summarySection(key), QString(), QString());
    for (int i = 0; i < count; ++i)
        app->WriteProfileStringEx(barSection(key, i), QString(), QString());
    app->WriteProfileStringEx(key, QString(), QString());
}

void CMainFrame::SaveBarState(const QString& key)
{
    platform::AppBase* app = platform::AppBase::instance();
    if (!app || !m_toolbars)
        return;
    ClearBarState(key);
    const QList<CTermoraToolbarWindow*>& windows = m_toolbars->MadeWindows();
    for (CTermoraToolbarWindow* window : windows)
        window->hide();
    app->WriteProfileIntEx(summarySection(key), QStringLiteral("Bars"), int(windows.size()));
    for (int i = 0; i < windows.size(); ++i) {
        CTermoraToolbarWindow* window = windows[i];
        const QString section = barSection(key, i);
        app->WriteProfileIntEx(section, QStringLiteral("BarID"), window->ControlId());
        app->WriteProfileStringEx(section, QStringLiteral("Name"), window->Bar().GetName());
        // A bar that floats on its own (one that may not dock): where it stood.
        if (window->isWindow()) {
            app->WriteProfileIntEx(section, QStringLiteral("XPos"), window->x());
            app->WriteProfileIntEx(section, QStringLiteral("YPos"), window->y());
        }
    }
    app->WriteProfileBinaryEx(key, QStringLiteral("State"), saveState());
}

void CMainFrame::RunCustomCommand(std::uint32_t id)
{
    const QString text = m_toolbars->CustomCommand(id);
    QString rest;
    switch (CDialogCustomCommands::ParseCommand(text, rest)) {
    case CDialogCustomCommands::Script:
        // A script of the data folder, by its file name; without a data folder there is none.
        if (m_store.HasDataFolder())
            StartScript(nullptr, QDir(m_store.DataFolder()).filePath(rest));
        return;
    case CDialogCustomCommands::Macro:
        PlayMacroByName(rest);
        return;
    case CDialogCustomCommands::Command: {
        if (rest.trimmed().isEmpty())
            return;
        // A program chosen with "..." is its path as it stands, blanks and all; anything else is
        // a program and its arguments as typed. Either starts directly: no shell reads the line,
        // and a failure is told as the desktop tells it.
        QString program = rest.trimmed();
        QStringList arguments;
        if (!QFileInfo::exists(program)) {
            arguments = QProcess::splitCommand(program);
            program = arguments.isEmpty() ? QString() : arguments.takeFirst();
        }
        RunShellCommand(QStringLiteral("open"), program, arguments, 1, true, QString());
        return;
    }
    }
}

std::optional<bool> CMainFrame::ToolbarCommandEnabled(std::uint32_t id)
{
    CTermoraSession* session = GetActiveSession();
    // A session button: its slot holds a session.
    if (SessionWindowList::IsEntry(id, m_slots.Capacity()))
        return m_slots.At(int(id - SessionWindowList::kEntryBase)) != nullptr;
    if (id >= menuid::FirstCustomCommand && id <= menuid::LastCustomCommand) {
        if (!m_toolbars || !m_toolbars->CommandBar(id))
            return std::nullopt;
        QString rest;
        const QString text = m_toolbars->CustomCommand(id);
        if (text.isEmpty())
            return false;
        if (CDialogCustomCommands::ParseCommand(text, rest) != CDialogCustomCommands::Macro)
            return true;
        // A macro of the shown session's group, unless the policy keeps macros from running.
        const std::shared_ptr<CTermoraMacro> macro = m_store.FindMacro(rest);
        return session && !CurrentMenuPolicies().macrosMenuDisabled && macro
               && macro->GetGroup() == ActiveMacroGroup();
    }
    // Keys of the keypads and characters go to the shown session.
    if ((id >= kFirstKeyFunction3270 && id <= kLastKeyFunctionVt)
        || (id >= kFirstCharacterKey && id <= kLastCharacterKey))
        return session != nullptr;
    // Every other button is greyed as its menu item is.
    QAction probe;
    probe.setData(id);
    UpdateCommand(probe);
    return probe.isEnabled();
}

void CMainFrame::UpdateToolbarButtons()
{
    if (!m_toolbars)
        return;
    const QScopedValueRollback updating(m_updatingButtons, true);
    for (CTermoraToolbarWindow* window : m_toolbars->MadeWindows()) {
        if (window->isHidden())
            continue;
        for (int i = 0; i < window->ButtonCount(); ++i) {
            const int command = window->Button(i).command;
            if (command == 0)
                continue;
            if (const std::optional<bool> enabled = ToolbarCommandEnabled(std::uint32_t(command)))
                window->SetCommandEnabled(command, *enabled);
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
    m_savedPlacement = CPersistentFrame::PlacementOf(*this);
    m_fullScreen = true;
    UpdateClientEdge();
    UpdateSizeLimits();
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
    UpdateSizeLimits();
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
