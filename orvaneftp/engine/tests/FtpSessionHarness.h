#pragma once
// A session under test with what the program around it would give: a main window that routes the
// socket messages back to the session and records log lines and request ends, and services with
// a small host-type table, scripted prompts, recorded warnings and the certificate question passed
// to the windows the test gives.

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/protocol/CFtpTlsContexts.h"
#include "orvaneftp/engine/protocol/FtpSessionServices.h"
#include "orvaneftp/engine/app/FtpStrings.h"
#include "orvaneftp/engine/app/FtpUserInterface.h"
#include "platform/MessagePump.h"
#include "platform/MessageWindow.h"
#include "testsupport/Patience.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

class FtpHarnessWindow : public platform::MessageWindow
{
public:
    CFtpPersistentSession* session = nullptr;
    QList<QPair<int, QString>> log;
    int ended = 0;
    int started = 0;

    QStringList LinesOfKind(int kind) const
    {
        QStringList lines;
        for (const auto& entry : log)
            if (entry.first == kind)
                lines << entry.second;
        return lines;
    }

protected:
    std::intptr_t onMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        switch (msg) {
        case CFtpPersistentSession::kMsgSocketEvent:
            if (session != nullptr)
                session->OnSocketMessage(wParam, lParam);
            return 0;
        case CFtpPersistentSession::kMsgLogLine:
            if (session != nullptr)
                for (auto& line : session->TakeLogLines())
                    log.append(std::move(line));
            return 0;
        case CFtpPersistentSession::kMsgRequestEnded:
            ++ended;
            return 0;
        case CFtpPersistentSession::kMsgRequestStarted:
            ++started;
            return 0;
        default:
            return platform::MessageWindow::onMessage(msg, wParam, lParam);
        }
    }
};

class FtpHarnessServices : public FtpSessionServices
{
public:
    platform::WindowHandle window = 0;
    QStringList hostTypes{"UNIX", "MVS", "Windows_NT", "VMS"};
    std::deque<QString> prompts; // answers; none left: the prompt is cancelled
    QStringList warnings;
    QStringList droppedDescriptions;
    QStringList traces;
    CFtpTlsContexts contexts;
    FtpUserInterface* windows = nullptr; // asked about certificates; none: refused
    std::function<void()> whilePrompting;  // runs while a prompt is open, as its dialog would

    void Trace(const QString& text) override { traces.append(text); }

    platform::WindowHandle MainWindow() override { return window; }
    SSL_CTX* TlsContext(uint32_t mode) override { return contexts.ForTlsMode(mode); }
    int32_t FindHostTypeByName(const QString& text) override
    {
        for (int i = 0; i < hostTypes.size(); ++i)
            if (text.startsWith(hostTypes[i], Qt::CaseInsensitive))
                return i;
        return -1;
    }
    int32_t FindHostTypeInText(const QString& text) override
    {
        for (int i = 0; i < hostTypes.size(); ++i)
            if (!text.isEmpty() && text.contains(hostTypes[i], Qt::CaseInsensitive))
                return i;
        return -1;
    }
    bool IsTextExtension(const QString& extension) override
    {
        return extension.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
    }
    bool PromptText(const QString&, const QString&, bool, QString& answer) override
    {
        if (whilePrompting)
            whilePrompting();
        if (prompts.empty())
            return false;
        answer = prompts.front();
        prompts.pop_front();
        return true;
    }
    void ShowWarning(const QString& text) override { warnings << text; }
    bool ConfirmCertificate(SSL* tls, long verifyResult) override
    {
        return windows != nullptr && windows->ConfirmCertificate(tls, verifyResult);
    }
    void DropFolderDescription(const QString& folder) override { droppedDescriptions << folder; }
};

// A session with its window and services, its profile pointed at 127.0.0.1:port.
class FtpSessionHarness
{
public:
    explicit FtpSessionHarness(unsigned port)
    {
        InstallFtpStringTables();
        services.window = window.handle();
        session.SetServices(&services);
        window.session = &session;
        session.ResetToDefaults();
        session.Profile().host = QStringLiteral("127.0.0.1");
        session.Profile().port = uint16_t(port);
        session.Profile().user = QStringLiteral("bob");
        session.SetPassword(QStringLiteral("s3cret"));
        session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive);
    }

    // Submits the request and waits for its end; false when it did not end in time.
    bool Run(const CFtpRequest& request)
    {
        const int endedBefore = window.ended;
        session.CompletionEvent().Reset();
        if (session.SubmitRequest(request) != 200)
            return false;
        const bool done = platform::pumpUntil(
            [&] {
                return request.IsBlocking() ? session.CompletionEvent().IsSet()
                                            : window.ended > endedBefore;
            },
            kPatience);
        session.ClearBusy();
        // Let what is already on its way (closes, log lines) arrive.
        platform::pumpUntil([] { return false; }, 30);
        return done;
    }
    bool Run(int32_t type, const QString& text = QString(), const QString& text2 = QString())
    {
        CFtpRequest request(type);
        request.text = text;
        request.text2 = text2;
        return Run(request);
    }

    FtpHarnessWindow window;
    FtpHarnessServices services;
    CFtpPersistentSession session;
};
