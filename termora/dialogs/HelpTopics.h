#pragma once
// The topics of the program's help that the shell and the dialogs open (CTermoraApp::WinHelp).

#include <cstdint>

namespace helptopic {

enum : std::uint32_t {
    Connect = 900,
    FileTransfer = 901,
    KeyMapper = 903,
    HostPage = 905,
    TerminalPage = 906,
    ColorsPage = 907,
    PrinterPage = 908,
    DisplayPage = 909,
    KeyboardPage = 910,
    ToolbarsPage = 911,
    MacroEditor = 913,
    ProxyPage = 914,
    SecurityPage = 917,
    Preferences = 918,
};

} // namespace helptopic
