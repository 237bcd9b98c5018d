// bench_ftp_listing: how long a remote folder of many entries (20,000 unless a number is given)
// takes from the LIST request to the filled remote file list, against vsftpd on 127.0.0.1.
//
// The folder is listed three times, each time from the server (a refresh, which the folder cache
// does not answer); each run is split into the server's part with the parse and sort into a
// listing (request to the listing built) and the fill of the pane's list (rows, icons, size and
// date texts), all on the GUI thread as the program does it. The fastest run counts. It also parses and sorts the listing's text and fills the list once more, each
// alone.
//
// It measures and prints; it asserts nothing about time.
// Usage: bench_ftp_listing [entries]

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/engine/listing/CSortedFileList.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/ui/CRemoteFileListCtrl.h"
#include "orvaneftp/ui/CRemoteFileListView.h"
#include "orvaneftp/ui/FtpUiStrings.h"
#include "orvaneftp/ui/tests/RecordingFilePaneHost.h"
#include "platform/MessagePump.h"
#include "bench/BenchVsftpd.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// The windows' side of the bench: the view hints go to the function the run sets.
class HintedWindows : public FtpScriptedWindows
{
public:
    void UpdateViews(FtpViewHint hint, uint32_t slot) override
    {
        if (onHint)
            onHint(hint, int(slot));
    }

    std::function<void(FtpViewHint hint, int slot)> onHint;
};

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    VsftpdServer server;
    if (!StartBenchVsftpd("bench_ftp_listing", server))
        return 1;
    const QString folder = server.uploadFolder() + "/many";
    QDir().mkpath(folder);
    const char* extensions[] = {".txt", ".bin", ".c", ".png", ".tar.gz", ".pdf", ""};
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/entry%1%2").arg(i, 6, 10, QChar(u'0')).arg(extensions[i % 7]));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(QByteArray(i % 97, 'x'));
    }

    FtpAppSandbox sandbox;
    InstallFtpUiStringTables();
    if (!sandbox.app.InitInstance({}, 0))
        return 1;
    CFtpDoc doc(sandbox.app);
    CFtpDocWindow window(sandbox.app, doc);
    RecordingFilePaneHost host;
    CRemoteFileListView view(sandbox.app, doc, host, nullptr);
    view.resize(800, 600);
    QElapsedTimer clock;
    qint64 listedAt = -1, shownAt = -1, builtMs = -1;
    int shownRows = 0;
    HintedWindows windows;
    sandbox.app.SetUserInterface(&windows);
    windows.onHint = [&](FtpViewHint code, int slot) {
        if (code != CFtpDoc::kHintRemote)
            return;
        listedAt = clock.elapsed();
        view.OnUpdate(code, slot);
        shownAt = clock.elapsed();
        shownRows = view.List(slot).Model().Count();
    };
    const int slot = doc.AllocateSessionSlot();
    CFtpPersistentSession& session = doc.Session(slot);
    session.ResetToDefaults();
    session.Profile().name = "bench";
    session.Profile().host = "127.0.0.1";
    session.Profile().port = uint16_t(server.port());
    session.Profile().user = "anonymous";
    session.SetPassword("bench@localhost");
    session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive);
    doc.SetActiveSession(slot);
    doc.ConnectSession(session, false);
    if (!platform::pumpUntil([&] { return shownRows > 0 && !session.IsBusy(); }, 60000)) {
        std::printf("bench_ftp_listing: no listing: %s\n", qPrintable(server.describe()));
        return 1;
    }
    // Into the folder first (its listing then stands in the folder cache, which a change of
    // folder answers from); each run below lists it from the server.
    shownRows = 0;
    doc.ChangeRemoteFolder("/pub/many/");
    if (!platform::pumpUntil([&] { return shownRows >= count && !session.IsBusy(); }, 120000)) {
        std::printf("bench_ftp_listing: the folder showed %d rows\n", shownRows);
        return 1;
    }
    qint64 bestServer = -1, bestShow = -1, bestTotal = -1;
    for (int run = 0; run < 3; ++run) {
        shownRows = 0;
        clock.start();
        doc.ListRemoteFolder(session.m_currentFolder, 0);
        if (!platform::pumpUntil([&] { return shownRows >= count && !session.IsBusy(); }, 120000)) {
            std::printf("bench_ftp_listing: run %d showed %d rows\n", run, shownRows);
            return 1;
        }
        const qint64 total = shownAt;
        if (bestTotal < 0 || total < bestTotal) {
            bestTotal = total;
            bestServer = listedAt;
            bestShow = shownAt - listedAt;
        }
    }
    // The parse and sort alone (of the last listing's text: the session's own list of it is
    // parsed already), and the fill alone.
    QElapsedTimer part;
    part.start();
    CSortedFileList* listing = CSortedFileList::FromListingText(
        session.ListingText(), sandbox.app.HostTypes(), session.Profile().hostType);
    builtMs = part.elapsed();
    const int parsedEntries = listing->Count();
    part.restart();
    view.List(slot).SetListing("/pub/many/", listing);
    const qint64 fillMs = part.elapsed();
    std::printf("bench_ftp_listing: a folder of %d entries into the remote list\n", count);
    std::printf("  request to shown list: %lld ms (listing and parse %lld ms, list fill %lld ms)\n",
                (long long)bestTotal, (long long)bestServer, (long long)bestShow);
    std::printf("  parse and sort alone: %lld ms (%d entries), list fill alone: %lld ms, rows %d\n",
                (long long)builtMs, parsedEntries, (long long)fillMs,
                view.List(slot).Model().Count());
    sandbox.app.SetUserInterface(&sandbox.windows);
    return 0;
}
