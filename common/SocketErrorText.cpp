/*
 * Builds one line for a socket or TLS error code: a symbolic name is chosen by the code's range,
 * put into the string-table format, and followed by the system's text for Windows Sockets codes
 * that have one.
 */
#include "common/SocketErrorText.h"

#include "common/ErrorText.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/SocketError.h"

namespace {

constexpr std::uint16_t kSocketErrorFormat = 20857; // "Socket error %d (%s)."

// OpenSSL's error classes 1-7, as SSL_get_error returns them and the TLS handshake and reads
// report them.
constexpr const char* kTlsErrorClassNames[] = {
    "SSL_ERROR_SSL",
    "SSL_ERROR_WANT_READ",
    "SSL_ERROR_WANT_WRITE",
    "SSL_ERROR_WANT_X509_LOOKUP",
    "SSL_ERROR_SYSCALL",
    "SSL_ERROR_ZERO_RETURN",
    "SSL_ERROR_WANT_CONNECT",
};

bool isWindowsSocketsCode(int code)
{
    return (code >= 10000 && code <= 10112) || (code >= 11001 && code <= 11031);
}

} // namespace

QString SocketErrorText(int code)
{
    QString name;
    // Class 1 sits at index 0, so code 5 gives SSL_ERROR_SYSCALL; the range test also keeps the
    // index inside the table.
    if (code >= 1 && code <= 7)
        name = QString::fromLatin1(kTlsErrorClassNames[code - 1]);
    else if (isWindowsSocketsCode(code))
        name = platform::socketErrorName(code);
    // Catches codes outside both ranges as well as gaps within the Windows Sockets ranges.
    if (name.isEmpty())
        name = QStringLiteral("WSAEUNDEFINED");

    QString text = FormatString(LoadResourceString(kSocketErrorFormat), code, name);
    if (isWindowsSocketsCode(code) && !platform::socketErrorSystemText(code).isEmpty())
        text += u' ' + GetSystemErrorText(static_cast<std::uint32_t>(code));
    return text;
}
