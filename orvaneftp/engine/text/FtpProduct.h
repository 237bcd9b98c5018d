#pragma once
// The program's name and version, as its windows, its log files and the index.txt files it writes
// show them.

#include <QString>

namespace ftpproduct {
constexpr double kVersion = 4.008;
constexpr const char* kName = "Orvane FTP";
// The version as it is shown: 4.008 gives "4.0.8", 4.012 "4.0.12".
QString VersionText(double version = kVersion);
// The caption of the server certificate's dialog, text 920 with the program's name; also the log's
// line for a certificate that was refused.
QString CertificateCaption();
} // namespace ftpproduct
