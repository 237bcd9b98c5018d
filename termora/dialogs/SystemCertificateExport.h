#pragma once
// The trusted certificates of this machine (OpenSSL's default CA file and folder, which the
// distribution keeps) written to one PEM file, for programs and older profiles that expect a
// file of their own. Sessions themselves read the system's CA folder directly.

#include <QString>

class SystemCertificateExport
{
public:
    // Writes every certificate as a PEM "CERTIFICATE" block with CR LF line ends, the file replaced
    // whole (platform::SaveFile). On failure (the file cannot be made, no certificate was found, a
    // write failed) a file that was there stays as it was, and "Error creating %s." is shown;
    // false then.
    static bool Export(const QString& path);
    // The same from a given CA file (the system's by default), for tests.
    static bool ExportFrom(const QString& caFile, const QString& caFolder, const QString& path);
};
