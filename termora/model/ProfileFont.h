#pragma once
// A logical-font record as session profiles keep it: the fields of a Windows LOGFONT, with a face
// name of at most 31 characters. Profiles write it as fourteen comma-separated fields.

#include <QString>
#include <cstdint>

struct ProfileFont
{
    static constexpr int kMaxFaceLength = 31;

    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    QString faceName;

    bool operator==(const ProfileFont&) const = default;
};
