// The short name in the command of Send File and Receive File, and the release text of start-up.
#include "panelbridge/HllStartup.h"
#include "panelbridge/HllTransferCommand.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace panelbridge;

TEST(HllTransferCommand, TheShortNameFollowsThePcFile)
{
    struct Case
    {
        const char* command;
        char name;
    };
    const Case cases[] = {
        {"c:\\data.txt A:DATA TEXT ASCII CRLF", 'A'},
        {"file.bin    b:HOST.FILE BINARY", 'b'},
        {"\"my file.txt\" C:X", 'C'},
        {"\"my file.txt\"C:X", 'C'},
        {"file.txt", 0},        // no end of the PC file
        {"file.txt ", 0},       // nothing after it
        {"file.txt A", 0},      // no colon
        {"file.txt AB:X", 0},   // the colon must follow the name at once
        {"\"unclosed A:X", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransferCommandShortName(c.command, std::strlen(c.command)), c.name)
            << c.command;
}

TEST(HllStartup, ReleaseTextAndVersionCheck)
{
    EXPECT_EQ(ReleaseVersionText(4.008), "4.0.8");
    EXPECT_EQ(ReleaseVersionText(4.018), "4.0.18");
    EXPECT_EQ(ReleaseVersionText(5.1), "5.1.0");
    EXPECT_EQ(StartupStatus(0x0101), 0u);
    EXPECT_EQ(StartupStatus(0x0200 | 1), 0xF004u);
}
