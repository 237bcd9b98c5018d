/*
 * Names the numbers under which script messages are filed, so that a command can ask for a text by
 * constant and not by a bare figure. The number is what ties a constant to its text: a value
 * changed here has to be changed in the text table's row as well. The texts hold printf-style
 * placeholders, so using a constant also means supplying arguments that match its text in number,
 * order and type. The constants are inline constexpr, which lets many sources include them without
 * duplicate definitions. They are grouped by use and not sorted, so a search for a free number has
 * to cover the whole list.
 */
#pragma once
// The numbers of the script language's texts (ScriptStrings.cpp holds the texts).

#include <cstdint>

namespace scriptids {

inline constexpr std::uint16_t IDS_FILE_OPEN_FAILURE = 20405;
// The text names what is running twice, once as busy and once as the thing to wait for, so it
// takes two string arguments.
inline constexpr std::uint16_t IDS_SESSION_BUSY = 20473;
inline constexpr std::uint16_t IDS_REPORT_SESSION = 20474;
// Takes the file, the line and the command as string, integer and string; the parts of a report
// that say what went wrong come after it.
inline constexpr std::uint16_t IDS_REPORT_HEADER = 20475;
inline constexpr std::uint16_t IDS_PROCESSING_LINE = 20822;
inline constexpr std::uint16_t IDS_SCRIPT_COMPLETE = 20823;
inline constexpr std::uint16_t IDS_REPORT_PARAMETER = 20824;
inline constexpr std::uint16_t IDS_MISSING = 20825;
inline constexpr std::uint16_t IDS_INVALID = 20826;
// Shares its number with IDS_INVALID, so both names fetch "Parameter %d is invalid"; renumbering
// one of them alone would part them.
inline constexpr std::uint16_t IDS_PARAMETER_INVALID = 20826;
inline constexpr std::uint16_t IDS_TOO_MANY = 20827;
inline constexpr std::uint16_t IDS_INVALID_COMMAND = 20828;
inline constexpr std::uint16_t IDS_NOT_ACTIVE = 20832;
inline constexpr std::uint16_t IDS_LABEL_NOT_FOUND = 20845;
inline constexpr std::uint16_t IDS_VARIABLE_NOT_FOUND = 20846;
inline constexpr std::uint16_t IDS_LOOPING = 20847;
inline constexpr std::uint16_t IDS_UNABLE_TO_RUN = 20848;
inline constexpr std::uint16_t IDS_INCLUDE_CANCELLED = 20849;
// Takes the position of the parameter, counted from 1, as when a result variable is written
// without its $ sign.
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
inline constexpr std::uint16_t IDS_COMMAND_TOO_BIG = 20858;
inline constexpr std::uint16_t IDS_NO_COMMAND_INTERPRETER = 20860;

// The commands that drive sessions, wait on screens, ask the user and talk DDE.
inline constexpr std::uint16_t IDS_SCRIPT_PROCESSING_SESSION = 20384;
inline constexpr std::uint16_t IDS_SCAN_CONNECTION_FAILED = 20471;
inline constexpr std::uint16_t IDS_ANY_HOST_UPDATE = 20713;
inline constexpr std::uint16_t IDS_SESSION_NOT_FOUND = 20829;
inline constexpr std::uint16_t IDS_MAX_SESSIONS = 20830;
inline constexpr std::uint16_t IDS_SESSION_CONNECTED = 20831;
inline constexpr std::uint16_t IDS_KEYWORD_TWICE = 20833;
inline constexpr std::uint16_t IDS_KEYWORDS_REQUIRED = 20834;
inline constexpr std::uint16_t IDS_KEYWORDS_INVALID = 20835;
inline constexpr std::uint16_t IDS_BAD_OPERATION = 20836;
inline constexpr std::uint16_t IDS_BAD_OPSYS = 20837;
inline constexpr std::uint16_t IDS_BAD_BLKSIZE = 20838;
inline constexpr std::uint16_t IDS_BAD_LRECL = 20839;
inline constexpr std::uint16_t IDS_BAD_RECFM = 20840;
inline constexpr std::uint16_t IDS_BAD_PCOPTIONS = 20841;
inline constexpr std::uint16_t IDS_BAD_MODE = 20842;
inline constexpr std::uint16_t IDS_BAD_BUFFERSIZE = 20843;
inline constexpr std::uint16_t IDS_CODE_PAGE_FAILED = 20844;
inline constexpr std::uint16_t IDS_INVALID_KEY = 20850;
inline constexpr std::uint16_t IDS_BAD_SESSION_NUMBER = 20851;
inline constexpr std::uint16_t IDS_BAD_WAIT = 20853;
inline constexpr std::uint16_t IDS_NEEDS_LABEL = 20854;
inline constexpr std::uint16_t IDS_SCAN_STRING_MISSING = 20855;
inline constexpr std::uint16_t IDS_PRINTER_MISSING = 20873;
inline constexpr std::uint16_t IDS_SCRIPT_PROCESSING = 20885;
inline constexpr std::uint16_t IDS_ASKFOR_TITLE = 20886;
// Why "filetransfer" could not start its transfer.
inline constexpr std::uint16_t IDS_TRANSFER_NOT_REPLACED = 20864;
inline constexpr std::uint16_t IDS_TRANSFER_PC_FILE_MISSING = 20880;
inline constexpr std::uint16_t IDS_TRANSFER_PC_FILE_ERROR = 20881;
inline constexpr std::uint16_t IDS_TRANSFER_COMMAND_REFUSED = 20882;
inline constexpr std::uint16_t IDS_TRANSFER_BUSY = 20887;
inline constexpr std::uint16_t IDS_TRANSFER_NOT_AVAILABLE = 20888;

} // namespace scriptids
