// What a session tells its listing cache, through a recorder: a listing's start (from the cache
// where the request allows it) and its text's arrival, a reset; a listing the cache answers sends
// nothing, and one whose descriptions are read ends only when the cache ends it.

#include "FtpScriptedServer.h"
#include "FtpSessionHarness.h"
#include "RecordingListingCache.h"

#include "orvaneftp/engine/protocol/FtpRequestType.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

namespace Type = FtpRequestType;

class ListingCacheServices : public FtpHarnessServices
{
public:
    QStringList calls;
    QStringList cached;
    RecordingListingCache* cache = nullptr;

    std::unique_ptr<FtpListingCache> MakeListingCache(CFtpPersistentSession& session) override
    {
        auto made = std::make_unique<RecordingListingCache>(session, calls, cached);
        cache = made.get();
        return made;
    }
};

struct CachedListingCase
{
    const char* name;
    int32_t type;           // a pane's listing or a worker's blocking one
    uint32_t number;        // not 0: the request may be answered from the cache
    bool folderCached;
    bool descriptionsOn;
    bool listSent;
    std::vector<const char*> calls;
};

void PrintTo(const CachedListingCase& c, std::ostream* os)
{
    *os << c.name;
}

class FtpSessionListingCache : public ::testing::TestWithParam<CachedListingCase>
{
};

TEST_P(FtpSessionListingCache, TellsItsCacheAndSendsOnlyWhatTheCacheCannotAnswer)
{
    const CachedListingCase& c = GetParam();
    std::vector<FtpScriptedServer::Step> script = FtpScriptedServer::Login();
    if (c.listSent) {
        script.push_back(FtpScriptedServer::Pasv());
        script.push_back(FtpScriptedServer::Transfer(
            "LIST", "150 Here comes the listing", "-rw-r--r-- 1 bob bob 5 Jan 1 2024 a.txt\r\n",
            "226 Directory send OK", false));
    }
    FtpScriptedServer server(script);
    FtpSessionHarness harness(server.port());
    ListingCacheServices services;
    services.window = harness.window.handle();
    if (c.folderCached)
        services.cached << "/pub/";
    harness.session.SetServices(&services);
    ASSERT_NE(services.cache, nullptr);
    constexpr uint32_t kDescriptions = CFtpPersistentSession::kOptionFolderDescriptions;
    harness.session.SetOptionFlags(kDescriptions, c.descriptionsOn ? kDescriptions : 0);
    ASSERT_TRUE(harness.Run(Type::kConnect));
    services.calls.clear();

    CFtpRequest request(c.type);
    request.text = "/pub";
    request.number = c.number;
    QStringList expected;
    for (const char* line : c.calls)
        expected << line;
    const int endedBefore = harness.window.ended;
    harness.session.CompletionEvent().Reset();
    const auto ended = [&] {
        return request.IsBlocking() ? harness.session.CompletionEvent().IsSet()
                                    : harness.window.ended > endedBefore;
    };
    ASSERT_EQ(harness.session.SubmitRequest(request), 200);
    // The request ends, or (descriptions read) the cache was told of the listing's text.
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return ended() || services.calls.size() == expected.size(); }, kPatience));
    EXPECT_EQ(services.calls.join(" | ").toStdString(), expected.join(" | ").toStdString());
    EXPECT_EQ(server.receivedAny("LIST"), c.listSent);
    if (services.cache->holding) {
        // The request runs on while the descriptions are read, and ends when the cache ends it.
        EXPECT_FALSE(ended());
        harness.session.EndHeldRequest(services.cache->held);
    }
    EXPECT_TRUE(platform::pumpUntil(ended, kPatience));
    harness.session.ClearBusy();
    EXPECT_EQ(harness.session.Result(), 200);
    EXPECT_TRUE(server.failure().isEmpty()) << server.failure().constData();

    services.calls.clear();
    harness.session.ResetToDefaults();
    EXPECT_EQ(services.calls.join(" | ").toStdString(), "clear");
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FtpSessionListingCache,
    ::testing::Values(
        CachedListingCase{"TextArrives", Type::kList, 0, true, false, true,
                    {"started /pub/", "arrived /pub/"}},
        CachedListingCase{"AnsweredFromTheCache", Type::kList, 1, true, false, false,
                    {"started /pub/ from the cache"}},
        CachedListingCase{"NotInTheCache", Type::kList, 1, false, false, true,
                    {"started /pub/ from the cache", "arrived /pub/"}},
        CachedListingCase{"DescriptionsRead", Type::kList, 0, false, true, true,
                    {"started /pub/", "arrived /pub/ reading descriptions"}},
        // A worker waits on the completion event, which the reader's own requests would set.
        CachedListingCase{"BlockingListingKeepsDescriptions", Type::kListBlocking, 0, false, true, true,
                    {"started /pub/", "arrived /pub/ keeping descriptions"}}),
    [](const ::testing::TestParamInfo<CachedListingCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// What a request of this program changes on the server, and the listings the cache forgets.
struct ChangeCase
{
    const char* name;
    int32_t type;
    const char* text;
    const char* text2;
    const char* command;  // the command the server answers last
    const char* reply;
    int hostType;         // -1: as the server's SYST says (Unix)
    std::vector<const char*> calls;
};

void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class FtpSessionChangedListings : public ::testing::TestWithParam<ChangeCase>
{
};

// The folder a changed name lies in is forgotten, and the name as a folder with all below it (a
// folder removed or renamed); a refused change forgets nothing. Names that are no paths (MVS)
// forget every folder. A connect starts with none kept.
TEST_P(FtpSessionChangedListings, ForgetsTheFoldersAChangeReaches)
{
    const ChangeCase& c = GetParam();
    std::vector<FtpScriptedServer::Step> script = FtpScriptedServer::Login();
    if (c.type == Type::kRename)
        script.push_back(FtpScriptedServer::Answer("RNFR", "350 ready for the new name"));
    script.push_back(FtpScriptedServer::Answer(c.command, c.reply));
    FtpScriptedServer server(script);
    FtpSessionHarness harness(server.port());
    ListingCacheServices services;
    services.window = harness.window.handle();
    harness.session.SetServices(&services);
    ASSERT_TRUE(harness.Run(Type::kConnect));
    EXPECT_EQ(services.calls.join(" | ").toStdString(), "clear");
    services.calls.clear();
    harness.session.m_currentFolder = "/pub/";
    if (c.hostType >= 0)
        harness.session.Profile().hostType = c.hostType;

    ASSERT_TRUE(harness.Run(c.type, QString::fromLatin1(c.text), QString::fromLatin1(c.text2)));
    QStringList expected;
    for (const char* line : c.calls)
        expected << line;
    EXPECT_EQ(services.calls.join(" | ").toStdString(), expected.join(" | ").toStdString());
    EXPECT_TRUE(server.failure().isEmpty()) << server.failure().constData();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FtpSessionChangedListings,
    ::testing::Values(
        ChangeCase{"FolderMadeHere", Type::kMkd, "new", "", "MKD new", "257 \"/pub/new\" created", -1,
                   {"drop /pub/", "drop below /pub/new/"}},
        ChangeCase{"FileDeletedByPath", Type::kDele, "/pub/a.txt", "", "DELE /pub/a.txt", "250 deleted", -1,
                   {"drop /pub/", "drop below /pub/a.txt/"}},
        ChangeCase{"FolderRemovedBelow", Type::kRmdBlocking, "sub/inner/", "", "RMD sub/inner/", "250 removed", -1,
                   {"drop /pub/sub/", "drop below /pub/sub/inner/"}},
        ChangeCase{"RenamedIntoAnotherFolder", Type::kRename, "old", "/other/new", "RNTO /other/new",
                   "250 renamed", -1,
                   {"drop /pub/", "drop below /pub/old/", "drop /other/", "drop below /other/new/"}},
        ChangeCase{"ModeChanged", Type::kSiteChmod, "644 sub/a.txt", "", "SITE CHMOD 644 sub/a.txt", "200 ok", -1,
                   {"drop /pub/sub/", "drop below /pub/sub/a.txt/"}},
        ChangeCase{"UsersOwnCommandForgetsAll", Type::kLiteral, "SITE UMASK 022", "", "SITE UMASK", "200 ok", -1,
                   {"clear"}},
        // A name holding "..", "." or "//" is the path the server resolves it to.
        ChangeCase{"FolderMadeInTheParent", Type::kMkd, "../new", "", "MKD ../new", "257 \"/new\" created", -1,
                   {"drop /", "drop below /new/"}},
        ChangeCase{"FileDeletedThroughDot", Type::kDele, "./sub/./a.txt", "", "DELE ./sub/./a.txt", "250 deleted", -1,
                   {"drop /pub/sub/", "drop below /pub/sub/a.txt/"}},
        ChangeCase{"FolderRemovedThroughDoubleSlashes", Type::kRmdBlocking, "/pub//sub//inner/", "",
                   "RMD /pub//sub//inner/", "250 removed", -1, {"drop /pub/sub/", "drop below /pub/sub/inner/"}},
        ChangeCase{"RenamedFromAboveTheRoot", Type::kRename, "../../../old", "sub/../new", "RNTO sub/../new",
                   "250 renamed", -1, {"drop /", "drop below /old/", "drop /pub/", "drop below /pub/new/"}},
        ChangeCase{"RefusedChangesNothing", Type::kDele, "a.txt", "", "DELE a.txt", "550 not allowed", -1, {}},
        ChangeCase{"DataSetNamesForgetAll", Type::kMkd, "NEW.PDS", "", "MKD NEW.PDS", "257 created", 1,
                   {"clear"}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

} // namespace
