#pragma once
// DftRecords: the IND$FILE records of a DFT (structured field) transfer. The host's requests come
// as structured fields with identifier 0xD0 (the whole field, its two length bytes included); the
// terminal's records are built here as the bytes after the AID 0x88 (the family adds the TN3270E
// header, the AID, the doubling of 0xFF and IAC EOR).
//
// Host records are outside input: every length and offset is checked against the field, and the
// Open parameter scan ends at a parameter whose length cannot advance it or runs past the field.

#include <QByteArray>
#include <cstdint>
#include <span>

class DftRecords
{
public:
    enum RequestType : int { Open = 0x00, Close = 0x41, Get = 0x46, Insert = 0x47 };
    // The data mode an Open names.
    enum class OpenMode { None, Data, Message };

    // The request type (field byte 3), or -1 for a field too short to carry one.
    static int Type(std::span<const std::uint8_t> field);

    struct OpenParameters
    {
        OpenMode mode = OpenMode::None;
        // The host's buffer size in bytes; 0 when the Open names none.
        int bufferSize = 0;
    };
    // The parameters from byte 5: each is identifier, length (the whole parameter), data.
    // Identifier 0x03 names the data mode (a reserved byte, then "FT:DATA" or "FT:MSG "),
    // identifier 0x08 with length 6 the buffer size in its bytes 4 and 5.
    static OpenParameters ParseOpen(std::span<const std::uint8_t> field);

    // An Insert carries data (byte 4 = 0x04); its data, from byte 10 to the field's end.
    static bool InsertHasData(std::span<const std::uint8_t> field);
    static std::span<const std::uint8_t> InsertData(std::span<const std::uint8_t> field);
    // The message of a message-mode Insert: its data up to "$" (or all of it), byte by byte.
    static QString MessageText(std::span<const std::uint8_t> data);

    // The terminal's records, the bytes after the AID.
    static QByteArray Reply(std::uint8_t type);
    static QByteArray DataAcknowledgement(std::uint32_t block);
    // The data of a Get, at most kMaxGetData bytes.
    static QByteArray GetData(std::uint32_t block, std::span<const std::uint8_t> data);
    static QByteArray EndOfFile();

    // The bytes of a Get record besides its data (the AID counted): a buffer of n bytes carries
    // n - kGetOverhead data bytes.
    static constexpr int kGetOverhead = 17;
    static constexpr int kMaxGetData = 0xFFFF - 16;
};
