#pragma once
// The stored form of one session profile (".fps"): a framework archive of texts and little-endian
// numbers without names or tags, with a version number in the middle that tells which later
// fields follow. Versions 1 to 7 are read; the writer always writes version 7.
//
// A text is a length and its bytes: a length below 255 is one byte; else 0xFF and a 16-bit length
// below 0xFFFE; else 0xFF, 0xFFFF and a 32-bit length. The prefix 0xFF 0xFFFE marks a UTF-16LE
// text, whose length (in characters) follows in the same form. Single-byte texts are
// Windows-1252; the writer uses the UTF-16 form only for a text that code page cannot hold.
//
// Passwords stay the stored bytes here (plain before version 3 and 7, else scrambled, see
// CFtpPersistentSession::ScramblePassword).

#include <QByteArray>
#include <QString>

#include <cstdint>

struct FtpSessionFile
{
    static constexpr uint32_t kCurrentVersion = 7;

    // How far a read came.
    enum class ReadResult {
        Complete,        // every field of the file's version
        FailedEarly,     // the data ended (or a text was malformed) within fields 1 to 16
        FailedLate,      // the same within fields 17 to 25
    };

    QString name;
    QString host;
    uint16_t port = 0;
    uint32_t optionFlags = 0;
    QString user;
    QByteArray password;
    QString account;
    QString localFolder;
    QString remoteFolder;
    QString firewallHost;
    QString scriptFile;
    uint16_t firewallPort = 0;
    uint32_t connectTimeout = 0;
    int32_t retries = 0;
    uint32_t dataTimeout = 0;
    uint32_t keepAliveInterval = 0;
    uint32_t version = 0;
    uint32_t firewallType = 0;
    QString firewallUser;
    QByteArray firewallPassword;
    QString localFilter;
    QString remoteFilter;
    uint32_t tlsMode = 0;
    uint32_t syncOptions = 0;
    int32_t hostType = -1;

    // Fields 1 to 16 are read only from non-empty data; fields 17 to 20 always; the rest by
    // version. Each field is stored as soon as it is read, so after a failure the fields before
    // it hold what the data gave. Never reads past the data.
    ReadResult Read(const QByteArray& data);
    // The version and the fields after it at their defaults, the first sixteen left as they are.
    void ClearVersionedFields();
    // All 25 fields, with version 7 recorded in the data (the struct's version is left alone).
    QByteArray Write() const;

    // The first text of the data (the session name); false when there is none.
    static bool ReadFirstText(const QByteArray& data, QString& text);
};
