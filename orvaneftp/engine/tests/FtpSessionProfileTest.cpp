// The session profile: defaults, the profile of an ftp:// address, the option word and which
// setters mark the profile changed.

#include "orvaneftp/engine/CFtpPersistentSession.h"
#include "orvaneftp/engine/FtpStrings.h"

#include <gtest/gtest.h>

namespace {

TEST(FtpSessionProfile, ConstructedSessionIsEmptyUntilReset)
{
    CFtpPersistentSession session;
    EXPECT_EQ(session.m_version, 1u);
    EXPECT_EQ(session.m_port, 0);
    EXPECT_EQ(session.m_optionFlags, 0u);
    EXPECT_EQ(session.m_optionWord, 85u);
    EXPECT_EQ(session.m_hostType, -1);
    EXPECT_EQ(session.Result(), 200);
    EXPECT_EQ(session.m_transferType, CFtpPersistentSession::kTransferBinary);
    EXPECT_FALSE(session.CompletionEvent().IsSet());
}

TEST(FtpSessionProfile, ResetGivesDefaultsAndKeepsFirewallUserAndFilters)
{
    CFtpPersistentSession session;
    session.m_host = "h";
    session.m_user = "u";
    session.m_tlsMode = 6;
    session.m_firewallUser = "fw";
    session.m_firewallPassword = "fwp";
    session.m_localFilter = "*.c";
    session.m_remoteFilter = "*.h";
    session.m_documentState[1] = 7;
    session.ResetToDefaults();
    EXPECT_TRUE(session.m_host.isEmpty());
    EXPECT_TRUE(session.m_user.isEmpty());
    EXPECT_EQ(session.m_optionFlags, 0x10010127u);
    EXPECT_EQ(session.m_port, 21);
    EXPECT_EQ(session.m_firewallPort, 21);
    EXPECT_EQ(session.m_connectTimeout, 30u);
    EXPECT_EQ(session.m_retries, 1);
    EXPECT_EQ(session.m_dataTimeout, 30u);
    EXPECT_EQ(session.m_keepAliveInterval, 0u);
    EXPECT_EQ(session.m_tlsMode, 0u);
    EXPECT_EQ(session.m_optionWord, 85u);
    EXPECT_EQ(session.m_firewallUser, "fw");
    EXPECT_EQ(session.m_firewallPassword, "fwp");
    EXPECT_EQ(session.m_localFilter, "*.c");
    EXPECT_EQ(session.m_remoteFilter, "*.h");
    EXPECT_EQ(session.m_documentState[1], 7u);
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
        EXPECT_EQ(session.m_host, c.host) << c.address;
        EXPECT_EQ(session.m_port, c.port) << c.address;
        EXPECT_EQ(session.m_user, "anonymous");
        EXPECT_EQ(session.m_password.size(), 15);
        EXPECT_TRUE(session.m_password.contains('@'));
        EXPECT_EQ(session.m_optionFlags, 0x10010127u);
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
    EXPECT_FALSE(session.m_changed);
    EXPECT_EQ(session.m_optionWord, 3u);

    // The ASCII transfer mode: one of the three bits.
    session.SetOptionFlags(0x70000000, 0x20000000);
    EXPECT_TRUE(session.m_changed);
    EXPECT_EQ(session.m_optionFlags & 0x70000000, 0x20000000u);
    EXPECT_EQ(session.m_optionWord, 85u);

    session.m_changed = false;
    session.SetLocalFolder("");
    session.SetHostType(-1);
    session.SetSyncOptions(0);
    EXPECT_FALSE(session.SetRemoteFolder(""));
    EXPECT_FALSE(session.m_changed);
    EXPECT_TRUE(session.SetRemoteFolder("/pub"));
    EXPECT_TRUE(session.m_changed);

    // Firewall settings are stored without marking the profile changed.
    session.m_changed = false;
    session.SetFirewallSettings(0x4 | 0x10, "fw.example", "2100", 1, "fu", "fp");
    EXPECT_FALSE(session.m_changed);
    EXPECT_EQ(session.m_firewallPort, 2100);
    EXPECT_EQ(session.m_firewallType, 1u);
    EXPECT_TRUE(session.m_optionFlags & 0x4);
}

} // namespace
