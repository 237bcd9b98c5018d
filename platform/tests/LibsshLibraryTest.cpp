// libssh is loaded when SSH is first used: the programs (this test program links the platform
// library as they do) do not name it among the libraries loaded at start, and the SSH client's
// calls reach the library's own functions once it is loaded.
#include "platform/LibsshLibrary.h"

#include "testsupport/LoadedLibraries.h"

#include <libssh/libssh.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LibsshLibraryTest, LoadedOnFirstUseNotAtStart)
{
    const std::vector<std::string> needs = testsupport::programNeeds();
    ASSERT_FALSE(needs.empty());
    for (const std::string& name : needs)
        EXPECT_EQ(name.find("libssh"), std::string::npos) << name;

    ASSERT_TRUE(platform::libsshAvailable());
    EXPECT_TRUE(testsupport::libraryMapped("/libssh.so"));
    EXPECT_EQ(platform::libsshFunction("no_such_function_in_libssh"), nullptr);

    // A known-hosts line read by the library: the host's own entry, another host's, and a line
    // of the host that cannot be read.
    const char* key = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl";
    const struct
    {
        std::string line;
        int result;
    } cases[] = {
        {std::string("[127.0.0.1]:2222 ") + key, SSH_OK},
        {std::string("other.example ") + key, SSH_AGAIN},
        {"[127.0.0.1]:2222 ssh-ed25519", SSH_ERROR},
    };
    for (const auto& row : cases) {
        ssh_knownhosts_entry* entry = nullptr;
        EXPECT_EQ(ssh_known_hosts_parse_line("[127.0.0.1]:2222", row.line.c_str(), &entry),
                  row.result)
            << row.line;
        EXPECT_EQ(entry != nullptr, row.result == SSH_OK) << row.line;
        if (entry) {
            EXPECT_STREQ(ssh_key_type_to_char(ssh_key_type(entry->publickey)), "ssh-ed25519");
        }
        ssh_knownhosts_entry_free(entry);
    }
}

} // namespace
