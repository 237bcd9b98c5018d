#pragma once
// Test doubles for sessions: a frame, a view and a document that record what the session asks of
// them, a session whose sends and clock the test controls, and a bed that makes a settings store
// and a profile in temporary folders.

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/screen/ScreenFonts.h"
#include "termora/engine/screen/ScreenRenderer.h"
#include "termora/engine/ports/SessionFrame.h"
#include "termora/dialogs/DialogStrings.h"
#include "termora/engine/SessionStrings.h"
#include "termora/engine/ports/SessionView.h"

#include "common/CSocketTrace.h"
#include "common/printing/PrinterThreadJob.h"
#include "common/CommonStrings.h"
#include "common/SocketNotification.h"
#include "platform/AppBase.h"
#include "platform/MessageBox.h"
#include "platform/CommandTarget.h"
#include "platform/StringTable.h"
#include "testsupport/ConfigSandbox.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/StoreStrings.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <utility>
#include <vector>

namespace sessiontest {

class FakeSessionFrame : public SessionFrame
{
public:
    void SetMessageText(const QString& text) override { messages.append(text); }
    CSocketTrace* Trace() override { return &trace; }
    void PostSwitchToSsh(CTermoraSession* session) override { switchToSsh.push_back(session); }
    void PostCloseSession(CTermoraSession* session) override { closeSession.push_back(session); }
    void PostCommand(std::uint32_t id, std::intptr_t parameter) override
    {
        commands.emplace_back(id, parameter);
    }
    void PlayAlert(unsigned kind) override { alerts.push_back(kind); }
    void ShowHelp(std::uint32_t topic) override { helpTopics.push_back(topic); }
    bool ShowsStatusLines() const override { return showsStatusLines; }
    bool IsMinimized() const override { return minimized; }
    void ApplySessionBars(const CTermoraSessionProfile&) override { ++sessionBarsApplied; }
    void SendCommand(std::uint32_t id, std::intptr_t parameter) override
    {
        sentCommands.emplace_back(id, parameter);
    }
    bool SubmitPrintJob(std::unique_ptr<PrinterThreadJob> job) override
    {
        if (!acceptsPrintJobs)
            return false;
        printJobs.push_back(std::move(job));
        return true;
    }
    bool StartScript(CTermoraSession*, const QString& fileName) override
    {
        scripts.append(fileName);
        return scriptStarts;
    }
    void SetStatusPaneText(int pane, const QString& text) override
    {
        paneTexts[pane] = text;
        ++paneWrites[pane];
    }
    void SizeStatusPane(int pane, const QString& text) override { paneSizes[pane] = text; }
    void SetStatusIcon(int pane, StatusIcon icon, const QString& tooltip) override
    {
        paneIcons[pane] = {icon, tooltip};
    }
    QString ClockText() const override { return clock; }
    int ScreensWaitingToPrint() const override { return screensWaiting; }
    void HighlightSessionTab(CTermoraSession* session) override
    {
        highlightedTabs.push_back(session);
    }
    void MarkToolbarButton(std::uint32_t commandId) override
    {
        markedButtons.push_back(commandId);
    }
    void BringSessionToFront(CTermoraSession* session, bool scrolledBack) override
    {
        broughtToFront.emplace_back(session, scrolledBack);
    }
    void PostDdeAdvise(int item, CTermoraSession* session) override
    {
        ddeAdvises.emplace_back(item, session);
    }
    // The session's windows: each is recorded. A message box is answered by the program's
    // message-box handler (tests script it with ScriptedMessageBoxes); a dialog by the function
    // the test sets (UseProgramDialogs, testsupport/ProgramSessionDialogs.h, sets the program's
    // own), else it is cancelled.
    int Ask(const QString& text, unsigned style, const QString& caption = QString()) override
    {
        asked.push_back({text, caption, style});
        return platform::messageBox(text, caption, style);
    }
    std::optional<std::uint8_t> AskFileTransfer(CTermoraSessionProfile& profile,
                                                CTermoraPersistentData& store) override
    {
        ++fileTransferDialogs;
        return fileTransferDialog ? fileTransferDialog(profile, store) : std::nullopt;
    }
    bool AskSshLogon(QString& userName, QString& secret, const QString& secondLabel,
                     bool userNameOnly) override
    {
        sshLogons.push_back({userName, secondLabel, userNameOnly});
        return sshLogonDialog && sshLogonDialog(userName, secret, secondLabel, userNameOnly);
    }
    bool AskAcceptCertificate(SSL* connection, long verifyResult, const QByteArray& acceptedBefore) override
    {
        certificateResults.push_back(verifyResult);
        return certificateDialog && certificateDialog(connection, verifyResult, acceptedBefore);
    }
    TransferProgressWindow* MakeTransferProgressWindow(TransferProgressSource& source) override
    {
        ++progressWindows;
        return progressWindow ? progressWindow(source) : nullptr;
    }

    QStringList messages;
    // Status-bar panes by number: the text, the text the pane was sized to, the icon and tooltip.
    std::map<int, QString> paneTexts;
    std::map<int, int> paneWrites;
    std::map<int, QString> paneSizes;
    std::map<int, std::pair<StatusIcon, QString>> paneIcons;
    QString clock = QStringLiteral("12:34");
    int screensWaiting = 0;
    std::vector<CTermoraSession*> highlightedTabs;
    std::vector<std::uint32_t> markedButtons;
    std::vector<std::pair<CTermoraSession*, bool>> broughtToFront;
    std::vector<std::pair<int, CTermoraSession*>> ddeAdvises;
    CSocketTrace trace;
    std::vector<CTermoraSession*> switchToSsh;
    std::vector<CTermoraSession*> closeSession;
    std::vector<std::pair<std::uint32_t, std::intptr_t>> commands;
    std::vector<unsigned> alerts;
    std::vector<std::uint32_t> helpTopics;
    bool showsStatusLines = true;
    bool minimized = false;
    int sessionBarsApplied = 0;
    // Commands run at once (SendCommand), scripts asked for and whether they start.
    std::vector<std::pair<std::uint32_t, std::intptr_t>> sentCommands;
    QStringList scripts;
    bool scriptStarts = true;
    // The message boxes asked for; the dialogs asked for (the SSH login's preset user name,
    // second label and mode; the certificates' verification results); the progress windows made.
    std::vector<platform::MessageBoxRequest> asked;
    int fileTransferDialogs = 0;
    struct SshLogonAsked
    {
        QString userName;
        QString secondLabel;
        bool userNameOnly = false;
    };
    std::vector<SshLogonAsked> sshLogons;
    std::vector<long> certificateResults;
    int progressWindows = 0;
    // What answers the dialogs (unset: cancelled, no progress window).
    std::function<std::optional<std::uint8_t>(CTermoraSessionProfile&, CTermoraPersistentData&)>
        fileTransferDialog;
    std::function<bool(QString& userName, QString& secret, const QString& secondLabel,
                       bool userNameOnly)>
        sshLogonDialog;
    std::function<bool(SSL*, long, const QByteArray&)> certificateDialog;
    std::function<TransferProgressWindow*(TransferProgressSource&)> progressWindow;
    // The print jobs handed to the printer thread.
    std::vector<std::unique_ptr<PrinterThreadJob>> printJobs;
    // False: no printer thread takes the jobs.
    bool acceptsPrintJobs = true;
};

class FakeSessionView : public SessionView
{
public:
    void UpdateLayout() override { ++layouts; }
    void UpdateScrollBar() override { ++scrollBarUpdates; }
    int ScrollPosition() const override { return scrollPosition; }
    void SetScrollPosition(int row) override { scrollPosition = row; }
    bool DestroyCursor() override
    {
        const bool had = caret;
        caret = false;
        return had;
    }
    void PlaceCursor(int address, const QRect& rect, int shape) override
    {
        caret = true;
        caretAddress = address;
        caretRect = rect;
        caretShape = shape;
        ++caretPlacements;
    }
    bool HasFocus() const override { return focus; }
    QPoint ScreenOrigin() const override { return origin; }
    QRect ClientRect() const override { return client; }
    QPoint MapToGlobal(const QPoint& point) const override { return point + globalOffset; }
    bool HasPendingUpdate() const override { return pendingUpdate; }
    void InvalidateRect(const QRect& rect) override
    {
        pendingUpdate = true;
        invalidatedRects.push_back(rect);
    }
    void InvalidateAll() override
    {
        pendingUpdate = true;
        ++wholeInvalidations;
    }
    void UpdateNow() override
    {
        pendingUpdate = false;
        ++immediateUpdates;
    }
    void ScrollWindow(int dy, const QRect& area) override { scrolls.emplace_back(dy, area); }
    void AddRectTool(const QRect& rect) override { tools.push_back(rect); }
    void ClearRectTools() override { tools.clear(); }

    int layouts = 0;
    int scrollBarUpdates = 0;
    int scrollPosition = 0;
    bool caret = false;
    int caretAddress = -1;
    QRect caretRect;
    int caretShape = -1;
    int caretPlacements = 0;
    bool focus = true;
    QPoint origin;
    QRect client {0, 0, 640, 400};
    QPoint globalOffset;
    bool pendingUpdate = false;
    std::vector<QRect> invalidatedRects;
    int wholeInvalidations = 0;
    int immediateUpdates = 0;
    std::vector<std::pair<int, QRect>> scrolls;
    std::vector<QRect> tools;
};

// The document's part in socket events: hands each notification to the session and, when the
// session is then marked for closing, asks the frame to close it (as the shell's document does).
class FakeDocument : public platform::CommandTarget
{
public:
    bool onCommand(std::uint32_t id, int code, void* extra) override
    {
        if (id != ID_SOCKET_EVENT || code != platform::kCommandNotify || !extra)
            return false;
        auto* notification = static_cast<SocketNotification*>(extra);
        auto* session = static_cast<CTermoraSession*>(notification->socket);
        events.push_back(notification->code);
        session->HandleSocketEvent(notification->code, notification->value);
        if (session->IsMarkedForClosing())
            closeRequested = true;
        return true;
    }

    std::vector<int> events;
    bool closeRequested = false;
};

// A session whose sends are captured (while `capture` is set) and whose clock the test sets.
class TestSession : public CTermoraSession
{
public:
    using CTermoraSession::CTermoraSession;

    // Lets SendRaw send without a connection (the bytes land in `sent`).
    void PretendConnected() { SetState(SocketStateConnected); }
    QByteArray TakeSent() { return std::exchange(sent, QByteArray()); }

    // Feeds host bytes as one received chunk.
    void Receive(const QByteArray& bytes)
    {
        ProcessReceivedData(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                            static_cast<int>(bytes.size()));
    }

    std::int64_t now = 1'700'000'000;
    bool capture = true;
    QByteArray sent;

protected:
    std::int64_t CurrentTime() const override { return now; }
    void TransmitBytes(const char* bytes, int count) override
    {
        if (capture)
            sent.append(bytes, count);
        else
            CTermoraSession::TransmitBytes(bytes, count);
    }
};

// Temporary settings (store and data folder), a loaded store, a profile, a frame, a view and a
// document. Tests change the profile before they make the session.
class SessionBed
{
public:
    SessionBed() : folder(sandbox.root() + QStringLiteral("/data/"))
    {
        platform::StringTable::install(kCommonStrings, kCommonStringCount);
        platform::StringTable::install(kStoreStrings, kStoreStringCount);
        platform::StringTable::install(kSessionStrings, kSessionStringCount);
        platform::StringTable::install(kDialogStrings, kDialogStringCount);
        QDir().mkpath(folder);
        store = std::make_unique<CTermoraPersistentData>(folder);
        store->Load();
        profile = std::make_shared<CTermoraSessionProfile>(*store);
        profile->SetName(*store, QStringLiteral("Test Host"));
        profile->Host = QStringLiteral("127.0.0.1:23");
        SetFamily(kFamilyVt220, 24, 80);
    }

    // Family and size of a terminal model of the list, with the group's Telnet terminal type.
    void SetFamily(TerminalFamily family, std::uint16_t rows, std::uint16_t columns)
    {
        profile->SetTerminalType(*store, family, rows, columns);
    }

    template <typename Session = TestSession>
    std::unique_ptr<Session> MakeSession(std::uint16_t number = 1)
    {
        return std::make_unique<Session>(number, profile, *store, &frame);
    }

    ConfigSandbox sandbox;
    platform::AppBase app;
    QString folder;
    std::unique_ptr<CTermoraPersistentData> store;
    std::shared_ptr<CTermoraSessionProfile> profile;
    FakeSessionFrame frame;
    FakeSessionView view;
    FakeDocument document;
};

} // namespace sessiontest
