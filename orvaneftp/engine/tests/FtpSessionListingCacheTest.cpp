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
