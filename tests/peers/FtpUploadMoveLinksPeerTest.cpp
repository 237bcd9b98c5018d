// A move upload (a cut pasted into the remote pane) of a folder holding the user's own links to a
// folder and to a file elsewhere, and of such links named alone, through a session's transfer
// queue against pyftpdlib on 127.0.0.1: the files the links lead to are sent as any other, and
// never removed; each link goes as a link once all it leads to was sent whole, else it stays and
// the log says so. On a server 150 ms away; with a file the link leads to refused at its replace
// question or left out as not newer; cancelled at such a question half way and taken up again
// (also after a file it leads to was refused before the cancel); and with a second move added to
// the run while it goes on.

#include "orvaneftp/engine/protocol/FtpResultCode.h"
#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "platform/MessagePump.h"
#include "testsupport/Patience.h"
#include "testsupport/TestFiles.h"
#include "tests/peers/FtpPeerSlot.h"
#include "tests/peers/FtpQueueDocRig.h"
#include "tests/peers/FtpShownRun.h"
#include "tests/peers/FtpSlowReplyRelay.h"
#include "tests/peers/PyftpdlibServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The session's upload options (the download options one byte higher).
constexpr uint32_t kMoveUpSubfolders = CFtpQueue::kOptionSubfolders << 8;
constexpr uint32_t kMoveUpNewerOnly = CFtpQueue::kOptionNewerOnly << 8;
constexpr uint32_t kMoveUpIgnoreErrors = CFtpQueue::kOptionIgnoreErrors << 8;

// What the user's links lead to, and what the server gets of a move of everything.
const QStringList kLinkedAway = {"away/", "away/file.txt", "away/folder/", "away/folder/a.txt", "away/folder/deep/",
                           "away/folder/deep/b.txt"};
const QStringList kLinkedAllSent = {"dir-alone/a.txt", "dir-alone/deep/b.txt", "file-alone", "moved/dir-link/a.txt",
                              "moved/dir-link/deep/b.txt", "moved/file-link", "moved/plain.txt", "moved/sub/c.txt"};

class FtpUploadMoveLinksPeerTest : public ::testing::Test, protected FtpQueueDocRig
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(PyftpdlibServer::missing(), QString());
        SetUpDocument();
        QString error;
        ASSERT_TRUE(server.start(PyftpdlibServer::Tls::Plain, error)) << error.toStdString();
        ASSERT_NO_FATAL_FAILURE(LayOut());
    }

    // A slot logged in to pyftpdlib, directly or through a relay whose replies come 150 ms late;
    // files on the server replaced only when the user agrees.
    int Connect(uint32_t options, bool far = false)
    {
        unsigned port = server.port();
        if (far) {
            relay = std::make_unique<FtpSlowReplyRelay>(server.port());
            EXPECT_NE(relay->port(), 0u);
            port = relay->port();
        }
        const int slot = ConnectPeerSlot(*doc, port, server.userName(), server.password(),
                                         CFtpPersistentSession::kOptionPassive | kMoveUpSubfolders | options,
                                         [this] { return Log(); });
        doc->Session(slot).SetOptionWord(CFtpQueue::kConfirmRemote | CFtpQueue::kNeverRemote, CFtpQueue::kConfirmRemote);
        WatchRuns(slot, true);
        return slot;
    }

    // In the local folder: away/ (folder/ with a.txt and deep/b.txt, and file.txt), where the
    // user's links lead; moved/ (plain.txt, sub/c.txt, dir-link to away/folder, file-link to
    // away/file.txt); the links dir-alone and file-alone beside it, leading there too.
    void LayOut()
    {
        for (const char* folder : {"away/folder/deep", "moved/sub"})
            ASSERT_TRUE(QDir().mkpath(Local(folder)));
        for (const char* file : {"away/folder/a.txt", "away/folder/deep/b.txt", "away/file.txt", "moved/plain.txt",
                                 "moved/sub/c.txt"})
            ASSERT_TRUE(testfiles::writeBytes(Local(file), Bytes(file)));
        for (const auto& [link, to] : {std::pair{"moved/dir-link", "away/folder"}, std::pair{"moved/file-link", "away/file.txt"},
                                       std::pair{"dir-alone", "away/folder"}, std::pair{"file-alone", "away/file.txt"}})
            ASSERT_TRUE(QFile::link(Local(to), Local(link))) << link;
    }

    QString Local(const QString& name) const { return local.filePath(name); }
    // The bytes of the file laid out at the name (what a link leads to: the name it has in away/).
    static QByteArray Bytes(const QString& name) { return Numbered(70 << 10) + name.toLatin1(); }
    static QString LaidOutAs(const QString& sent)
    {
        QString name = sent;
        for (const auto& [link, to] : {std::pair{"moved/dir-link/", "away/folder/"}, std::pair{"dir-alone/", "away/folder/"}}) {
            if (name.startsWith(QLatin1String(link)))
                name = to + name.mid(qsizetype(strlen(link)));
        }
        if (name == "moved/file-link" || name == "file-alone")
            name = "away/file.txt";
        return name;
    }

    // A move upload of the local names into the server's root.
    static FtpTransferRequest MoveUp(const QStringList& paths)
    {
        FtpTransferRequest request = Upload(paths, "/");
        request.move = true;
        return request;
    }
    QStringList AllNames() const { return {Local("moved"), Local("dir-alone"), Local("file-alone")}; }

    // What the links lead to keeps every byte; the server has each file of `sent` whole.
    void ExpectAwayWholeAndSent(const QStringList& sent)
    {
        EXPECT_EQ(Lines(NamesBelow(local.path()).filter(QRegularExpression("^away/"))), Lines(kLinkedAway));
        for (const QString& name : kLinkedAway) {
            if (!name.endsWith(u'/')) {
                EXPECT_EQ(testfiles::readBytes(Local(name)), Bytes(name)) << name.toStdString();
            }
        }
        for (const QString& name : sent)
            EXPECT_EQ(testfiles::readBytes(server.root() + u'/' + name), Bytes(LaidOutAs(name))) << name.toStdString();
    }
    // The names left in the local folder, but away/'s.
    QStringList Left() const
    {
        QStringList names = NamesBelow(local.path());
        names.removeIf([](const QString& name) { return name.startsWith("away/"); });
        return names;
    }
    // Every name below the folder, a link's own name (folders end in "/"), sorted.
    static QStringList NamesBelow(const QString& folder)
    {
        QStringList names;
        QList<QString> pending = {folder};
        while (!pending.isEmpty()) {
            const QString at = pending.takeFirst();
            for (const QFileInfo& entry :
                 QDir(at).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                const bool isFolder = entry.isDir() && !entry.isSymLink();
                names << QDir(folder).relativeFilePath(entry.filePath()) + (isFolder ? "/" : "");
                if (isFolder)
                    pending << entry.filePath();
            }
        }
        names.sort();
        return names;
    }
    // The lines sorted, one a blank apart, as a failure shows them.
    static std::string Lines(QStringList lines)
    {
        lines.sort();
        return lines.join(u' ').toStdString();
    }
    QString KeptLine(const QString& link) const
    {
        return "The source " + Local(link) + " is kept: it is a link, and not all it leads to was copied";
    }
    QStringList KeptLines() const { return log.filter(QRegularExpression("^The source .* is kept")); }

    PyftpdlibServer server;
    std::unique_ptr<FtpSlowReplyRelay> relay;
};

// Moved whole, quietly, on a server 150 ms away: the server gets every file, what the links lead
// to stays whole, the links go as links, and the folders stay as a move upload leaves them. A file
// the folder link leads to that the server holds already, refused (No, in the background with
// "Ignore errors"), or left out as not newer, keeps that link (and the other link to the same
// folder, which sent it whole, goes); refused in the background without "Ignore errors", it ends
// the run, and both links stay.
TEST_F(FtpUploadMoveLinksPeerTest, TheFilesLinksLeadToAreSentAndNeverRemoved)
{
    const struct
    {
        const char* road;
        uint32_t options;
        // The replace bits of the session's option word.
        uint32_t replace;
        bool far;
        // On the server before, with bytes of its own (a day in the future: newer).
        QString there;
        QStringList sent;
        // Left in the local folder, but away/; the links among them kept, each said once.
        QStringList left;
        QStringList kept;
    } roads[] = {
        {"whole, a server 150 ms away", 0, CFtpQueue::kConfirmRemote, true, {}, kLinkedAllSent, {"moved/", "moved/sub/"}, {}},
        {"refused at its replace question, ignoring errors", kMoveUpIgnoreErrors, CFtpQueue::kConfirmRemote, false,
         "moved/dir-link/a.txt", kLinkedAllSent.filter(QRegularExpression("^(?!moved/dir-link/a.txt)")),
         {"moved/", "moved/dir-link", "moved/sub/"}, {"moved/dir-link"}},
        {"not newer", kMoveUpNewerOnly, 0, false, "dir-alone/deep/b.txt",
         kLinkedAllSent.filter(QRegularExpression("^(?!dir-alone/deep/b.txt)")), {"dir-alone", "moved/", "moved/sub/"},
         {"dir-alone"}},
        {"refused at its replace question", 0, CFtpQueue::kConfirmRemote, false, "moved/dir-link/a.txt",
         {"file-alone", "moved/file-link", "moved/plain.txt"},
         {"dir-alone", "moved/", "moved/dir-link", "moved/sub/", "moved/sub/c.txt"}, {"dir-alone", "moved/dir-link"}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        ASSERT_TRUE(QDir(server.root()).removeRecursively() && QDir().mkpath(server.root()));
        if (!road.there.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(server.root() + u'/' + road.there).path()));
            ASSERT_TRUE(testfiles::writeBytes(server.root() + u'/' + road.there, "there before"));
            const struct timespec later[2] = {{::time(nullptr) + 86400, 0}, {::time(nullptr) + 86400, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(server.root() + u'/' + road.there).constData(), later, 0), 0);
        }
        const int slot = Connect(road.options, road.far);
        doc->Session(slot).SetOptionWord(CFtpQueue::kConfirmRemote | CFtpQueue::kNeverRemote, road.replace);
        log.clear();
        ASSERT_TRUE(RunQueue(slot, MoveUp(AllNames()), nullptr)) << Log();
        ExpectAwayWholeAndSent(road.sent);
        EXPECT_EQ(Lines(Left()), Lines(road.left)) << Log();
        QStringList said;
        for (const QString& link : road.kept)
            said << KeptLine(link);
        EXPECT_EQ(Lines(KeptLines()), Lines(said)) << Log();
        if (!road.there.isEmpty()) {
            EXPECT_EQ(testfiles::readBytes(server.root() + u'/' + road.there), "there before");
        }
        for (const QString& link : road.kept)
            EXPECT_EQ(QFileInfo(Local(link)).symLinkTarget().toStdString(), Local("away/folder").toStdString());
        ASSERT_TRUE(QDir(local.path()).removeRecursively() && QDir().mkpath(local.path()));
        ASSERT_NO_FATAL_FAILURE(LayOut());
    }
}

// In the window, the question about a file the folder link leads to is answered Cancel: the run
// stops, both links to the folder stay (the log says so), nothing they lead to goes; the same move
// again, with Yes to All, takes the run up where it stopped and moves the rest, the links as links.
// A file it leads to refused (No) before the Cancel keeps its link also after the run taken up
// again, whose other link goes.
TEST_F(FtpUploadMoveLinksPeerTest, ACancelledMoveKeepsTheLinksUntilAllTheyLeadToWasSent)
{
    const struct
    {
        const char* road;
        QStringList there;
        QList<int> answers;
        QStringList kept;
    } roads[] = {
        {"Cancel", {"moved/dir-link/a.txt"}, {FtpQueueHost::kReplaceCancel}, {}},
        {"No, then Cancel", {"moved/dir-link/a.txt", "moved/dir-link/deep/b.txt"},
         {FtpQueueHost::kReplaceNo, FtpQueueHost::kReplaceCancel}, {"moved/dir-link"}},
    };
    const int slot = Connect(0);
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        ASSERT_TRUE(QDir(server.root()).removeRecursively() && QDir().mkpath(server.root() + "/moved/dir-link/deep"));
        for (const QString& name : road.there)
            ASSERT_TRUE(testfiles::writeBytes(server.root() + u'/' + name, "there before"));
        FtpShownRun shown;
        peerWindows.replaceAnswers = road.answers;
        log.clear();
        ASSERT_TRUE(RunQueue(slot, MoveUp(AllNames()), &shown)) << Log();
        EXPECT_EQ(worst, CFtpQueue::kStopped) << Log();
        EXPECT_TRUE(peerWindows.replaceAnswers.isEmpty()) << Log();
        ExpectAwayWholeAndSent({});
        for (const char* link : {"moved/dir-link", "dir-alone"}) {
            EXPECT_EQ(QFileInfo(Local(link)).symLinkTarget().toStdString(), Local("away/folder").toStdString());
            EXPECT_EQ(log.count(KeptLine(link)), 1) << Log();
        }
        ASSERT_TRUE(SessionFree(slot)) << Log();

        peerWindows.replaceAnswers = {FtpQueueHost::kReplaceYesToAll};
        log.clear();
        ASSERT_TRUE(RunQueue(slot, MoveUp(AllNames()), &shown)) << Log();
        EXPECT_EQ(LogCount("Cannot restart"), 0) << Log();
        QStringList sent = kLinkedAllSent;
        if (!road.kept.isEmpty()) {
            sent.removeOne("moved/dir-link/a.txt");
            EXPECT_EQ(testfiles::readBytes(server.root() + "/moved/dir-link/a.txt"), "there before");
        }
        ExpectAwayWholeAndSent(sent);
        QStringList left = QStringList({"moved/", "moved/sub/"}) + road.kept;
        left.sort();
        EXPECT_EQ(Lines(Left()), Lines(left)) << Log();
        QStringList said;
        for (const QString& link : road.kept)
            said << KeptLine(link);
        EXPECT_EQ(Lines(KeptLines()), Lines(said)) << Log();
        ASSERT_TRUE(SessionFree(slot)) << Log();
        ASSERT_TRUE(QDir(local.path()).removeRecursively() && QDir().mkpath(local.path()));
        ASSERT_NO_FATAL_FAILURE(LayOut());
    }
}

// A second move given while the first runs on a server 150 ms away goes into the same run: the
// links of both go as links, and nothing they lead to.
TEST_F(FtpUploadMoveLinksPeerTest, ASecondMoveAddedToTheRunMovesOnlyItsLinks)
{
    const int slot = Connect(0, true);
    log.clear();
    const int before = runs;
    commands->Queue(slot).Start(MoveUp({Local("moved")}), nullptr);
    ASSERT_TRUE(commands->Queue(slot).IsRunning());
    commands->Queue(slot).Start(MoveUp({Local("dir-alone"), Local("file-alone")}), nullptr);
    ASSERT_TRUE(platform::pumpUntil([&] { return runs > before; }, kPatience * 3)) << Log();
    EXPECT_EQ(runs, before + 1) << Log();
    EXPECT_TRUE(FtpResultCode::IsSuccess(worst)) << worst << "\n" << Log();
    ExpectAwayWholeAndSent(kLinkedAllSent);
    EXPECT_EQ(Lines(Left()), "moved/ moved/sub/") << Log();
    EXPECT_EQ(Lines(KeptLines()), "") << Log();
}

} // namespace
