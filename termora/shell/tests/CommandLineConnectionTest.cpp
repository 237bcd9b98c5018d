/*
 * Runs typed texts through CommandLineConnection::Parse and checks the host:port name and the
 * telnet flag, or that no connection comes back when the text holds no host.
 */
#include "termora/shell/CommandLineConnection.h"

#include <gtest/gtest.h>

TEST(CommandLineConnection, SplitsHostPortAndTheProgramWords)
{
    // A host alone gets port 23, and "host 80x" keeps the leading digits, giving host:80.
    const struct
    {
        const char* text;
        const char* name; // null: no host
        bool telnet;
    } cases[] = {
        {"mainframe", "mainframe:23", false},
        {"mainframe:992", "mainframe:992", false},
        {"Telnet host 2323", "host:2323", true},
        {"telnet://host:2323/", "host:2323", true},
        {"TERMORA host 3270", "host:3270", false},
        {"termora", nullptr, false},
        {"Telnet", nullptr, false},
        {"  ", nullptr, false},
        {"host 80x", "host:80", false},
    };
    for (const auto& c : cases) {
        const auto connection = CommandLineConnection::Parse(QString::fromLatin1(c.text));
        if (!c.name) {
            EXPECT_FALSE(connection) << c.text;
            continue;
        }
        // Stops the test on an empty result, which the lines below would dereference.
        ASSERT_TRUE(connection) << c.text;
        EXPECT_EQ(connection->ProfileName(), QString::fromLatin1(c.name)) << c.text;
        EXPECT_EQ(connection->telnet, c.telnet) << c.text;
    }
}
