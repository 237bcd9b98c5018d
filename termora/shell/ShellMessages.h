#pragma once
// The numbered messages the main frame and the document exchange with the rest of the program (the
// numbers are the program's shared vocabulary). The commands are menuid's (MainMenuResource.h).

#include <cstdint>

namespace shellmsg {

constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_COMMAND = 0x0111;
constexpr std::uint32_t WM_STARTUP_CONTINUE = 1244;
constexpr std::uint32_t WM_SCRIPT_EVENT = 1246;
constexpr std::uint32_t WM_APPLY_SETTINGS = 1250;
constexpr std::uint32_t WM_DDE_ADVISE_ITEM = 1253;
// The printer thread's status of a job the frame submitted (wParam status, lParam the job).
constexpr std::uint32_t WM_PRINT_JOB_DONE = 1254;
constexpr std::uint32_t WM_HLLAPI_REQUEST = 1255;
constexpr std::uint32_t WM_CLOSE_SESSION = 1260;
constexpr std::uint32_t WM_SWITCH_TO_SSH = 1262;

// The one-second timer.
constexpr std::uint32_t kClockTimerId = 101;

} // namespace shellmsg
