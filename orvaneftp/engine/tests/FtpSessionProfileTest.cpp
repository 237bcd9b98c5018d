// The session profile: defaults, the profile of an ftp:// address, the option word and which
// setters mark the profile changed.

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/app/FtpStrings.h"

#include <gtest/gtest.h>

namespace {

// Checks a CFtpPersistentSession on its own, with no request run: a test builds a session, calls
// its setters and reads the profile back. Two sets of bits run side by side, the profile's
// optionFlags and the session's option word; OptionWordFor derives the word from flags, while
// SetOptionWord can also set it apart from them. A constructed session has port 0 and no flags,
// and ResetToDefaults or SetQuickConnect brings in port 21 and the default flags. The changed mark
// stays up once set, so the test of it clears it between steps.
TEST(FtpSessionProfile, ConstructedSessionIsEmptyUntilReset)
{
    CFtpPersistentSession session;
    EXPECT_EQ(session.Profile().version, 1u);
    EXPECT_EQ(session.Profile().port, 0);
    EXPECT_EQ(session.Profile().optionFlags, 0u);
    EXPECT_EQ(session.OptionWord(), 85u);
    EXPECT_EQ(session.Profile().hostType, -1);
    EXPECT_EQ(session.Result(), 200);
    EXPECT_EQ(session.m_transferType, CFtpPersistentSession::kTransferBinary);
    EXPECT_FALSE(session.CompletionEvent().IsSet());
}

TEST(FtpSessionProfile, ResetGivesDefaultsAndKeepsFirewallUserAndFilters)
{
    CFtpPersistentSession session;
    session.Profile().host = "h";
    session.Profile().user = "u";
    session.Profile().tlsMode = 6;
    // The first four arguments hand back what the profile already holds, so just the firewall user
    // and password change. The port is passed as text.
    session.SetFirewallSettings(session.Profile().optionFlags, session.Profile().firewallHost,
                                QString::number(session.Profile().firewallPort), session.Profile().firewallType, "fw",
                                "fwp");
    session.SetFolderOptions(session.Profile().scriptFile, "*.c", "*.h");
    session.SetDocumentState(1, 7);
    session.ResetToDefaults();
    EXPECT_TRUE(session.Profile().host.isEmpty());
    EXPECT_TRUE(session.Profile().user.isEmpty());
    // Passive data connections by default.
    EXPECT_EQ(session.Profile().optionFlags, 0x10010127u | CFtpPersistentSession::kOptionPassive);
    EXPECT_EQ(session.Profile().port, 21);
    EXPECT_EQ(session.Profile().firewallPort, 21);
    EXPECT_EQ(session.Profile().connectTimeout, 30u);
    EXPECT_EQ(session.Profile().retries, 1);
    EXPECT_EQ(session.Profile().dataTimeout, 30u);
    EXPECT_EQ(session.Profile().keepAliveInterval, 0u);
    EXPECT_EQ(session.Profile().tlsMode, 0u);
    // The default flags hold neither 0x800 nor 0x80000, so the base of 85 stays whole and the
    // passive bit is added to it.
    EXPECT_EQ(session.OptionWord(), 85u | CFtpPersistentSession::kOptionPassive);
    EXPECT_EQ(session.Profile().firewallUser, "fw");
    EXPECT_EQ(session.FirewallPassword(), "fwp");
    EXPECT_EQ(session.Profile().localFilter, "*.c");
    EXPECT_EQ(session.Profile().remoteFilter, "*.h");
    EXPECT_EQ(session.DocumentState(1), 7u);
}

TEST(FtpSessionProfile, QuickConnectAddress)
{
    InstallFtpStringTables();
    // A port counts when it is a number that fits 16 bits: "notaport" and 99999 (above 65535) both
    // leave 21. Without brackets, more than one colon makes the whole text a host, so fe80::1:2:3
    // keeps its last 3. A slash after the host or port ends the address.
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
        {"ftp://[::1]:2121", "::1", 2121},
        {"ftp://[::1]", "::1", 21},
        {"ftp://::1", "::1", 21},
        {"ftp://fe80::1:2:3", "fe80::1:2:3", 21},
        {"ftp://127.0.0.1:47203/", "127.0.0.1", 47203},
        {"ftp://[::1]:47203/", "::1", 47203},
        {"ftp://files.example:2121/dir/", "files.example", 2121},
        {"ftp://files.example/dir/sub/", "files.example", 21},
        {"ftp://::1/", "::1", 21},
    };
    for (const Case& c : cases) {
        CFtpPersistentSession session;
        session.SetQuickConnect(c.address);
        EXPECT_EQ(session.Profile().host, c.host) << c.address;
        EXPECT_EQ(session.Profile().port, c.port) << c.address;
        EXPECT_EQ(session.Profile().user, "anonymous");
        // The anonymous password is pinned by its form alone, 15 characters with an '@' among
        // them.
        EXPECT_EQ(session.Password().size(), 15);
        EXPECT_TRUE(session.Password().contains('@'));
        EXPECT_EQ(session.Profile().optionFlags, 0x10010127u | CFtpPersistentSession::kOptionPassive);
        EXPECT_NE(session.OptionWord() & CFtpPersistentSession::kOptionPassive, 0u);
    }
}

TEST(FtpSessionProfile, OptionWordFollowsTheFlags)
{
    EXPECT_EQ(CFtpPersistentSession::OptionWordFor(0), 85u);
    EXPECT_EQ(CFtpPersistentSession::OptionWordFor(0x800), 84u);
    EXPECT_EQ(CFtpPersistentSession::OptionWordFor(0x80000), 69u);
    // 85 is 64 + 16 + 4 + 1. The flag 0x800 takes away the 1 and 0x80000 the 16, which leaves 68,
    // and 0x8000000 is carried over as it is.
    EXPECT_EQ(CFtpPersistentSession::OptionWordFor(0x8000000 | 0x800 | 0x80000), 0x8000000u + 68u);
}

TEST(FtpSessionProfile, SettersMarkChangedOnlyOnRealChange)
{
    CFtpPersistentSession session;
    session.ResetToDefaults();
    session.SetOptionWord(0xFFFFFFFF, 3); // must survive a no-op flag change
    // The first argument is the bits to clear, the second the bits to set. These are set since the
    // reset, so nothing changes and the word stays 3 instead of being derived again.
    session.SetOptionFlags(0, 0x10010127);
    EXPECT_FALSE(session.IsChanged());
    EXPECT_EQ(session.OptionWord(), 3u);

    // The ASCII transfer mode: one of the three bits; the option word keeps what was chosen.
    session.SetOptionFlags(0x70000000, 0x20000000);
    EXPECT_TRUE(session.IsChanged());
    EXPECT_EQ(session.Profile().optionFlags & 0x70000000, 0x20000000u);
    EXPECT_EQ(session.OptionWord(), 3u);
    // A flag the word follows sets its part anew, and only that part.
    session.SetOptionFlags(0, 0x800);
    // From 3, the flag 0x800 clears the lowest bit and leaves the 2; a word derived anew would be
    // back at 84 with the passive bit.
    EXPECT_EQ(session.OptionWord(), 2u);

    session.SetChanged(false);
    session.SetLocalFolder("");
    session.SetHostType(-1);
    session.SetSyncOptions(0);
    // SetRemoteFolder also returns whether the folder changed, so an empty one over an empty one
    // gives false.
    EXPECT_FALSE(session.SetRemoteFolder(""));
    EXPECT_FALSE(session.IsChanged());
    EXPECT_TRUE(session.SetRemoteFolder("/pub"));
    EXPECT_TRUE(session.IsChanged());

    // Firewall settings are stored without marking the profile changed.
    session.SetChanged(false);
    session.SetFirewallSettings(0x4 | 0x10, "fw.example", "2100", 1, "fu", "fp");
    EXPECT_FALSE(session.IsChanged());
    EXPECT_EQ(session.Profile().firewallPort, 2100);
    EXPECT_EQ(session.Profile().firewallType, 1u);
    EXPECT_TRUE(session.Profile().optionFlags & 0x4);
}

} // namespace
