// CMainFrame: opening, activating, showing and closing sessions; the tabs and the window list.
#include "termora/shell/CMainFrame.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ShellCommands.h"
#include "platform/MessageBox.h"
#include "termora/dialogs/CTermoraConnectDialog.h"
#include "termora/dialogs/HelpTopics.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/screen/ScreenFonts.h"
#include "termora/engine/screen/ScreenRenderer.h"
#include "termora/engine/dde/DdeItems.h"
#include "termora/engine/hllapi/HllSharedMemoryAccess.h"
#include "termora/engine/ports/SessionView.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"
#include "termora/shell/CTermoraApp.h"
#include "termora/shell/FramePlacement.h"
#include "termora/shell/FrameToolbars.h"
#include "termora/shell/InstanceSection.h"
#include "termora/shell/CTermoraView.h"
#include "termora/shell/SessionTabs.h"
#include "termora/shell/SessionWindowList.h"
#include "termora/shell/ViewPanArea.h"
#include "termora/shell/ShellMessages.h"
#include "termora/shell/ShellStringIds.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QStatusBar>

std::unique_ptr<CTermoraSession> CMainFrame::CreateSession(
    std::uint16_t number, std::shared_ptr<CTermoraSessionProfile> profile)
{
    return std::make_unique<CTermoraSession>(number, std::move(profile), m_store, this);
}

bool CMainFrame::StartInstanceForProfile(const QString& profileName)
{
    // The profile name goes as one argument of its own, so no text of it is read as an option.
    return RunShellCommand(QStringLiteral("open"), QCoreApplication::applicationFilePath(),
                           {QStringLiteral("/S"), profileName}, 1, true, QString())
        == 0;
}

void CMainFrame::OnConnect()
{
    CTermoraConnectDialog dialog(m_store, this);
    const MenuPolicies policies = CurrentMenuPolicies();
    dialog.SetSessionChangesDisabled(policies.sessionChangesDisabled);
    dialog.SetSecurityChangesDisabled(policies.securityChangesDisabled);
    if (auto* app = dynamic_cast<CTermoraApp*>(platform::AppBase::instance()))
        dialog.SetHelp([app] { app->WinHelp(helptopic::Connect); });
    if (!policies.sessionChangesDisabled)
        dialog.SetSessionsDialog([this](QString& name) { return OnSessionSettings(0, &name); });
    const QString lastSessionName = m_store.configuration.sessionName;
    if (!dialog.DoModal())
        return;
    const auto profile = m_store.FindSessionProfile(dialog.SessionName());
    if (!profile)
        return;
    if (dialog.MadeProfile())
        OpenMadeProfile(profile, QString(), lastSessionName);
    else
        OpenSession(-1, profile);
}

CTermoraSession* CMainFrame::OpenMadeProfile(
    const std::shared_ptr<CTermoraSessionProfile>& profile, const QString& startupScript,
    const QString& lastSessionName)
{
    const QString name = profile->Name;
    bool handedOver = false;
    CTermoraSession* session = OpenSession(-1, profile, startupScript, &handedOver);
    if (session)
        return session;
    if (handedOver) {
        // The new instance looks the profile up by name in the saved settings.
        if (m_unconfirmedProfiles.erase(name) != 0) {
            profile->Modified = true;
            m_store.Save();
        }
        return nullptr;
    }
    // Refused, and the user was told why: the list and the next start's preselection show no
    // profile that never opened, and no window placement is kept for a name no profile has. (A
    // session that was made and closed at once may have dropped it already.)
    m_unconfirmedProfiles.erase(name);
    const auto stored = m_store.FindSessionProfile(name);
    const bool gone = !stored
        || (stored == profile && profile->OpenSessionCount == 0
            && m_store.DeleteSessionProfile(name, false));
    if (gone) {
        FramePlacement::Forget(name);
        m_store.configuration.sessionName = lastSessionName;
        m_store.Save();
    }
    return nullptr;
}

CTermoraSession* CMainFrame::OpenSession(int number,
                                         std::shared_ptr<CTermoraSessionProfile> profile,
                                         const QString& startupScript, bool* handedOver)
{
    if (handedOver)
        *handedOver = false;
    if (!profile)
        return nullptr;
    const QString name = profile->Name;
    if (m_slots.OpenCount() == 0)
        FramePlacement::Restore(*this, name);

    if (m_slots.OpenCount() > 0 && number == -1 && !m_openingHandedOver
        && ((Preferences() & ProgramConfiguration::kSessionInNewWindow)
            || (profile->HostOptions & hostopt::OpenInNewWindow))
        && StartInstanceForProfile(name)) {
        if (handedOver)
            *handedOver = true;
        return nullptr;
    }

    if (number == -1) {
        const int preferred = profile->SessionNumber;
        if (preferred >= 1 && preferred <= m_slots.Capacity() && !m_slots.At(preferred))
            number = preferred;
        else
            number = m_slots.FindFreeNumber();
        if (number == -1) {
            platform::messageBox(
                FormatString(LoadResourceString(shelltext::AllSessionsInUse), name), QString(),
                platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
            return nullptr;
        }
    }
    const auto numberInUse = [&] {
        platform::messageBox(
            FormatString(LoadResourceString(shelltext::SessionNumberInUse), name, number),
            QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
        return nullptr;
    };
    if (number < 1 || number > m_slots.Capacity() || m_slots.At(number))
        return numberInUse();

    // A WinHLLAPI short name whose record an open session holds (of any instance, this one too)
    // is taken. The shared area outlives a Termora that crashed or was killed, and a session of
    // this one whose release waits for the lock leaves its record naming this window: neither
    // holds the name.
    const QChar shortName = profile->ShortName.toUpper();
    if (shortName >= u'A' && shortName <= u'Z') {
        HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
        if (access && access->RecordTaken(shortName.unicode() - u'A')) {
            platform::messageBox(
                FormatString(LoadResourceString(shelltext::HllapiSessionInUse), shortName),
                QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
            return nullptr;
        }
    }

    std::unique_ptr<CTermoraSession> made = CreateSession(std::uint16_t(number), profile);
    // Making it may run the message loop (registering it), and an open session may have taken
    // the number meanwhile (a DDE connect): the new one goes again.
    if (m_slots.At(number)) {
        made.reset();
        return numberInUse();
    }
    CTermoraSession* session = made.release();
    session->SetStartupScript(startupScript);
    m_slots.Put(number, session);
    UpdateWindowMenu(*m_hostMenu);
    RebuildSessionTabs();

    // The new-document step binds it to the view and lets it connect, or closes it.
    m_document.OnNewDocument();
    return m_slots.At(number) == session ? session : nullptr;
}

CTermoraSession* CMainFrame::ActivateSession(CTermoraSession* session)
{
    if (!m_slots.IsOpen(session))
        return nullptr;
    CTermoraSession* previous = m_slots.Active();
    if (previous && previous != session) {
        if (m_view)
            m_view->DestroyCursor();
        previous->SetShown(false);
    }
    m_slots.SetActive(session);
    session->SetShown(true);

    setAcceptDrops(IsFamilyIn3270Group(session->CurrentFamily()));
    setWindowTitle(FormatString(u"%s - %s %s", session->GetTitle(), "Termora", m_versionText));
    SetMessageText(session->StatusMessage());
    ApplySessionBars(session->Profile());

    if (m_tabs && m_slots.OpenCount() > 1) {
        const int index = m_slots.TabIndex(session->GetSessionNumber());
        m_tabs->Select(index);
        m_tabs->SetHighlight(index, false);
    }
    // The lists show the macros of the session's terminal group and its keys.
    UpdateMacroMenus();
    UpdateScriptMenus();
    if (m_view) {
        m_view->UpdateLayout();
        m_view->InvalidateAll();
    }
    UpdateSizeLimits();
    return previous;
}

CTermoraSession* CMainFrame::ShowSession(CTermoraSession* session, bool force)
{
    if (!m_slots.IsOpen(session))
        return nullptr;
    if (isMinimized()) {
        showNormal();
        force = true;
    }
    if (!isActiveWindow()) {
        raise();
        activateWindow();
        force = true;
    }
    if (!session->IsShown())
        return ActivateSession(session);
    if (force && m_view)
        m_view->InvalidateAll();
    return session;
}

void CMainFrame::CloseSessionNow(CTermoraSession* session)
{
    if (!m_slots.IsOpen(session))
        return;
    const int number = session->GetSessionNumber();
    m_slots.Clear(number);
    m_closesWaiting.erase(session);
    if (!DropUnconfirmedProfile(session->GetName()))
        FramePlacement::Save(*this, session->GetName(), m_fullScreen ? &m_savedPlacement : nullptr);
    // The session's DDE conversation ends with it.
    if (m_ddeServer && session->Dde().Conversation() != 0)
        m_ddeServer->Disconnect(session->Dde().Conversation());
    session->Dde().SetConversation(0);

    RebuildSessionTabs();
    UpdateWindowMenu(*m_hostMenu);

    if (m_slots.Active() == session || session->IsShown()) {
        if (m_view) {
            m_view->DestroyCursor();
            m_view->UpdateScrollBar();
        }
        setAcceptDrops(false);
        session->SetShown(false);
        m_slots.SetActive(nullptr);
        if (m_view)
            m_view->InvalidateAll();
        // The next open session after this one's number becomes the shown one.
        if (const int next = m_slots.NextNumber(number))
            ActivateSession(m_slots.At(next));
    }

    UpdateMacroMenus();
    UpdateScriptMenus();

    delete session;

    if (!m_slots.Active()) {
        UpdateSizeLimits();
        // No session is shown: its keypad and custom bars go, the standard bar and the status
        // bar (and in full screen the menu bar) come back.
        if (m_toolbars)
            m_toolbars->Apply(nullptr, true);
        if (m_fullScreen)
            SetMenu(true);
        statusBar()->show();
        setWindowTitle(QStringLiteral("Termora %1").arg(m_versionText));
        SetMessageText(QString());
    }
    if (m_slots.OpenCount() == 0
        && (Preferences() & ProgramConfiguration::kTerminateWithLastSession))
        post(shellmsg::WM_CLOSE);
}

void CMainFrame::ActivateNextSession()
{
    const CTermoraSession* active = m_slots.Active();
    if (const int next = m_slots.NextNumber(active ? active->GetSessionNumber() : 0))
        ActivateSession(m_slots.At(next));
}

void CMainFrame::ActivatePreviousSession()
{
    const CTermoraSession* active = m_slots.Active();
    if (const int previous = m_slots.PreviousNumber(active ? active->GetSessionNumber() : 0))
        ActivateSession(m_slots.At(previous));
}

void CMainFrame::RebuildSessionTabs()
{
    if (!m_tabs)
        return;
    std::vector<SessionTabs::Tab> tabs;
    for (CTermoraSession* session : m_slots.OpenSessions()) {
        tabs.push_back({session->GetTitle(), session->GetName(),
                        int(SessionWindowList::kEntryBase) + session->GetSessionNumber()});
    }
    m_tabs->Rebuild(tabs);
    if (const CTermoraSession* active = m_slots.Active(); active && m_slots.OpenCount() > 1)
        m_tabs->Select(m_slots.TabIndex(active->GetSessionNumber()));
}

void CMainFrame::HighlightSessionTab(CTermoraSession* session, bool on)
{
    if (!m_tabs || !m_slots.IsOpen(session))
        return;
    m_tabs->SetHighlight(m_slots.TabIndex(session->GetSessionNumber()), on);
}

void CMainFrame::UpdateWindowMenu(QMenu& menu)
{
    SessionWindowList::Rebuild(menu, m_slots);
}

bool CMainFrame::CanStepWindows() const
{
    return m_instances && m_instances->Count() > 1;
}

void CMainFrame::StepWindow(bool next)
{
    if (!m_instances || !m_instances->IsJoined())
        return;
    if (const int serial = InstanceSection::ChooseWindow(m_instances->Serial(),
                                                         m_instances->OtherSerials(), next))
        m_instances->RaiseInstance(serial);
}

QSize CMainFrame::MaximumFrameSize(int columns, int rows, int statusLineRows, QSize cell,
                                   QSize frame, QSize viewClient)
{
    return QSize(columns * cell.width() + frame.width() - viewClient.width(),
                 (rows + statusLineRows) * cell.height() + frame.height() - viewClient.height());
}

QSize CMainFrame::ViewChrome() const
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(m_viewWidget);
    const QSize client = area ? area->viewport()->size() : m_viewWidget->contentsRect().size();
    return m_viewWidget->size() - client;
}

QSize CMainFrame::ViewClientSpace() const
{
    if (!m_viewWidget)
        return QSize();
    return (m_panArea ? m_panArea->Space() : m_viewWidget->size()) - ViewChrome();
}

void CMainFrame::UpdateSizeLimits()
{
    const CTermoraSession* session = m_slots.Active();
    const bool known = session && m_viewWidget && session->Presentation().CellWidth() > 0
                       && session->Presentation().CellHeight() > 0;
    // A scalable font fitted to the window takes any cell size down to the smallest one.
    const bool fitsAnySize = known
                             && (session->Profile().FontOptions & fontopt::ScaleToWindow) != 0
                             && session->Presentation().Fonts().Scalable();
    const QSize cell = known ? QSize(session->Presentation().CellWidth(),
                                     session->Presentation().CellHeight())
                             : QSize();
    if (m_viewWidget && m_panArea) {
        QSize whole(0, 0);
        if (known) {
            const QSize smallest = fitsAnySize ? QSize(CTermoraView::kMinimumFitWidth,
                                                       CTermoraView::kMinimumFitHeight)
                                               : cell;
            whole = QSize(session->Columns() * smallest.width(),
                          (session->Rows() + session->Presentation().StatusLineRows())
                              * smallest.height())
                    + ViewChrome();
        }
        if (m_viewWidget->minimumSize() != whole)
            m_viewWidget->setMinimumSize(whole);
    }
    // Full screen fills the screen whatever the session's size.
    if (!known || fitsAnySize || m_fullScreen) {
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        return;
    }
    const QSize limit = MaximumFrameSize(session->Columns(), session->Rows(),
                                         session->Presentation().StatusLineRows(), cell, size(),
                                         ViewClientSpace());
    setMaximumSize(limit.expandedTo(minimumSize()).boundedTo(
        QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)));
}

void CMainFrame::UpdateClientEdge()
{
    auto* edge = qobject_cast<QFrame*>(m_viewWidget);
    if (!edge)
        return;
    const int shape = isMaximized() || m_fullScreen ? QFrame::NoFrame : QFrame::StyledPanel | QFrame::Sunken;
    if (edge->frameStyle() != shape)
        edge->setFrameStyle(shape);
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        UpdateClientEdge();
        UpdateSizeLimits();
    }
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // What the frame adds around the view can change with the layout (bars shown or hidden).
    UpdateSizeLimits();
}
