#pragma once
// The built-in terminal models: one row per screen or printer device a session can emulate.
//
// CTermoraTerminalTypes copies these rows, in this order, into its list when it is made.

#include <array>
#include <cstdint>

struct TERMINALMODEL
{
    const char16_t* name;        // display name, unique in the list
    const char16_t* telnetTypes; // TERMINAL-TYPE names offered to the host, separated by ';'
    std::uint32_t family;        // family code (TerminalFamilies.h)
    std::uint16_t rows;
    std::uint16_t columns;
};

extern const std::array<TERMINALMODEL, 15> kTerminalModels;
