#pragma once
// The numbers of the script language's texts (ScriptStrings.cpp holds the texts).

#include <cstdint>

namespace scriptids {

inline constexpr std::uint16_t IDS_FILE_OPEN_FAILURE = 20405;
inline constexpr std::uint16_t IDS_SESSION_BUSY = 20473;
inline constexpr std::uint16_t IDS_REPORT_SESSION = 20474;
inline constexpr std::uint16_t IDS_REPORT_HEADER = 20475;
inline constexpr std::uint16_t IDS_PROCESSING_LINE = 20822;
inline constexpr std::uint16_t IDS_SCRIPT_COMPLETE = 20823;
inline constexpr std::uint16_t IDS_REPORT_PARAMETER = 20824;
inline constexpr std::uint16_t IDS_MISSING = 20825;
inline constexpr std::uint16_t IDS_INVALID = 20826;
inline constexpr std::uint16_t IDS_PARAMETER_INVALID = 20826;
inline constexpr std::uint16_t IDS_TOO_MANY = 20827;
inline constexpr std::uint16_t IDS_INVALID_COMMAND = 20828;
inline constexpr std::uint16_t IDS_NOT_ACTIVE = 20832;
inline constexpr std::uint16_t IDS_LABEL_NOT_FOUND = 20845;
inline constexpr std::uint16_t IDS_VARIABLE_NOT_FOUND = 20846;
inline constexpr std::uint16_t IDS_LOOPING = 20847;
inline constexpr std::uint16_t IDS_UNABLE_TO_RUN = 20848;
inline constexpr std::uint16_t IDS_INCLUDE_CANCELLED = 20849;
inline constexpr std::uint16_t IDS_NOT_VARIABLE = 20852;
inline constexpr std::uint16_t IDS_TIMER_FAILED = 20856;
inline constexpr std::uint16_t IDS_END_IF_NOT_FOUND = 20875;
inline constexpr std::uint16_t IDS_SYNTAX_ERROR = 20876;
inline constexpr std::uint16_t IDS_MISSING_PAREN = 20877;
inline constexpr std::uint16_t IDS_MISSING_QUOTE = 20878;
inline constexpr std::uint16_t IDS_MISSING_CONCATENATION = 20879;
inline constexpr std::uint16_t IDS_CANCEL_QUESTION = 20397;
inline constexpr std::uint16_t IDS_ARCHIVE_EXCEPTION = 20404;
inline constexpr std::uint16_t IDS_CONVERT_QUESTION = 20467;
inline constexpr std::uint16_t IDS_CONVERT_REPLACE_OLD = 20468;
inline constexpr std::uint16_t IDS_CONVERT_FILE_ERROR = 20469;
inline constexpr std::uint16_t IDS_CONVERT_ERROR = 20470;
inline constexpr std::uint16_t IDS_FILE_WRITE_FAILURE = 20472;
inline constexpr std::uint16_t IDS_NO_COMMAND_INTERPRETER = 20860;

} // namespace scriptids
