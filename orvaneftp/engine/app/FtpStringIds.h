#pragma once
// The numbers of the texts of the FTP client's string table (FtpStrings.cpp; the windows' own in
// orvaneftp/ui/FtpUiStrings.cpp), by what they say.

#include <cstdint>

namespace ftptext {
constexpr std::uint16_t CertificateCaption = 920; // "SSL Server Certificate Details - %s"
} // namespace ftptext
