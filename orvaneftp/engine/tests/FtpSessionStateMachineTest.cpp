// Reply sequences through the session's state machine against a scripted server on 127.0.0.1:
// the login in its forms, multi-line replies, transient and permanent refusals at each step,
// refused TLS, listings, the busy flag and arguments that would smuggle a second command.

#include "FtpScriptedServer.h"
#include "FtpSessionHarness.h"

#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/protocol/FtpResultCode.h"
#include "orvaneftp/engine/protocol/FtpSessionState.h"
#include "testsupport/ClosedPort.h"
#include "testsupport/LoopbackFarEnd.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <poll.h>
#include <thread>

namespace {

using ScriptStep = FtpScriptedServer::Step;
namespace Type = FtpRequestType;

// Runs whole FTP conversations between a real session and a scripted server in the same process. A
// test lists the server's steps in the order the session must reach them, starts the server,
// points a harness at its port and runs requests one after another, then reads the result code,
// the log and the server's failure text. A pane's request ends by raising window.ended, a blocking
// one by setting the completion event, and a connect counts as one end as well. Tests that must
// look at a request while it runs submit it themselves and pump the event loop by hand.
std::vector<ScriptStep> SessionLoginScript()
{
    return FtpScriptedServer::Login();
}

// The script is taken by value, so the steps are added to a copy and the caller's own list stays
// as it was.
std::vector<ScriptStep> ScriptThen(std::vector<ScriptStep> script, std::initializer_list<ScriptStep> more)
{
    script.insert(script.end(), more);
    return script;
}

// Logs in; the test goes on with a connected session.
void SessionLogIn(FtpSessionHarness& harness)
{
    // A failed ASSERT leaves this function but not the test that called it, which then goes on
    // without a login.
    ASSERT_TRUE(harness.Run(Type::kConnect));
    ASSERT_EQ(harness.session.Result(), 200);
    ASSERT_TRUE(harness.session.IsConnected());
}

// A connect the server refuses is logged with the system's words for it, not a socket number.
TEST(FtpSessionLogin, RefusedConnectIsLoggedInTheSystemsWords)
{
    const ClosedPort closed;
    FtpSessionHarness harness(closed.port());
    // The second argument is the number of retries. With 0 there is a single attempt, which the
    // count of exactly one "Connection refused" line below relies on.
    harness.session.SetConnectionSettings(30, 0, 30, 0, 0);
    harness.Run(Type::kConnect);
    EXPECT_FALSE(harness.session.IsConnected());
    const QStringList errors = harness.window.LinesOfKind(kLogError);
    EXPECT_EQ(errors.filter("Connection refused").size(), 1) << errors.join(u'|').toStdString();
    // "rc=" would be the mark of a bare error number in the line.
    EXPECT_TRUE(errors.filter("rc=").isEmpty()) << errors.join(u'|').toStdString();
}

TEST(FtpSessionLogin, MultiLineWelcomeThenUserPassSystRest)
{
    // A dash after the code keeps a reply open and a space ends it. The welcome takes three lines
    // and the PASS reply two, and the session must send its next command only after the last of
    // them.
    FtpScriptedServer server({
        FtpScriptedServer::Step{"", "220-Welcome to the test host\r\n220-second line\r\n"
                                    "220 ready\r\n"},
        FtpScriptedServer::Answer("USER bob", "331 password please"),
        FtpScriptedServer::Answer("PASS s3cret", "230-Hello\r\n230 logged in"),
        FtpScriptedServer::Answer("SYST", "215 Windows_NT"),
        FtpScriptedServer::Answer("REST 0", "350 restart ok"),
    });
    FtpSessionHarness harness(server.port());
    ASSERT_TRUE(harness.Run(Type::kConnect));

    EXPECT_EQ(harness.session.Result(), 200);
    EXPECT_TRUE(server.failure().isEmpty()) << server.failure().constData();
    EXPECT_EQ(harness.window.ended, 1);
    // Of the three welcome lines the first is kept, with its code and dash.
    EXPECT_EQ(harness.session.WelcomeText(), "220-Welcome to the test host");
    // The type was automatic, and "Windows_NT" in the SYST reply made it 2.
    EXPECT_EQ(harness.session.Profile().hostType, 2);
    // Set by the 350 to REST 0; a refused REST leaves it off, as the next test shows.
    EXPECT_TRUE(harness.session.RuntimeFlags() & CFtpPersistentSession::kRuntimeRestartPossible);
    // The password never reaches the log; its length shows as stars.
    const QStringList commands = harness.window.LinesOfKind(4);
    EXPECT_TRUE(commands.contains("PASS ******")) << commands.join('|').toStdString();
    // Goes through the log lines of every kind, not just the commands, since a reply or status
    // line could carry the password too.
    for (const auto& entry : harness.window.log)
        EXPECT_FALSE(entry.second.contains("s3cret"));
    // Every state change of the login went to the trace, in order.
    const QStringList expected {"[Idle] -> [Lookup]", "[Lookup] -> [Connecting]",
                                "[Connecting] -> [Welcome]", "[Welcome] -> [User]",
                                "[User] -> [Pass]", "[Pass] -> [LoggedIn]",
                                "[LoggedIn] -> [Syst]", "[Syst] -> [RestZero]"};
    // Compares the first eight changes and leaves open what is traced after REST has been sent.
    EXPECT_EQ(harness.services.traces.mid(0, expected.size()), expected)
        << harness.services.traces.join('|').toStdString();
}

TEST(FtpSessionLogin, KnownHostTypeSkipsSystAndRefusedRestIsNoError)
{
    FtpScriptedServer server({
        FtpScriptedServer::Greeting("220 ready"),
        FtpScriptedServer::Answer("USER bob", "331 password please"),
        FtpScriptedServer::Answer("PASS s3cret", "230 logged in"),
        FtpScriptedServer::Answer("REST 0", "502 REST not implemented"),
    });
    FtpSessionHarness harness(server.port());
    // A host type other than -1 is taken as known, so the login goes from PASS to REST 0 with no
    // SYST between them.
    harness.session.SetHostType(3);
    ASSERT_TRUE(harness.Run(Type::kConnect));
    EXPECT_EQ(harness.session.Result(), 200);
    EXPECT_TRUE(harness.session.IsConnected());
    // The 502 costs the session just the ability to restart transfers; the connect itself still
    // ends with 200.
    EXPECT_FALSE(harness.session.RuntimeFlags() & CFtpPersistentSession::kRuntimeRestartPossible);
    EXPECT_FALSE(server.receivedAny("SYST"));
}

TEST(FtpSessionLogin, RefusedSystTakesTheHostTypeFromTheWelcome)
{
    FtpScriptedServer server({
        FtpScriptedServer::Greeting("220 VMS FTP service ready"),
        FtpScriptedServer::Answer("USER bob", "331 password please"),
        FtpScriptedServer::Answer("PASS s3cret", "230 logged in"),
        FtpScriptedServer::Answer("SYST", "500 unknown command"),
    });
    FtpSessionHarness harness(server.port());
    ASSERT_TRUE(harness.Run(Type::kConnect));
    EXPECT_EQ(harness.session.Result(), 200);
    // With SYST refused, the word VMS in the welcome decides, and gives 3. The 500 does not count
    // against the login.
    EXPECT_EQ(harness.session.Profile().hostType, 3);
    EXPECT_TRUE(harness.session.IsConnected());
}

TEST(FtpSessionLogin, UnknownSystemWarnsOnceAndStaysAutomatic)
{
    FtpScriptedServer server(ScriptThen(
        {
            FtpScriptedServer::Greeting("220 ready"),
            FtpScriptedServer::Answer("USER bob", "331 password please"),
            FtpScriptedServer::Answer("PASS s3cret", "230 logged in"),
            FtpScriptedServer::Answer("SYST", "215 PLAN9 of some kind"),
            FtpScriptedServer::Answer("REST 0", "350 ok"),
        },
        {}));
    FtpSessionHarness harness(server.port());
    ASSERT_TRUE(harness.Run(Type::kConnect));
    // An unknown name leaves the type at -1 rather than falling back to some known system.
    EXPECT_EQ(harness.session.Profile().hostType, -1);
    ASSERT_EQ(harness.services.warnings.size(), 1);
    // The warning opens with the first word after the code: from "215 PLAN9 of some kind" it takes
    // PLAN9.
    EXPECT_TRUE(harness.services.warnings[0].startsWith("PLAN9 is an unknown operating system."));
}

TEST(FtpSessionLogin, AccountAndFirewallTypeTwoSequence)
{
    // Two logins run over one connection: first the firewall's own user and password, then the
    // real user as user@host. ACCT follows the second password, because that is the login the
    // account belongs to.
    FtpScriptedServer server({
        FtpScriptedServer::Greeting("220 proxy ready"),
        FtpScriptedServer::Answer("USER fwuser", "331 firewall password"),
        FtpScriptedServer::Answer("PASS fwpass", "230 through the firewall"),
        FtpScriptedServer::Answer("USER bob@ftp.example", "331 password please"),
        FtpScriptedServer::Answer("PASS s3cret", "230 logged in"),
        FtpScriptedServer::Answer("ACCT acc1", "230 account ok"),
        FtpScriptedServer::Answer("REST 0", "350 ok"),
    });
    FtpSessionHarness harness(server.port());
    // A fixed host type keeps SYST out of the conversation, so the script has no step for it.
    harness.session.SetHostType(0);
    harness.session.Profile().account = "acc1";
    harness.session.SetFirewallSettings(0, "127.0.0.1", QString::number(server.port()), 2,
                                        "fwuser", "fwpass");
    // The session connects to the firewall's address, which is the scripted server. The profile's
    // host is never looked up here; it shows up just as the part after the '@' in the second USER.
    harness.session.Profile().host = "ftp.example";
    ASSERT_TRUE(harness.Run(Type::kConnect));
    EXPECT_EQ(harness.session.Result(), 200);
    EXPECT_TRUE(server.failure().isEmpty()) << server.failure().constData();
    // Passwords and the account reach the log masked, one '*' per character.
    const QStringList commands = harness.window.LinesOfKind(4);
    // "fwpass" and "s3cret" both have six characters, so their masked lines are the same and this
    // finds either one. The loop below makes sure that neither is logged in clear.
    EXPECT_TRUE(commands.contains("PASS ******")) << commands.join('|').toStdString();
    EXPECT_TRUE(commands.contains("ACCT ****")) << commands.join('|').toStdString();
    for (const QString& line : commands) {
        EXPECT_FALSE(line.contains("fwpass") || line.contains("s3cret") || line.contains("acc1"))
            << line.toStdString();
    }
}

TEST(FtpSessionLogin, EmptyPasswordIsAskedFor)
{
    FtpScriptedServer server(SessionLoginScript());
    FtpSessionHarness harness(server.port());
    harness.session.SetPassword(QString());
    // Queues the answer the prompt will give. The login goes on with it as if it had come from the
    // profile.
    harness.services.prompts.push_back("s3cret");
    ASSERT_TRUE(harness.Run(Type::kConnect));
    EXPECT_EQ(harness.session.Result(), 200);
    // Asked for this login only: the profile keeps no password.
    EXPECT_TRUE(harness.session.Password().isEmpty());
}

TEST(FtpSessionLogin, CancelledPasswordPromptEndsTheSession)
{
    FtpScriptedServer server({
        FtpScriptedServer::Greeting("220 ready"),
        FtpScriptedServer::Answer("USER bob", "331 password please"),
    });
    FtpSessionHarness harness(server.port());
    // The password is empty and no answer is queued in prompts, which stands for a user who
    // cancels the question.
    harness.session.SetPassword(QString());
    ASSERT_TRUE(harness.Run(Type::kConnect));
    // A cancelled prompt ends like a permanent refusal, with 911 and the connection closed,
    // although the server itself refused nothing.
    EXPECT_EQ(harness.session.Result(), 911);
    EXPECT_FALSE(harness.session.IsConnected());
    EXPECT_TRUE(harness.window.LinesOfKind(6).contains("Password failure - closing connection"));
    EXPECT_FALSE(server.receivedAny("PASS"));
}

// What the server says while the session waits for the user reaches the log at once, not when
// the question is answered.
TEST(FtpSessionLogin, WhatComesWhileAPromptIsOpenIsLoggedAtOnce)
{
    // Hold stops the script until release() is called, so the 421 cannot arrive before the prompt
    // is open.
    FtpScriptedServer server({
        FtpScriptedServer::Greeting("220 ready"),
        FtpScriptedServer::Answer("USER bob", "331 password please"),
        FtpScriptedServer::Hold(),
        FtpScriptedServer::Greeting("421 Timeout - closing control connection"),
    });
    FtpSessionHarness harness(server.port());
    harness.session.SetPassword(QString());
    bool seenWhileOpen = false;
    // Called while the question is open. It lets the 421 go and pumps the event loop from inside
    // the prompt; a session that kept the line back until the answer would let this wait run out
    // and leave seenWhileOpen false.
    harness.services.whilePrompting = [&] {
        server.release();
        seenWhileOpen = platform::pumpUntil(
            [&] { return !harness.window.LinesOfKind(5).filter("421 Timeout").isEmpty(); }, kPatience);
    };
    ASSERT_TRUE(harness.Run(Type::kConnect));
    EXPECT_TRUE(seenWhileOpen);
    EXPECT_FALSE(harness.session.IsConnected());
}

// A refusal at each login step: permanent ones close the connection with 911; transient ones
// end the connect with their code and leave no half-logged-in connection either.
struct SessionLoginRefusal
{
    // Becomes part of the test's name through the lambda at the end of the list, so gtest needs it
    // unique and made of letters, digits or underscores.
    const char* name;
    std::vector<ScriptStep> script;
    // The server's own code for a transient refusal, 911 for a permanent one or a lost connection.
    int result;
};

class FtpSessionLoginRefusal : public ::testing::TestWithParam<SessionLoginRefusal>
{
};

TEST_P(FtpSessionLoginRefusal, EndsTheConnectAndTheConnection)
{
    FtpScriptedServer server(GetParam().script);
    FtpSessionHarness harness(server.port());
    ASSERT_TRUE(harness.Run(Type::kConnect));
    EXPECT_EQ(harness.session.Result(), GetParam().result);
    EXPECT_FALSE(harness.session.IsConnected());
    // A connect that fails is still reported to the window, and exactly once.
    EXPECT_EQ(harness.window.ended, 1);
    EXPECT_TRUE(server.failure().isEmpty()) << server.failure().constData();
}

// The first digit decides: 421 comes through as 421, while 554 and 530 turn into 911. A server
// that hangs up on USER gives no code at all, and that is 911 too. Welcome, USER and PASS are each
// refused both ways.
INSTANTIATE_TEST_SUITE_P(
    Steps, FtpSessionLoginRefusal,
    ::testing::Values(
        SessionLoginRefusal{"WelcomeRefused", {FtpScriptedServer::Greeting("421 too many users")}, 421},
        SessionLoginRefusal{"WelcomeRejected", {FtpScriptedServer::Greeting("554 go away")}, 911},
        SessionLoginRefusal{"UserTransient",
                     {FtpScriptedServer::Greeting("220 ready"),
                      FtpScriptedServer::Answer("USER bob", "421 later")},
                     421},
        SessionLoginRefusal{"UserPermanent",
                     {FtpScriptedServer::Greeting("220 ready"),
                      FtpScriptedServer::Answer("USER bob", "530 no such user")},
                     911},
        SessionLoginRefusal{"PassTransient",
                     {FtpScriptedServer::Greeting("220 ready"),
                      FtpScriptedServer::Answer("USER bob", "331 password please"),
                      FtpScriptedServer::Answer("PASS s3cret", "421 service closing")},
                     421},
        SessionLoginRefusal{"PassPermanent",
                     {FtpScriptedServer::Greeting("220 ready"),
                      FtpScriptedServer::Answer("USER bob", "331 password please"),
                      FtpScriptedServer::Answer("PASS s3cret", "530 Login incorrect.")},
                     911},
        SessionLoginRefusal{"ClosedDuringLogin",
                     {FtpScriptedServer::Greeting("220 ready"), FtpScriptedServer::Hangup("USER")},
                     911}),
    [](const auto& info) { return std::string(info.param.name); });

// TLS asked for and refused: the session ends before a user name or password is sent.
class FtpSessionTlsRefused : public ::testing::TestWithParam<const char*>
{
};

TEST_P(FtpSessionTlsRefused, EndsBeforeUserAndPass)
{
    FtpScriptedServer server({
        FtpScriptedServer::Greeting("220 ready"),
        FtpScriptedServer::Answer("AUTH TLS", GetParam()),
    });
    FtpSessionHarness harness(server.port());
    // This mode makes the session send AUTH TLS right after the welcome, before it names the user.
    harness.session.Profile().tlsMode = 6;
    ASSERT_TRUE(harness.Run(Type::kConnect));
    // The exact code is left open, since the replies tried include permanent and transient ones.
    // What matters is that none of them counts as a connect.
    EXPECT_NE(harness.session.Result(), 200);
    EXPECT_FALSE(harness.session.IsConnected());
    // The condition is never true, so this just pumps for 200 ms. A USER or PASS sent late would
    // have time to reach the server before the checks below.
    platform::pumpUntil([] { return false; }, 200);
    EXPECT_FALSE(server.receivedAny("USER"));
    EXPECT_FALSE(server.receivedAny("PASS"));
}

// A transient 431 is treated like the permanent refusals: the session does not go on in clear text
// in any of the three cases.
INSTANTIATE_TEST_SUITE_P(Replies, FtpSessionTlsRefused,
                         ::testing::Values("502 AUTH not supported", "534 policy refuses TLS",
                                           "431 TLS unavailable now"));

// A refusal of each command after the login ends its request with the server's code and keeps
// the session connected.
struct SessionCommandRefusal
{
    const char* name;
    int32_t type;
    const char* text;
    // Used by the renames, for the new name; empty in the other cases.
    const char* text2;
    std::vector<ScriptStep> steps; // after the login
    // Here the server's code comes through as it is, for 5xx replies as well. The 911 of the login
    // has no place once the session is connected.
    int result;
};

class FtpSessionCommandRefusal : public ::testing::TestWithParam<SessionCommandRefusal>
{
};

TEST_P(FtpSessionCommandRefusal, EndsTheRequestWithTheCode)
{
    const SessionCommandRefusal& refusal = GetParam();
    std::vector<ScriptStep> script = SessionLoginScript();
    script.insert(script.end(), refusal.steps.begin(), refusal.steps.end());
    FtpScriptedServer server(script);
    FtpSessionHarness harness(server.port());
    SessionLogIn(harness);
    // Taken after the login, because the connect has already raised the count by one.
    const int endedBefore = harness.window.ended;
    CFtpRequest request(refusal.type);
    request.text = refusal.text;
    request.text2 = refusal.text2;
    // An open needs its direction in number; the other requests of the list keep the default.
    if (refusal.type == Type::kOpenTransfer)
        request.number = FtpRequestType::kOpenRead;
    ASSERT_TRUE(harness.Run(request));
    EXPECT_EQ(harness.session.Result(), refusal.result);
    // A blocking request ends through the completion event and not through the window, so the
    // count tells nothing about it.
    if (!request.IsBlocking()) {
        EXPECT_EQ(harness.window.ended, endedBefore + 1);
    }
    EXPECT_TRUE(harness.session.IsConnected());
    EXPECT_TRUE(server.failure().isEmpty()) << server.failure().constData();
}

// Requests made of several commands are refused at different points: a rename at RNFR or at RNTO,
// a listing at PASV or at LIST, an open at RETR after PASV and TYPE were accepted. Even a 421
// leaves the session connected here, because the server answers it but does not hang up.
INSTANTIATE_TEST_SUITE_P(
    Commands, FtpSessionCommandRefusal,
    ::testing::Values(
        SessionCommandRefusal{"PwdTransient", Type::kPwd, "", "",
                       {FtpScriptedServer::Answer("PWD", "421 busy")}, 421},
        SessionCommandRefusal{"CwdPermanent", Type::kCwd, "/nope", "",
                       {FtpScriptedServer::Answer("CWD /nope", "550 no such folder")}, 550},
        SessionCommandRefusal{"CwdTransient", Type::kCwd, "/x", "",
                       {FtpScriptedServer::Answer("CWD /x", "450 try later")}, 450},
        SessionCommandRefusal{"MkdPermanent", Type::kMkd, "new", "",
                       {FtpScriptedServer::Answer("MKD new", "550 exists")}, 550},
        SessionCommandRefusal{"DeleTransient", Type::kDeleBlocking, "f.bin", "",
                       {FtpScriptedServer::Answer("DELE f.bin", "450 file busy")}, 450},
        SessionCommandRefusal{"RmdPermanent", Type::kRmd, "d", "",
                       {FtpScriptedServer::Answer("RMD d", "550 not empty")}, 550},
        SessionCommandRefusal{"RnfrPermanent", Type::kRename, "a", "b",
                       {FtpScriptedServer::Answer("RNFR a", "550 no such file")}, 550},
        SessionCommandRefusal{"RntoTransient", Type::kRenameBlocking, "a", "b",
                       {FtpScriptedServer::Answer("RNFR a", "350 ready for RNTO"),
                        FtpScriptedServer::Answer("RNTO b", "450 locked")},
                       450},
        SessionCommandRefusal{"ChmodPermanent", Type::kSiteChmod, "644 f", "",
                       {FtpScriptedServer::Answer("SITE CHMOD 644 f", "500 unknown")}, 500},
        SessionCommandRefusal{"LiteralTransient", Type::kLiteral, "STAT", "",
                       {FtpScriptedServer::Answer("STAT", "421 closing soon")}, 421},
        SessionCommandRefusal{"PasvPermanent", Type::kList, "", "",
                       {FtpScriptedServer::Answer("PASV", "502 no passive")}, 502},
        SessionCommandRefusal{"ListTransient", Type::kList, "", "",
                       {FtpScriptedServer::Pasv(),
                        FtpScriptedServer::Answer("LIST", "425 can't open data connection")},
                       425},
        SessionCommandRefusal{"RetrPermanent", Type::kOpenTransfer, "missing.bin", "",
                       {FtpScriptedServer::Pasv(), FtpScriptedServer::Answer("TYPE I", "200 ok"),
                        FtpScriptedServer::Answer("RETR missing.bin", "550 no such file")},
                       550}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FtpSessionCommands, PwdAndCdupReadTheFolderFromTheReply)
{
    // The folder is the text between the quotes of a 257. The reply to CDUP names no folder, so
    // the second PWD is sent by the session itself as part of that request.
    FtpScriptedServer server(ScriptThen(SessionLoginScript(),
                                  {
                                      FtpScriptedServer::Answer("PWD", "257 \"/home/bob\" is cwd"),
                                      FtpScriptedServer::Answer("CDUP", "250 ok"),
                                      FtpScriptedServer::Answer("PWD", "257 \"/home\""),
                                      FtpScriptedServer::Answer("PWD", "257 no quote here"),
                                  }));
    FtpSessionHarness harness(server.port());
    SessionLogIn(harness);
    ASSERT_TRUE(harness.Run(Type::kPwd));
    EXPECT_EQ(harness.session.m_currentFolder, "/home/bob");
    ASSERT_TRUE(harness.Run(Type::kCdup));
    EXPECT_EQ(harness.session.m_currentFolder, "/home");
    // The reply has no quoted path. The request still ends with 257, and the folder known before
    // stays instead of becoming empty.
    ASSERT_TRUE(harness.Run(Type::kPwd));
    EXPECT_EQ(harness.session.m_currentFolder, "/home");
    EXPECT_EQ(harness.session.Result(), 257);
}

TEST(FtpSessionCommands, ReplyLinesThatLookFinalInsideAMultiLineReplyDoNotEndIt)
{
    // The reply opens with "250-", so just a line starting with "250" and a space can close it.
    // "200 this is text" has another code and " 250 also text" starts with a space, so both are
    // plain text.
    FtpScriptedServer server(ScriptThen(
        SessionLoginScript(),
        {FtpScriptedServer::Answer("CWD /a", "250-Folder notes:\r\n200 this is text\r\n"
                                              " 250 also text\r\n250 CWD done"),
         FtpScriptedServer::Answer("PWD", "257 \"/a\"")}));
    FtpSessionHarness harness(server.port());
    SessionLogIn(harness);
    ASSERT_TRUE(harness.Run(Type::kCwd, "/a"));
    EXPECT_EQ(harness.session.Result(), 250);
    // The folder is known from the CWD alone: the script's single PWD is still waiting for the
    // next request.
    EXPECT_EQ(harness.session.m_currentFolder, "/a");
    // The next request gets its own reply, not a leftover line of the last one.
    ASSERT_TRUE(harness.Run(Type::kPwd));
    EXPECT_EQ(harness.session.Result(), 257);
}

TEST(FtpSessionCommands, ArgumentsWithLineBreaksOrNulAreNeverSent)
{
    FtpScriptedServer server(ScriptThen(SessionLoginScript(), {FtpScriptedServer::Answer("PWD", "257 \"/\"")}));
    FtpSessionHarness harness(server.port());
    SessionLogIn(harness);
    // The third text is put together from parts because a C string literal would end at the NUL,
    // and the session would be given a harmless "x".
    const QString hostile[] = {"x\r\nDELE important", "x\nRMD /", QString("x") + QChar(0) + "y"};
    for (const QString& text : hostile) {
        // Fifteen requests in all, three texts through five types, pane and blocking ones. Each
        // must end by itself with kBadArgument, or Run would not return true.
        for (int32_t type : {Type::kCwd, Type::kDele, Type::kLiteral, Type::kSiteChmod,
                             Type::kMkdBlocking}) {
            ASSERT_TRUE(harness.Run(type, text));
            EXPECT_EQ(harness.session.Result(), FtpResultCode::kBadArgument);
        }
    }
    // The old name is fine and the new one is not. A rename sends two commands, so both names have
    // to be checked before the first goes out; the script has no RNFR step.
    ASSERT_TRUE(harness.Run(Type::kRename, "a", "b\r\nDELE c"));
    EXPECT_EQ(harness.session.Result(), FtpResultCode::kBadArgument);
    // Still usable, and the server saw none of it.
    ASSERT_TRUE(harness.Run(Type::kPwd));
    // PWD is the one step after the login, so its 257 also shows that the session was left idle by
    // the refused requests.
    EXPECT_EQ(harness.session.Result(), 257);
    EXPECT_TRUE(server.failure().isEmpty()) << server.failure().constData();
    EXPECT_FALSE(server.receivedAny("DELE"));
    EXPECT_FALSE(server.receivedAny("RMD"));
    EXPECT_FALSE(server.receivedAny("CWD"));
}

TEST(FtpSessionCommands, SubmitWhileBusyGets801AndLeavesTheRunningRequest)
{
    FtpScriptedServer server(
        ScriptThen(SessionLoginScript(), {FtpScriptedServer::Answer("CWD /work", "250 ok")}));
    FtpSessionHarness harness(server.port());
    SessionLogIn(harness);
    CFtpRequest cwd(Type::kCwd);
    cwd.text = "/work";
    // Submitted directly instead of through Run, so the request is still running in the next
    // lines. Nothing pumps the event loop in between, so the reply to CWD cannot be taken in yet.
    ASSERT_EQ(harness.session.SubmitRequest(cwd), 200);
    EXPECT_EQ(harness.session.SubmitRequest(CFtpRequest(Type::kPwd)), FtpResultCode::kBusy);
    // The refused submit must not overwrite the running request or move its state, or the coming
    // 250 would be taken for an answer to PWD.
    EXPECT_EQ(harness.session.CurrentRequest().type, Type::kCwd);
    EXPECT_EQ(harness.session.State(), FtpSessionState::kCwd);
    // Two ends: the connect and the CWD. The refused PWD gets its answer as the return value of
    // the submit.
    ASSERT_TRUE(platform::pumpUntil([&] { return harness.window.ended == 2; }, kPatience));
    EXPECT_EQ(harness.session.Result(), 250);
    EXPECT_EQ(harness.session.m_currentFolder, "/work");
    EXPECT_FALSE(server.receivedAny("PWD"));
}

TEST(FtpSessionCommands, ThreadsRacingToSubmitStartOneRequest)
{
    FtpScriptedServer server(ScriptThen(SessionLoginScript(), {FtpScriptedServer::Answer("NOOP", "200 ok")}));
    FtpSessionHarness harness(server.port());
    SessionLogIn(harness);
    std::atomic<int> started{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            // Spins until go is set, so that the eight threads submit as close together as
            // possible.
            while (!go) {
            }
            CFtpRequest literal(Type::kLiteral);
            literal.text = "NOOP";
            // Testing for a free session and taking it has to be one step. If two threads could
            // both find it free, both would get 200 and started would pass 1.
            if (harness.session.SubmitRequest(literal) == 200)
                ++started;
        });
    }
    go = true;
    // Joined without pumping the event loop: submitting from another thread must return without
    // waiting for this one.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(started.load(), 1);
    ASSERT_TRUE(platform::pumpUntil([&] { return harness.window.ended == 2; }, kPatience));
    // Gives a second NOOP time to reach the server, since the wait above stops at the first end.
    platform::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(server.received().count("NOOP"), 1);
}

// A request submitted on a worker thread starts later on the GUI thread; a session deleted in
// between (its document closed) never starts it.
TEST(FtpSessionCommands, SessionDeletedBeforeAWorkersRequestStartsNeverStartsIt)
{
    InstallFtpStringTables();
    // The parts are built by hand, without the harness, because the session has to be deleted in
    // the middle of the test. The window and the services are declared first and so outlive it.
    FtpHarnessWindow window;
    FtpHarnessServices services;
    services.window = window.handle();
    auto session = std::make_unique<CFtpPersistentSession>(&services);
    window.session = session.get();
    // The submit returns 200 although nothing has started: the request is accepted, and its start
    // waits for this thread's event loop.
    std::thread worker([&] { EXPECT_EQ(session->SubmitRequest(CFtpRequest(Type::kPwd)), 200); });
    worker.join();
    // The window's pointer is cleared before the session goes, so that it never points at a
    // deleted one.
    window.session = nullptr;
    session.reset();

    // Sent twice, so that an event posted while the first round is handled gets delivered too.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.started, 0);
    // A start would leave a trace of its first state change, so an empty list shows that the state
    // machine never moved.
    EXPECT_TRUE(services.traces.isEmpty()) << services.traces.join(u'\n').toStdString();
}

TEST(FtpSessionCommands, RequestOnADisconnectedSessionConnectsFirst)
{
    FtpScriptedServer server({
        FtpScriptedServer::Greeting("220 ready"),
        FtpScriptedServer::Answer("USER bob", "331 password please"),
        FtpScriptedServer::Answer("PASS s3cret", "230 logged in"),
        FtpScriptedServer::Answer("PWD", "257 \"/home/bob\""),
    });
    FtpSessionHarness harness(server.port());
    // PWD is asked of a session that never connected. The login runs first and PWD follows right
    // after PASS, with neither SYST nor REST 0 in between.
    ASSERT_TRUE(harness.Run(Type::kPwd));
    EXPECT_EQ(harness.session.Result(), 257);
    EXPECT_EQ(harness.session.m_currentFolder, "/home/bob");
    // The login belongs to the request, so the window hears of one end and not of a connect and a
    // PWD.
    EXPECT_EQ(harness.window.ended, 1);
    EXPECT_TRUE(server.failure().isEmpty()) << server.failure().constData();
    EXPECT_FALSE(server.receivedAny("SYST"));
}

TEST(FtpSessionListing, EndsOnceWhetherTheEndReplyComesBeforeOrAfterTheData)
{
    const QByteArray listing = "-rw-r--r-- 1 bob bob 5 Jan 1 2024 a.txt\r\n"
                               "drwxr-xr-x 2 bob bob 4096 Jan 1 2024 sub\r\n";
    // The listing's data and its 226 travel on two connections, so either can be seen first. The
    // request may end just when both are in: ending at the 226 could lose text, and ending at the
    // data would leave the 226 to the next request.
    for (bool endReplyFirst : {false, true}) {
        FtpScriptedServer server(ScriptThen(
            SessionLoginScript(),
            {FtpScriptedServer::Pasv(),
             FtpScriptedServer::Transfer("LIST", "150 Here comes the listing", listing,
                                         "226 Directory send OK", endReplyFirst),
             FtpScriptedServer::Answer("PWD", "257 \"/\"")}));
        FtpSessionHarness harness(server.port());
        SessionLogIn(harness);
        const int endedBefore = harness.window.ended;
        ASSERT_TRUE(harness.Run(Type::kList, "/"))
            << harness.window.log.size() << " " << server.failure().constData() << " "
            << [&] {
                   // Runs when the ASSERT fails, to put the whole log into the message.
                   QStringList all;
                   for (const auto& entry : harness.window.log)
                       all << entry.second;
                   return all.join('|').toStdString();
               }();
        // A finished listing gives 200, not the server's 226.
        EXPECT_EQ(harness.session.Result(), 200) << endReplyFirst;
        EXPECT_EQ(harness.session.ListingText(), listing);
        // A second end, raised by whichever half arrives last, would show up within these 200 ms.
        platform::pumpUntil([] { return false; }, 200);
        EXPECT_EQ(harness.window.ended, endedBefore + 1) << endReplyFirst;
        // The session goes on: the next reply belongs to the next request.
        ASSERT_TRUE(harness.Run(Type::kPwd));
        EXPECT_EQ(harness.session.Result(), 257);
    }
}

TEST(FtpSessionKeepAlive, IdleSessionSendsOneUnloggedNoop)
{
    FtpScriptedServer server(ScriptThen(SessionLoginScript(), {FtpScriptedServer::Answer("NOOP", "200 ok")}));
    FtpSessionHarness harness(server.port());
    // Hands back the settings the profile has and changes just the fourth, the keep-alive
    // interval, to 60 seconds.
    harness.session.SetConnectionSettings(harness.session.Profile().connectTimeout, harness.session.Profile().retries,
                                          harness.session.Profile().dataTimeout, 60,
                                          harness.session.Profile().tlsMode);
    SessionLogIn(harness);
    const uint32_t last = harness.session.m_lastCommandTick;
    // The time is passed in, so no minute has to go by. At 59000 ms the interval is not over, at
    // 60000 the NOOP goes out, and at 60500 it must not go again, although no reply has been
    // pumped in yet.
    harness.session.CheckKeepAlive(last + 59000);
    harness.session.CheckKeepAlive(last + 60000);
    harness.session.CheckKeepAlive(last + 60500);
    platform::pumpUntil([&] { return server.received().count("NOOP") > 0; }, kPatience);
    platform::pumpUntil([] { return false; }, 200);
    EXPECT_EQ(server.received().count("NOOP"), 1);
    // Neither the command nor its reply is logged, so an idle session does not fill the user's
    // log.
    EXPECT_FALSE(harness.window.LinesOfKind(4).contains("NOOP"));
    EXPECT_FALSE(harness.window.LinesOfKind(5).contains("200 ok"));
}

} // namespace

namespace {

CFtpRequest OpenForReading(const QString& name, uint64_t offset = 0)
{
    CFtpRequest open(Type::kOpenTransfer);
    open.text = name;
    open.number = FtpRequestType::kOpenRead;
    open.offset = offset;
    return open;
}

// A read of one block into the buffer; the count delivered goes to count.
CFtpRequest ReadInto(QByteArray& block, uint32_t& count)
{
    // The request holds bare pointers to the block and the count. Both must stay alive, and the
    // block must not be resized, until the read has ended.
    CFtpRequest read(Type::kRead);
    read.buffer = block.data();
    // For a read, number is the most bytes the buffer can take, where for an open it is the
    // direction.
    read.number = uint32_t(block.size());
    read.result = &count;
    return read;
}

TEST(FtpSessionTransfer, ReadClosedEarlyEndsOnTheServersOneReply)
{
    // Far more than the 8192 bytes read below, so the close comes while data is still on its way.
    const QByteArray file(40000, 'x');
    FtpScriptedServer server(ScriptThen(
        SessionLoginScript(),
        {FtpScriptedServer::Pasv(), FtpScriptedServer::Answer("TYPE I", "200 binary"),
         FtpScriptedServer::Answer("REST 100", "350 restarting at 100"),
         FtpScriptedServer::Transfer("RETR big.bin", "150 Opening BINARY mode (40000 bytes)", file,
                                     "426 Failure writing network stream."),
         FtpScriptedServer::Answer("PWD", "257 \"/\"")}));
    FtpSessionHarness harness(server.port());
    SessionLogIn(harness);

    ASSERT_TRUE(harness.Run(OpenForReading("big.bin", 100)));
    EXPECT_EQ(harness.session.Result(), 200);
    // Taken from "(40000 bytes)" in the 150 reply as it stands; the offset of 100 is neither added
    // nor taken off.
    EXPECT_EQ(harness.session.m_announcedSize, 40000u);

    QByteArray block(8192, '\0');
    uint32_t count = 0;
    const CFtpRequest read = ReadInto(block, count);
    ASSERT_TRUE(harness.Run(read));
    // A read may deliver less than the block holds, depending on what has arrived, so just a first
    // piece is asked for.
    EXPECT_GT(count, 0u);

    ASSERT_TRUE(harness.Run(CFtpRequest(Type::kCloseTransfer)));
    // The client broke the transfer off itself, so the 426 that follows is expected and the close
    // counts as a success.
    EXPECT_EQ(harness.session.Result(), 200);
    EXPECT_TRUE(harness.window.LinesOfKind(1).contains("Halting data transfer"));
    // The 426 belonged to the closed transfer, not to the next request.
    ASSERT_TRUE(harness.Run(Type::kPwd));
    EXPECT_EQ(harness.session.Result(), 257);
    EXPECT_TRUE(server.failure().isEmpty()) << server.failure().constData();
}

// A server that dies in the middle of a download, its control connection gone while no request of
// the transfer runs: the transfer's next read and its close end at once as failed. Neither starts
// a new connection to wait there for data that can never come.
TEST(FtpSessionTransfer, AReadAfterTheControlConnectionWentFailsAtOnce)
{
    // RETR gets its 150 but no byte of data. After the Hold, the Close step drops the control
    // connection.
    FtpScriptedServer server(ScriptThen(
        SessionLoginScript(),
        {FtpScriptedServer::Pasv(), FtpScriptedServer::Answer("TYPE I", "200 binary"),
         FtpScriptedServer::Answer("RETR big.bin", "150 Opening BINARY mode (40000 bytes)"),
         FtpScriptedServer::Hold(), ScriptStep{{}, {}, ScriptStep::Close, {}, {}, false}}));
    FtpSessionHarness harness(server.port());
    SessionLogIn(harness);
    ASSERT_TRUE(harness.Run(OpenForReading("big.bin")));
    ASSERT_EQ(harness.session.Result(), 200);

    server.release();
    // Waits until the session has noticed the loss on its own, with no request running.
    ASSERT_TRUE(platform::pumpUntil([&] { return !harness.session.IsConnected(); }, kPatience));
    // Drops the lines of the first connect, so that a "Connecting to" found below can come just
    // from the read or the close.
    harness.window.log.clear();

    QByteArray block(8192, '\0');
    uint32_t count = 0;
    // Unlike PWD on a disconnected session, a read does not connect first: the transfer it belongs
    // to went with the old connection, and a new one would know nothing of it.
    ASSERT_TRUE(harness.Run(ReadInto(block, count)));
    EXPECT_EQ(harness.session.Result(), FtpResultCode::kConnectionClosed);
    ASSERT_TRUE(harness.Run(CFtpRequest(Type::kCloseTransfer)));
    EXPECT_EQ(harness.session.Result(), FtpResultCode::kConnectionClosed);
    EXPECT_FALSE(harness.session.IsConnected());
    for (const auto& line : harness.window.log)
        EXPECT_FALSE(line.second.startsWith("Connecting to")) << line.second.toStdString();
}

// A read submitted on a worker thread starts on the GUI thread a little later. A download's end
// reply that the GUI thread takes in between belongs to the open, which ended on the 150: it must
// not end the read, which still gets the file's bytes.
TEST(FtpSessionTransfer, EndReplyTakenBeforeAWorkersReadStartsLeavesTheReadItsData)
{
    const QByteArray file("twelve bytes");
    // The last step sends the 226 before the file's bytes, as its final true says, and the Hold
    // keeps both back until the read has been submitted.
    FtpScriptedServer server(ScriptThen(
        SessionLoginScript(),
        {FtpScriptedServer::Pasv(), FtpScriptedServer::Answer("TYPE I", "200 binary"),
         FtpScriptedServer::Answer("RETR small.bin", "150 Opening BINARY mode (12 bytes)"),
         FtpScriptedServer::Hold(),
         ScriptStep{{}, {}, ScriptStep::Data, file, "226 Transfer complete\r\n", true},
         FtpScriptedServer::Answer("PWD", "257 \"/\"")}));
    FtpSessionHarness harness(server.port());
    SessionLogIn(harness);
    ASSERT_TRUE(harness.Run(OpenForReading("small.bin")));
    ASSERT_EQ(harness.session.Result(), 200);

    QByteArray block(8192, '\0');
    uint32_t count = 0;
    const CFtpRequest read = ReadInto(block, count);
    harness.session.CompletionEvent().Reset();
    std::thread worker([&] { EXPECT_EQ(harness.session.SubmitRequest(read), 200); });
    // The submit is done, but the read's start is still queued for this thread, because nothing
    // has pumped since.
    worker.join();

    // The 226 comes before this thread has run the read's start.
    server.release();
    // Waits on the socket itself. Pumping the event loop would also run the queued start, and the
    // order this test is about would be lost.
    pollfd control{harness.session.m_control.SocketHandle(), POLLIN, 0};
    ASSERT_EQ(::poll(&control, 1, int(kPatience)), 1);
    // Takes the 226 in by hand, as the event loop would do when the socket becomes readable.
    harness.session.m_control.OnReceive(0);
    // Still unset: the 226 has not been taken for the end of the read that waits to start.
    EXPECT_FALSE(harness.session.CompletionEvent().IsSet());

    ASSERT_TRUE(
        platform::pumpUntil([&] { return harness.session.CompletionEvent().IsSet(); }, kPatience));
    // The read did not go through Run, so the test has to free the session itself before the next
    // request.
    harness.session.ClearBusy();
    EXPECT_EQ(harness.session.Result(), 200);
    EXPECT_EQ(block.left(int(count)), file);
    // Set to 1 beforehand, so the 0 below must have been written by the read. A successful read of
    // 0 bytes is the end of the file.
    count = 1;
    ASSERT_TRUE(harness.Run(read));
    EXPECT_EQ(count, 0u);
    ASSERT_TRUE(harness.Run(CFtpRequest(Type::kCloseTransfer)));
    ASSERT_TRUE(harness.Run(Type::kPwd));
    EXPECT_EQ(harness.session.Result(), 257);
    EXPECT_TRUE(server.failure().isEmpty()) << server.failure().constData();
}

// A server that refuses an upload before the client has closed it (552 as the data comes in):
// the refusal is the upload's end, so the close ends at once with it and never as a success.
TEST(FtpSessionTransfer, AnUploadRefusedBeforeItsCloseEndsWithTheRefusal)
{
    // The STOR step sends its 150 and then the 552 at once, without waiting for a byte of the
    // upload.
    FtpScriptedServer server(ScriptThen(
        SessionLoginScript(),
        {FtpScriptedServer::Pasv(), FtpScriptedServer::Answer("TYPE I", "200 binary"),
         ScriptStep{"STOR full.bin", "150 Ok to send data.\r\n", ScriptStep::Data, {},
                    "552 Exceeded storage allocation.\r\n", true},
         FtpScriptedServer::Answer("PWD", "257 \"/\"")}));
    FtpSessionHarness harness(server.port());
    SessionLogIn(harness);
    CFtpRequest open(Type::kOpenTransfer);
    open.text = "full.bin";
    open.number = FtpRequestType::kOpenWrite;
    ASSERT_TRUE(harness.Run(open));
    ASSERT_EQ(harness.session.Result(), 200);
    // The refusal is in before the client writes or closes.
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return harness.window.LinesOfKind(6).contains("552 Exceeded storage allocation."); },
        kPatience));
    QByteArray bytes(38, 'u');
    CFtpRequest write(Type::kWrite);
    write.buffer = bytes.data();
    write.number = uint32_t(bytes.size());
    ASSERT_TRUE(harness.Run(write));
    // The refusal was logged before this write, and the write reports it instead of success.
    EXPECT_EQ(harness.session.Result(), 552);
    ASSERT_TRUE(harness.Run(CFtpRequest(Type::kCloseTransfer)));
    // The server sends the 552 once, yet the write and the close both give it. The session has to
    // keep the refusal until the transfer is closed, and must not wait there for another reply.
    EXPECT_EQ(harness.session.Result(), 552);
    ASSERT_TRUE(harness.Run(Type::kPwd));
    EXPECT_EQ(harness.session.Result(), 257);
    EXPECT_TRUE(server.failure().isEmpty()) << server.failure().constData();
}

// A download whose final reply never comes: the close waits for it no longer than the data
// time-out and ends as a failure, not as a finished transfer.
TEST(FtpSessionTransfer, AFinalReplyThatNeverComesEndsTheCloseAtTheTimeOut)
{
    // The file's three bytes are sent, but the step has no end reply, and the Hold keeps the
    // server silent afterwards.
    FtpScriptedServer server(ScriptThen(
        SessionLoginScript(),
        {FtpScriptedServer::Pasv(), FtpScriptedServer::Answer("TYPE I", "200 binary"),
         ScriptStep{"RETR mute.bin", "150 Opening BINARY mode.\r\n", ScriptStep::Data, "abc", {}, false},
         FtpScriptedServer::Hold()}));
    FtpSessionHarness harness(server.port());
    SessionLogIn(harness);
    ASSERT_TRUE(harness.Run(OpenForReading("mute.bin")));
    QByteArray block(8192, '\0');
    uint32_t count = 1;
    QByteArray received;
    // Reads on until a read gives 0 bytes, the end of the data. What the close then lacks is the
    // final reply alone.
    while (count != 0) {
        ASSERT_TRUE(harness.Run(ReadInto(block, count)));
        ASSERT_EQ(harness.session.Result(), 200);
        received += block.left(int(count));
    }
    EXPECT_EQ(received, "abc");

    const CFtpRequest close(Type::kCloseTransfer);
    const int endedBefore = harness.window.ended;
    // Asks for the signal that fits the request: the completion event for a blocking one, a raised
    // count for one that ends through the window.
    auto ended = [&] {
        return close.IsBlocking() ? harness.session.CompletionEvent().IsSet()
                                  : harness.window.ended > endedBefore;
    };
    // The reads before may have left the event set, which would make the close look finished at
    // once.
    harness.session.CompletionEvent().Reset();
    ASSERT_EQ(harness.session.SubmitRequest(close), 200);
    const uint32_t asked = platform::tickCount();
    platform::pumpUntil([] { return false; }, 100);
    // All the data is in, but without a final reply the close has to go on waiting.
    ASSERT_FALSE(ended()) << "the close ended without the server's final reply";
    // The time-out is in seconds and the ticks in milliseconds: 30 seconds would give asked +
    // 31000, a second past the limit. Passing the later time in saves the test the real wait.
    harness.session.CheckTimeouts(asked + harness.session.Profile().dataTimeout * 1000 + 1000);
    ASSERT_TRUE(platform::pumpUntil(ended, kPatience));
    harness.session.ClearBusy();
    // Any failure code will do, as long as a transfer never confirmed by the server is not
    // reported as complete.
    EXPECT_FALSE(FtpResultCode::IsSuccess(harness.session.Result())) << harness.session.Result();
    // Lets the server past its Hold, so that its script can run to the end.
    server.release();
}

} // namespace

namespace {

// A transient refusal ends its request with its code on every host type, also where no further
// reply would ever come for the command (host types other than the two whose servers are known
// to send one); the session stays usable.
TEST(FtpSessionTransient, RefusalEndsTheRequestOnAnyHostType)
{
    // Written out from the greeting on, because the test needs the SYST reply that makes the host
    // type 2.
    FtpScriptedServer server({
        FtpScriptedServer::Greeting("220 ready"),
        FtpScriptedServer::Answer("USER bob", "331 password please"),
        FtpScriptedServer::Answer("PASS s3cret", "230 logged in"),
        FtpScriptedServer::Answer("SYST", "215 Windows_NT"),
        FtpScriptedServer::Answer("REST 0", "350 restart ok"),
        FtpScriptedServer::Answer("CWD /busy", "450 folder busy"),
        FtpScriptedServer::Answer("MKD new", "452 no room"),
        FtpScriptedServer::Answer("RNFR a", "350 ready"),
        FtpScriptedServer::Answer("RNTO b", "450 locked"),
        FtpScriptedServer::Pasv(),
        FtpScriptedServer::Answer("TYPE I", "200 binary"),
        FtpScriptedServer::Answer("RETR f.bin", "450 file busy"),
        FtpScriptedServer::Answer("PWD", "257 \"/\""),
    });
    FtpSessionHarness harness(server.port());
    SessionLogIn(harness);
    ASSERT_EQ(harness.session.Profile().hostType, 2);

    struct Case
    {
        int32_t type;
        const char* text;
        const char* text2;
        int result;
    };
    // The rename is refused at its second command, after a 350 to the first, so a refusal halfway
    // through a request is covered as well.
    for (const Case& c : {Case{Type::kCwd, "/busy", "", 450}, Case{Type::kMkd, "new", "", 452},
                          Case{Type::kRename, "a", "b", 450}}) {
        const int endedBefore = harness.window.ended;
        ASSERT_TRUE(harness.Run(c.type, c.text, c.text2)) << c.text;
        EXPECT_EQ(harness.session.Result(), c.result) << c.text;
        // One end for each refusal. A request that waited for a further reply would never get
        // here, since the server sends nothing more for it.
        EXPECT_EQ(harness.window.ended, endedBefore + 1) << c.text;
    }
    // Kept out of the loop because an open also needs its direction in number.
    CFtpRequest open(Type::kOpenTransfer);
    open.text = "f.bin";
    open.number = FtpRequestType::kOpenRead;
    ASSERT_TRUE(harness.Run(open));
    EXPECT_EQ(harness.session.Result(), 450);

    // Shows that no refused request, the half-done open included, has left the session busy or a
    // reply unread.
    ASSERT_TRUE(harness.Run(Type::kPwd));
    EXPECT_EQ(harness.session.Result(), 257);
    EXPECT_TRUE(harness.session.IsConnected());
    EXPECT_TRUE(server.failure().isEmpty()) << server.failure().constData();
}

} // namespace
