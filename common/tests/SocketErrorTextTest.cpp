/*
 * Checks the text made for a socket error number: the number, its symbolic name and, where there
 * is one, the system's description. The names come from two ranges that share one function, small
 * OpenSSL error classes and Windows Sockets codes from 10000 up. The fixture installs the string
 * table first.
 */
#include "common/SocketErrorText.h"

#include "common/CommonStrings.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

namespace {

class SocketErrorTextTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::StringTable::install(kCommonStrings, kCommonStringCount); }
};

// Numbers without a name, among them 0, -1 and gaps such as 10010, must give WSAEUNDEFINED and
// still show the number itself.
struct Case {
    int code;
    const char* text;
};

// Windows Sockets codes with a standard name carry the system's text (with its line break);
// the OpenSSL error classes and codes without a name carry none.
const Case kCases[] = {
    {10061, "Socket error 10061 (WSAECONNREFUSED). Connection refused.\r\n"},
    {10035, "Socket error 10035 (WSAEWOULDBLOCK). The operation would block; try again later.\r\n"},
    {1, "Socket error 1 (SSL_ERROR_SSL)."},
    {2, "Socket error 2 (SSL_ERROR_WANT_READ)."},
    {3, "Socket error 3 (SSL_ERROR_WANT_WRITE)."},
    {5, "Socket error 5 (SSL_ERROR_SYSCALL)."},
    {7, "Socket error 7 (SSL_ERROR_WANT_CONNECT)."},
    {8, "Socket error 8 (WSAEUNDEFINED)."},
    {0, "Socket error 0 (WSAEUNDEFINED)."},
    {-1, "Socket error -1 (WSAEUNDEFINED)."},
    {10010, "Socket error 10010 (WSAEUNDEFINED)."},
    {11000, "Socket error 11000 (WSAEUNDEFINED)."},
    {99999, "Socket error 99999 (WSAEUNDEFINED)."},
};

TEST_F(SocketErrorTextTest, NamesTheCodeAndAddsTheSystemText)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(SocketErrorText(c.code).toStdString(), c.text);
    }
}

TEST_F(SocketErrorTextTest, ResolverAndQualityOfServiceCodesAreNamed)
{
    // Only the beginning is compared, so the wording of the description stays open. The blank
    // after the full stop shows that one follows.
    EXPECT_TRUE(SocketErrorText(11001).startsWith("Socket error 11001 (WSAHOST_NOT_FOUND). "));
    EXPECT_TRUE(SocketErrorText(11004).startsWith("Socket error 11004 (WSANO_DATA). "));
    // EUNKOWNPSOBJ is spelled this way in the Windows headers, so it must not be corrected.
    EXPECT_TRUE(SocketErrorText(11024).startsWith("Socket error 11024 (WSA_QOS_EUNKOWNPSOBJ)."));
    EXPECT_TRUE(
        SocketErrorText(11031).startsWith("Socket error 11031 (WSA_QOS_RESERVED_PETYPE)."));
}

} // namespace
