#pragma once
// The FTP client's document with its command side, for the peer tests that run a session's
// transfer queue: the application in its sandbox with the peer tests' windows, the document, its
// window and command side, a local folder, the log lines, and the runs of a slot's queue counted;
// the requests of uploads and downloads, and folders of files to upload.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/engine/commands/CFtpCommandRunner.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "platform/CommandTarget.h"
#include "platform/MessagePump.h"
#include "testsupport/Patience.h"
#include "testsupport/TestFiles.h"
#include "tests/peers/FtpPeerWindows.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class FtpQueueDocRig : protected FtpAppSandbox, public platform::CommandTarget
{
protected:
    bool onCommand(std::uint32_t, int, void*) override { return true; }

    // The application started and the document made; a failure is reported to the running test.
    void SetUpDocument()
    {
        ASSERT_TRUE(app.InitInstance({}, 0));
        app.SetUserInterface(&peerWindows);
        doc = std::make_unique<CFtpDoc>(app);
        window = std::make_unique<CFtpDocWindow>(app, *doc);
        commands = std::make_unique<CFtpCommandRunner>(*doc);
        window->SetCommandTarget(this);
        ASSERT_TRUE(doc->SetLocalFolder(local.path()));
    }

    // Counts the runs of the slot's queue and keeps the last one's result. With asTheProgram the
    // command side's own handling of a run's end (the panes shown anew, the remote list listed
    // again) comes first, as in the program.
    void WatchRuns(int slot, bool asTheProgram = false)
    {
        std::function<void(int32_t)> own = asTheProgram ? commands->Queue(slot).onRunEnded : nullptr;
        commands->Queue(slot).onRunEnded = [this, own](int32_t result) {
            if (own)
                own(result);
            ++runs;
            worst = result;
        };
    }

    std::string Log() const { return log.join(u'\n').toStdString(); }

    // Starts a run of the slot's queue (watched by WatchRuns) and waits for its end, and for the
    // last lines of its log.
    bool RunQueue(int slot, const FtpTransferRequest& request, FtpQueueProgress* progress)
    {
        const int before = runs;
        commands->Queue(slot).Start(request, progress);
        const bool ended = platform::pumpUntil([&] { return runs > before; }, kPatience * 3);
        platform::pumpUntil([] { return false; }, 50);
        return ended;
    }

    // Whether the session is free for the next run: connected, and no request running.
    bool SessionFree(int slot)
    {
        CFtpPersistentSession& session = doc->Session(slot);
        return platform::pumpUntil([&] { return session.IsConnected() && !session.IsBusy(); }, kPatience);
    }

    // The log lines that match the pattern.
    int LogCount(const QString& pattern) const { return int(log.filter(QRegularExpression(pattern)).size()); }

    // A download of remote paths (folders marked) into the local folder; the files with the size
    // the remote list gives them (0: not known).
    static FtpTransferRequest Download(const QList<QPair<QString, bool>>& paths, const QString& target,
                                       uint32_t fileSize = 0)
    {
        CFtpDataSource list;
        for (const auto& [path, folder] : paths)
            list.AddRemoteFile("peer", "127.0.0.1", path, folder ? 0 : fileSize, 0, folder ? 0x10 : 0, 0, false, 1);
        return {.list = list.RenderData(CFtpDataSource::kFtpDropFiles),
                .format = CFtpDataSource::kFtpDropFiles,
                .target = target};
    }

    // An upload of local files or folders into the remote folder.
    static FtpTransferRequest Upload(const QStringList& paths, const QString& target)
    {
        CFtpDataSource list;
        for (const QString& path : paths)
            EXPECT_TRUE(list.AddLocalFile(path, CFtpDataSource::kDropCopy)) << path.toStdString();
        return {.list = list.RenderData(CFtpDataSource::kHdrop),
                .format = CFtpDataSource::kHdrop,
                .target = target,
                .upload = true};
    }

    // Bytes that differ all along, so that a part sent twice or left out shows.
    static QByteArray Numbered(qsizetype size)
    {
        QByteArray bytes;
        for (int i = 0; bytes.size() < size; ++i)
            bytes += QByteArray::number(i) + ' ';
        bytes.truncate(size);
        return bytes;
    }
    // The bytes of a file of a folder to be uploaded: 200 KB that differ all along, then its name.
    static QByteArray NamedBytes(const QString& name) { return Numbered(200 << 10) + name.toLatin1(); }
    // The folder made with the named files, each holding its NamedBytes.
    static void WriteNamedFiles(const QString& folder, const QStringList& names)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& name : names)
            testfiles::writeBytes(folder + u'/' + name, NamedBytes(name));
    }

    FtpPeerWindows peerWindows;
    QTemporaryDir local;
    std::unique_ptr<CFtpDoc> doc;
    std::unique_ptr<CFtpDocWindow> window;
    std::unique_ptr<CFtpCommandRunner> commands;
    QStringList& log = peerWindows.logLines;
    int runs = 0;
    int32_t worst = 0;
};
