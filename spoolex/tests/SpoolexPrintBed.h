#pragma once
// A Spoolex server that really prints: the application on temporary folders with its own printer
// thread, a window standing in for the main frame that passes the thread's status messages on,
// and the receiver on a free loopback port. Disk-file queues print into the bed's output folder.

#include "platform/MessagePump.h"
#include "spoolex/CPrintJob.h"
#include "spoolex/CPrintQueue.h"
#include "spoolex/CSpoolexApp.h"
#include "spoolex/SpoolexStrings.h"
#include "spoolex/tests/LpdJobSender.h"
#include "spoolex/tests/LpdTestServer.h"
#include "spoolex/tests/PrinterStatusWindow.h"
#include "testsupport/ConfigSandbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>

class SpoolexPrintBed
{
public:
    SpoolexPrintBed()
    {
        InstallSpoolexStringTables();
        app = std::make_unique<CSpoolexApp>();
        app->SetDataFolder(m_root.path() + QStringLiteral("/data/"));
        QDir().mkpath(app->DataFolder());
        QDir().mkpath(outputFolder());
        app->LoadSettings();
        // Its clients all come from the loopback address, each standing for a host of its own.
        app->SetMaxConnectionsPerHost(app->MaxConnections());
        status = std::make_unique<PrinterStatusWindow>(*app);
        printing = app->StartPrinterThread() != nullptr;
        server = std::make_unique<LpdTestServer>(*app);
        listening = server->start();
    }
    ~SpoolexPrintBed()
    {
        server.reset();
        // The window goes first: a status sent while the application stops its thread is dropped.
        status.reset();
        app.reset();
    }

    QString outputFolder() const { return m_root.path() + QStringLiteral("/out/"); }

    // A disk-file queue that prints into the output folder under the name template; extra
    // options add to "print to a file, a new file for each job".
    CPrintQueue* diskQueue(const QString& name, const QString& fileTemplate,
                           std::uint32_t extraOptions)
    {
        CPrintQueue* queue = app->GetOrCreateQueue(name, true);
        queue->SetOptions(CPrintQueue::DiskFile | CPrintQueue::CreateDiskFile | extraOptions);
        queue->SetPrinterFileName(outputFolder() + fileTemplate);
        return queue;
    }

    // Pumps until the printer thread has ended count requests in all (or patience runs out).
    bool waitForFinished(int count, std::uint32_t milliseconds)
    {
        return platform::pumpUntil([&] { return status->finished >= count; }, milliseconds);
    }

    // Sends one job from another thread while this one runs the server; false with the reason.
    bool send(const LpdJobSender::Job& job, LpdJobSender::Break at, QString& failure)
    {
        std::atomic<bool> done{false};
        bool sent = false;
        const unsigned port = server->port();
        std::thread client([&] {
            LpdJobSender sender(port);
            sent = sender.Send(job, at);
            failure = sender.Failure();
            done = true;
        });
        // Bounded: the client's own receive timeout ends it if the server never answers.
        platform::pumpUntil([&] { return done.load(); }, 60000);
        client.join();
        return sent;
    }

    QStringList outputFiles() const
    {
        return QDir(outputFolder()).entryList(QDir::Files, QDir::Name);
    }
    static QStringList spoolFiles(const CPrintQueue* queue)
    {
        return QDir(queue->SpoolFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QByteArray output(const QString& name) const
    {
        QFile file(outputFolder() + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    ConfigSandbox sandbox;
    std::unique_ptr<CSpoolexApp> app;
    std::unique_ptr<PrinterStatusWindow> status;
    std::unique_ptr<LpdTestServer> server;
    bool printing = false;
    bool listening = false;

private:
    QTemporaryDir m_root;
};
