// The news check against Python's http.server over TLS with a test CA: off without an address,
// the first start only schedules, a due check shows a newer message and schedules by its
// frequency, the same news shows nothing, the box stops further checks even on Cancel, and an
// untrusted server shows nothing and leaves the schedule.
#include "termora/dialogs/CNewsDialog.h"
#include "termora/shell/CGetNews.h"
#include "tests/peers/HttpPeers.h"

#include "platform/AppBase.h"
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "platform/StringTable.h"
#include "termora/shell/TermoraStrings.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/FakeUrlHandler.h"
#include "testsupport/PeerRequired.h"

#include <QCheckBox>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

const QString kSection = QStringLiteral("Release 4.0\\Settings");
const QDate kToday(2026, 3, 10);

class NewsCheckPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallTermoraStringTables();
        REQUIRE_PEER(HttpPeers::missing());
        QString error;
        ASSERT_TRUE(peers.start(HttpPeers::Https, error)) << error.toStdString();
        news.SetToday([] { return kToday; });
        news.SetFinished([this] { ++finished; });
        previous = platform::setModalDialogHandler([this](QDialog& dialog) {
            auto* shown = dynamic_cast<CNewsDialog*>(&dialog);
            EXPECT_TRUE(shown);
            if (!shown)
                return int(QDialog::Rejected);
            titles << dialog.windowTitle();
            messages << shown->Message()->toPlainText();
            dialog.findChild<QCheckBox*>(ControlName(CNewsDialog::Control::DontCheck))->setChecked(tick);
            return answer;
        });
    }
    void TearDown() override { platform::setModalDialogHandler(previous); }

    void serve(const QByteArray& text) { ASSERT_TRUE(peers.writeFile(QStringLiteral("news.txt"), text)); }
    void configure()
    {
        app.WriteProfileStringEx(QStringLiteral("Configuration"), QStringLiteral("NewsUrl"),
                                 QStringLiteral("https://localhost:%1/news.txt").arg(peers.httpsPort()));
    }
    QString setting(const char* entry)
    {
        return app.GetProfileStringEx(kSection, QString::fromLatin1(entry));
    }
    // Starts a check that is due and waits for its end.
    void runDueCheck()
    {
        app.WriteProfileStringEx(kSection, QStringLiteral("NextUpdateCheck"), QStringLiteral("2026-03-10"));
        const int before = finished;
        ASSERT_TRUE(news.Start(nullptr));
        ASSERT_TRUE(platform::pumpUntil([&] { return finished > before; }, 20000));
    }

    ConfigSandbox sandbox;
    platform::AppBase app;
    HttpPeers peers;
    CGetNews news;
    int finished = 0;
    int answer = QDialog::Accepted;
    bool tick = false;
    QStringList titles, messages;
    platform::ModalDialogHandler previous;
};

const QByteArray kNews = "* comment\n[Other 1.0]\nDate=2099-01-01\nMessage=not ours\n"
                         "  [termora 4.0]  \r\nDate=2026-03-01\nMessage=First line\\nsecond line\n"
                         "Url=https://www.orvane.com/news\nFrequency=30\n[Next]\nDate=2099\n";

TEST_F(NewsCheckPeerTest, ShowsNewerNewsAndSchedulesTheNextCheck)
{
    EnvironmentGuard ca("SSL_CERT_FILE", peers.caFile());
    serve(kNews);
    // No address: nothing at all.
    EXPECT_FALSE(news.Start(nullptr));
    EXPECT_TRUE(setting("NextUpdateCheck").isEmpty());
    configure();
    // The first start only schedules a week ahead.
    EXPECT_FALSE(news.Start(nullptr));
    EXPECT_EQ(setting("NextUpdateCheck"), u"2026-03-17");
    // Not due yet.
    EXPECT_FALSE(news.Start(nullptr));

    FakeUrlHandler browser({QStringLiteral("https")});
    runDueCheck();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], u"First line\nsecond line");
    EXPECT_EQ(titles[0], u"News - Termora");
    EXPECT_EQ(browser.opened, QList<QUrl>({QUrl(QStringLiteral("https://www.orvane.com/news"))}));
    EXPECT_EQ(setting("LastUpdateShown"), u"2026-03-01");
    EXPECT_EQ(setting("NextUpdateCheck"), u"2026-04-09");

    // The same news again: nothing shown, the next check still moves.
    runDueCheck();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(setting("NextUpdateCheck"), u"2026-04-09");

    // Newer news with the box ticked and Cancel: shown, no address opened, no more checks.
    serve("[Termora 4.0]\nDate=2026-03-09\nMessage=<b>Bold</b> <img src=\"https://127.0.0.1:1/x.png\">"
          "<a href=\"javascript:alert(1)\">link</a>\nCaption=Hello\nUrl=https://www.orvane.com/x\n");
    answer = QDialog::Rejected;
    tick = true;
    runDueCheck();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(titles[1], u"Hello");
    EXPECT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(app.GetProfileIntEx(QStringLiteral("Configuration"), QStringLiteral("DisableUpdateCheck"), 0), 1);
    EXPECT_EQ(setting("NextUpdateCheck"), u"2026-03-17");
    app.WriteProfileStringEx(kSection, QStringLiteral("NextUpdateCheck"), QStringLiteral("2026-03-10"));
    EXPECT_FALSE(news.Start(nullptr));
    EXPECT_EQ(setting("NextUpdateCheck"), u"2026-03-17");
}

TEST_F(NewsCheckPeerTest, UntrustedServerOrMissingSectionShowsNothing)
{
    serve(kNews);
    configure();
    {
        // The system's trust only: the test CA's server is refused, the schedule stays.
        EnvironmentGuard none("SSL_CERT_FILE", peers.root() + QStringLiteral("/news.txt"));
        runDueCheck();
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(setting("NextUpdateCheck"), u"2026-03-10");
    }
    EnvironmentGuard ca("SSL_CERT_FILE", peers.caFile());
    serve("[Other 4.0]\nDate=2099-01-01\nMessage=x\n");
    runDueCheck();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(setting("NextUpdateCheck"), u"2026-03-17");
    // A missing file (404) is a failed fetch: the schedule stays.
    app.WriteProfileStringEx(QStringLiteral("Configuration"), QStringLiteral("NewsUrl"),
                             QStringLiteral("https://localhost:%1/none.txt").arg(peers.httpsPort()));
    runDueCheck();
    EXPECT_EQ(setting("NextUpdateCheck"), u"2026-03-10");
}

} // namespace
