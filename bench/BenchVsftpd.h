#pragma once
// The vsftpd server the FTP benchmarks measure against, started with its default settings.

#include "tests/peers/VsftpdServer.h"

#include <cstdio>

// Starts the server; false, with the reason printed under the benchmark's name, when vsftpd is
// missing or does not start.
inline bool StartBenchVsftpd(const char* bench, VsftpdServer& server)
{
    if (const QString missing = VsftpdServer::missing(); !missing.isEmpty()) {
        std::printf("%s: %s\n", bench, qPrintable(missing));
        return false;
    }
    QString error;
    if (!server.start({}, error)) {
        std::printf("%s: vsftpd did not start: %s\n", bench, qPrintable(error));
        return false;
    }
    return true;
}
