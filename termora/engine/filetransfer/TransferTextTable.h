#pragma once
// TransferTextTable: the fixed table between a host code and the byte that travels in a text
// (ASCII) transfer. Uploads send HostToTransfer of each host code, downloads take
// TransferToHost of each byte received; the table is a bijection, so a text goes round unchanged.

#include <cstdint>

class TransferTextTable
{
public:
    static std::uint8_t HostToTransfer(std::uint8_t hostCode);
    static std::uint8_t TransferToHost(std::uint8_t byte);
};
