#pragma once
// One WinHLLAPI call of a test: its data string (with room to spare, filled with 0xEE), length
// word and return-code word (the position on entry).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct HllCall
{
    std::uint16_t function = 0;
    std::vector<std::uint8_t> data = std::vector<std::uint8_t>(4096, 0xEE);
    std::uint16_t length = 0;
    std::uint16_t returnCode = 0;

    explicit HllCall(std::uint16_t number, const std::string& text = {}, int lengthWord = -1,
                     std::uint16_t position = 0)
        : function(number), returnCode(position)
    {
        std::memcpy(data.data(), text.data(), text.size());
        length = static_cast<std::uint16_t>(lengthWord < 0 ? text.size() : lengthWord);
    }

    std::string Text(std::size_t count, std::size_t from = 0) const
    {
        return std::string(reinterpret_cast<const char*>(data.data()) + from, count);
    }
};
