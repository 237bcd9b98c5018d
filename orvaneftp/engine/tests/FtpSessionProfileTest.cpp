// The session profile: defaults, the profile of an ftp:// address, the option word and which
// setters mark the profile changed.

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/app/FtpStrings.h"

#include <gtest/gtest.h>

namespace {

TEST(FtpSessionProfile, ConstructedSessionIsEmptyUntilReset)
{
    CFtpPersistentSession session;
    EXPECT_EQ(session.Version(), 1u);
    EXPECT_EQ(session.Port(), 0);
    EXPECT_EQ(session.OptionFlags(), 0u);
    EXPECT_EQ(session.OptionWord(), 85u);
    EXPECT_EQ(session.HostType(), -1);
    EXPECT_EQ(session.Result(), 200);
    EXPECT_EQ(session.m_transferType, CFtpPersistentSession::kTransferBinary);
    EXPECT_FALSE(session.CompletionEvent().IsSet());
}

TEST(FtpSessionProfile, ResetGivesDefaultsAndKeepsFirewallUserAndFilters)
{
    CFtpPersistentSession session;
    session.SetHost("h");
    session.SetUser("u");
    session.SetTlsMode(6);
    session.SetFirewallSettings(session.OptionFlags(), session.FirewallHost(),
                                QString::number(session.FirewallPort()), session.FirewallType(), "fw",
                                "fwp");
    session.SetFolderOptions(session.ScriptFile(), "*.c", "*.h");
    session.SetDocumentState(1, 7);
    session.ResetToDefaults();
    EXPECT_TRUE(session.Host().isEmpty());
    EXPECT_TRUE(session.User().isEmpty());
    EXPECT_EQ(session.OptionFlags(), 0x10010127u);
    EXPECT_EQ(session.Port(), 21);
    EXPECT_EQ(session.FirewallPort(), 21);
    EXPECT_EQ(session.ConnectTimeout(), 30u);
    EXPECT_EQ(session.Retries(), 1);
    EXPECT_EQ(session.DataTimeout(), 30u);
    EXPECT_EQ(session.KeepAliveInterval(), 0u);
    EXPECT_EQ(session.TlsMode(), 0u);
    EXPECT_EQ(session.OptionWord(), 85u);
    EXPECT_EQ(session.FirewallUser(), "fw");
    EXPECT_EQ(session.FirewallPassword(), "fwp");
    EXPECT_EQ(session.LocalFilter(), "*.c");
    EXPECT_EQ(session.RemoteFilter(), "*.h");
    EXPECT_EQ(session.DocumentState(1), 7u);
}

TEST(FtpSessionProfile, QuickConnectAddress)
{
    InstallFtpStringTables();
    struct Case
    {
        const char* address;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"ftp://files.example:2121", "files.example", 2121},
        {"ftp://files.example", "files.example", 21},
        {"ftp://", "", 21},
        {"ftp://h:notaport", "h", 21},
        {"ftp://h:99999", "h", 21},
    };
    for (const Case& c : cases) {
        CFtpPersistentSession session;
        session.SetQuickConnect(c.address);
        EXPECT_EQ(session.Host(), c.host) << c.address;
        EXPECT_EQ(session.Port(), c.port) << c.address;
        EXPECT_EQ(session.User(), "anonymous");
        EXPECT_EQ(session.Password().size(), 15);
        EXPECT_TRUE(session.Password().contains('@'));
        EXPECT_EQ(session.OptionFlags(), 0x10010127u);
    }
}

TEST(FtpSessionProfile, OptionWordFollowsTheFlags)
{
    EXPECT_EQ(CFtpPersistentSession::OptionWordFor(0), 85u);
    EXPECT_EQ(CFtpPersistentSession::OptionWordFor(0x800), 84u);
    EXPECT_EQ(CFtpPersistentSession::OptionWordFor(0x80000), 69u);
    EXPECT_EQ(CFtpPersistentSession::OptionWordFor(0x8000000 | 0x800 | 0x80000), 0x8000000u + 68u);
}

TEST(FtpSessionProfile, SettersMarkChangedOnlyOnRealChange)
{
    CFtpPersistentSession session;
    session.ResetToDefaults();
    session.SetOptionWord(0xFFFFFFFF, 3); // must survive a no-op flag change
    session.SetOptionFlags(0, 0x10010127);
    EXPECT_FALSE(session.IsChanged());
    EXPECT_EQ(session.OptionWord(), 3u);

    // The ASCII transfer mode: one of the three bits.
    session.SetOptionFlags(0x70000000, 0x20000000);
    EXPECT_TRUE(session.IsChanged());
    EXPECT_EQ(session.OptionFlags() & 0x70000000, 0x20000000u);
    EXPECT_EQ(session.OptionWord(), 85u);

    session.SetChanged(false);
    session.SetLocalFolder("");
    session.SetHostType(-1);
    session.SetSyncOptions(0);
    EXPECT_FALSE(session.SetRemoteFolder(""));
    EXPECT_FALSE(session.IsChanged());
    EXPECT_TRUE(session.SetRemoteFolder("/pub"));
    EXPECT_TRUE(session.IsChanged());

    // Firewall settings are stored without marking the profile changed.
    session.SetChanged(false);
    session.SetFirewallSettings(0x4 | 0x10, "fw.example", "2100", 1, "fu", "fp");
    EXPECT_FALSE(session.IsChanged());
    EXPECT_EQ(session.FirewallPort(), 2100);
    EXPECT_EQ(session.FirewallType(), 1u);
    EXPECT_TRUE(session.OptionFlags() & 0x4);
}

} // namespace
