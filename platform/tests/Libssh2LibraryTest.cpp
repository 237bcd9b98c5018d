// libssh2 is loaded when SSH is first used: the programs (this test program links the platform
// library as they do) do not name it among the libraries loaded at start, and the SSH client's
// calls reach the library's own functions once it is loaded.
#include "platform/Libssh2Library.h"

#include "testsupport/LoadedLibraries.h"

#include <libssh2.h>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Libssh2LibraryTest, LoadedOnFirstUseNotAtStart)
{
    const std::vector<std::string> needs = testsupport::programNeeds();
    ASSERT_FALSE(needs.empty());
    for (const std::string& name : needs)
        EXPECT_EQ(name.find("libssh2"), std::string::npos) << name;

    ASSERT_TRUE(platform::libssh2Available());
    EXPECT_TRUE(testsupport::libraryMapped("/libssh2.so"));
    // A known-hosts file read by the library: its two entries are counted, a broken line fails.
    ASSERT_EQ(libssh2_init(0), 0);
    LIBSSH2_SESSION* session = libssh2_session_init_ex(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(session, nullptr);
    LIBSSH2_KNOWNHOSTS* hosts = libssh2_knownhost_init(session);
    ASSERT_NE(hosts, nullptr);
    QTemporaryDir folder;
    const QString good = folder.filePath(QStringLiteral("known_hosts"));
    const QString broken = folder.filePath(QStringLiteral("broken"));
    {
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("host1.example ssh-ed25519 "
                   "AAAAC3NzaC1lZDI1NTE5AAAAIMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl\n"
                   "host2.example ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAAAgQDP\n");
        QFile other(broken);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("host3.example\n");
    }
    EXPECT_EQ(libssh2_knownhost_readfile(hosts, QFile::encodeName(good).constData(),
                                         LIBSSH2_KNOWNHOST_FILE_OPENSSH),
              2);
    EXPECT_LT(libssh2_knownhost_readfile(hosts, QFile::encodeName(broken).constData(),
                                         LIBSSH2_KNOWNHOST_FILE_OPENSSH),
              0);
    libssh2_knownhost_free(hosts);
    EXPECT_EQ(libssh2_session_free(session), 0);
}

} // namespace
