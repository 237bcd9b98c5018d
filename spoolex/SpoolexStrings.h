#pragma once
// Spoolex's own texts, by number (the common components' texts are in kCommonStrings).

#include "platform/StringTable.h"

#include <cstddef>
#include <cstdint>

extern const platform::StringTableEntry kSpoolexStrings[];
extern const std::size_t kSpoolexStringCount;

// Installs every text table Spoolex shows from: the common components' and its own.
void InstallSpoolexStringTables();

// The numbers of the texts the server core writes to its log, shows and answers clients with.
namespace spoolex_strings {
inline constexpr std::uint16_t IDS_PRODUCT_NAME = 201;
inline constexpr std::uint16_t IDS_TEXT_FILE_FILTER = 338;
inline constexpr std::uint16_t IDS_TRACE_FILE_FILTER = 339;
inline constexpr std::uint16_t IDS_SELECT_TRACE_FILE = 340;
inline constexpr std::uint16_t IDS_TRACE_FILE_EXISTS = 341;
inline constexpr std::uint16_t IDS_TRACE_OPEN_FAILED = 342;
inline constexpr std::uint16_t IDS_COLUMN_PRINTER = 365;
inline constexpr std::uint16_t IDS_SOCKET_CREATE_ERROR = 372;
inline constexpr std::uint16_t IDS_SOCKET_LISTEN_ERROR = 373;
inline constexpr std::uint16_t IDS_CONFIRM_DELETE_JOBS = 376;
inline constexpr std::uint16_t IDS_PORT_IN_USE = 377;
inline constexpr std::uint16_t IDS_NO_LOG_FILE = 378;
inline constexpr std::uint16_t IDS_QUEUE_NAME_WHITE_SPACE = 379;
inline constexpr std::uint16_t IDS_QUEUE_EXISTS = 380;
inline constexpr std::uint16_t IDS_NEW_QUEUE_CAPTION = 381;
inline constexpr std::uint16_t IDS_NEW_QUEUE_PROMPT = 382;
inline constexpr std::uint16_t IDS_CONFIRM_DELETE_LOGS = 400;
inline constexpr std::uint16_t IDS_LOGS_SELECTED = 401;
inline constexpr std::uint16_t IDS_LOGS_ALL = 402;
inline constexpr std::uint16_t IDS_INVALID_LOG_LOCATION = 403;
// A listed log file whose name another file took before its deletion.
inline constexpr std::uint16_t IDS_LOG_FILE_REPLACED = 538;
inline constexpr std::uint16_t IDS_SELECT_PRINTER_FILE = 411;
inline constexpr std::uint16_t IDS_SELECT_SPOOL_FOLDER = 412;
inline constexpr std::uint16_t IDS_SAVE_QUEUE_CHANGES = 413;
inline constexpr std::uint16_t IDS_CONFIRM_DELETE_QUEUE = 414;
inline constexpr std::uint16_t IDS_QUEUE_SETUP_CAPTION = 415;
inline constexpr std::uint16_t IDS_ENTER_FILE_NAME = 416;
inline constexpr std::uint16_t IDS_BAD_INIT_STRING = 417;
inline constexpr std::uint16_t IDS_BAD_TERM_STRING = 418;
inline constexpr std::uint16_t IDS_DISK_FILE_CREATE = 420;
inline constexpr std::uint16_t IDS_DISK_FILE_APPEND = 421;
inline constexpr std::uint16_t IDS_ABOUT_MENU = 422;
inline constexpr std::uint16_t IDS_SETUP_MENU = 423;
inline constexpr std::uint16_t IDS_PRINT_QUEUES_MENU = 424;
inline constexpr std::uint16_t IDS_QUEUE_NAME_NOT_FILE_NAME = 465;
inline constexpr std::uint16_t IDS_CREATE_SPOOL_FOLDER_FAILED = 335;
inline constexpr std::uint16_t IDS_QUEUE_EMPTY = 336;
inline constexpr std::uint16_t IDS_QUEUE_HEADING = 337;
inline constexpr std::uint16_t IDS_QUEUE_UNKNOWN = 430; // "%s: unknown queue\n"
inline constexpr std::uint16_t IDS_RANK_ACTIVE = 343;
inline constexpr std::uint16_t IDS_JOB_LOG = 344;
inline constexpr std::uint16_t IDS_JOB_FAILED = 345;
inline constexpr std::uint16_t IDS_FAILED_PARAMETERS = 346;
inline constexpr std::uint16_t IDS_FAILED_PRINTER = 347;
inline constexpr std::uint16_t IDS_FAILED_FILE_OPEN = 348;
inline constexpr std::uint16_t IDS_FAILED_FILE_READ = 349;
inline constexpr std::uint16_t IDS_FAILED_FILE_WRITE = 350;
inline constexpr std::uint16_t IDS_FAILED_START_DOC = 351;
inline constexpr std::uint16_t IDS_FAILED_START_PAGE = 352;
inline constexpr std::uint16_t IDS_FAILED_END_PAGE = 353;
inline constexpr std::uint16_t IDS_FAILED_UNKNOWN = 354;
inline constexpr std::uint16_t IDS_JOB_QUEUED = 355;
inline constexpr std::uint16_t IDS_JOB_PRINTING = 356;
inline constexpr std::uint16_t IDS_JOB_PRINTING_PAGE = 357;
inline constexpr std::uint16_t IDS_JOB_PRINTED = 358;
inline constexpr std::uint16_t IDS_JOB_HELD = 359;
inline constexpr std::uint16_t IDS_JOB_DELETED = 360;
inline constexpr std::uint16_t IDS_JOB_ABORTED = 361;
inline constexpr std::uint16_t IDS_STARTED = 362;
inline constexpr std::uint16_t IDS_TERMINATED = 363;
inline constexpr std::uint16_t IDS_ACCEPTED = 374;
inline constexpr std::uint16_t IDS_DISCONNECTED = 375;
inline constexpr std::uint16_t IDS_PRINT_WAITING = 383;
inline constexpr std::uint16_t IDS_SEND_QUEUE_STATE = 384;
inline constexpr std::uint16_t IDS_REMOVE_JOBS = 385;
inline constexpr std::uint16_t IDS_RECEIVE_JOB = 386;
inline constexpr std::uint16_t IDS_RECEIVE_CONTROL = 387;
inline constexpr std::uint16_t IDS_RECEIVE_DATA = 388;
inline constexpr std::uint16_t IDS_ABORT_JOB = 389;
inline constexpr std::uint16_t IDS_QUEUE_REJECTED = 390;
inline constexpr std::uint16_t IDS_USING_DEFAULT_QUEUE = 391;
inline constexpr std::uint16_t IDS_FILE_EXISTS = 392;
inline constexpr std::uint16_t IDS_FILE_OPEN_FAILED = 393;
inline constexpr std::uint16_t IDS_FILE_WRITE_FAILED = 394;
inline constexpr std::uint16_t IDS_JOB_NOT_FOUND = 395;
inline constexpr std::uint16_t IDS_JOB_DENIED = 396;
inline constexpr std::uint16_t IDS_USER_DENIED = 397;
inline constexpr std::uint16_t IDS_INVALID_COMMAND = 398;
inline constexpr std::uint16_t IDS_FILE_DELETE_FAILED = 399;
inline constexpr std::uint16_t IDS_STATE_READY = 404;
inline constexpr std::uint16_t IDS_STATE_PAUSED = 405;
inline constexpr std::uint16_t IDS_STATE_PRINTING = 406;
inline constexpr std::uint16_t IDS_STATE_HELD = 407;
inline constexpr std::uint16_t IDS_STATE_UNKNOWN = 408;
inline constexpr std::uint16_t IDS_DEQUEUED = 409;
inline constexpr std::uint16_t IDS_FOLDER_BUSY = 410;
inline constexpr std::uint16_t IDS_BAD_CONTROL_FILE = 464;
inline constexpr std::uint16_t IDS_BAD_QUEUE_NAME = 460;
inline constexpr std::uint16_t IDS_BAD_SPOOL_NAME = 461;
inline constexpr std::uint16_t IDS_BAD_BYTE_COUNT = 462;
inline constexpr std::uint16_t IDS_LINE_TOO_LONG = 463;
inline constexpr std::uint16_t IDS_CONNECTION_LIMIT = 466;
inline constexpr std::uint16_t IDS_IDLE_TIMEOUT = 467;
inline constexpr std::uint16_t IDS_ACCEPT_PAUSED = 468;
inline constexpr std::uint16_t IDS_JOB_TOO_LARGE = 469;
inline constexpr std::uint16_t IDS_DISK_FULL = 470;
inline constexpr std::uint16_t IDS_HOST_CONNECTION_LIMIT = 471;
// Jobs a connection leaves behind: handed over, refused at the hand-over or dropped, and why.
inline constexpr std::uint16_t IDS_JOB_DROPPED = 480;
inline constexpr std::uint16_t IDS_DROPPED_CONTROL_INCOMPLETE = 481;
inline constexpr std::uint16_t IDS_DROPPED_DATA_INCOMPLETE = 482;
inline constexpr std::uint16_t IDS_DROPPED_NO_CONTROL = 483;
inline constexpr std::uint16_t IDS_REFUSED_CONTROL_NAME = 484;
inline constexpr std::uint16_t IDS_REFUSED_CONTROL_MISSING = 485;
inline constexpr std::uint16_t IDS_REFUSED_CONTROL_UNREADABLE = 486;
inline constexpr std::uint16_t IDS_REFUSED_CONTROL_LINE = 487;
inline constexpr std::uint16_t IDS_REFUSED_DATA_NAME = 488;
inline constexpr std::uint16_t IDS_REFUSED_DATA_MISSING = 489;
inline constexpr std::uint16_t IDS_REFUSED_NO_DATA = 490;
// A data file of the spool folder that is not the user's own file that nobody else may write.
inline constexpr std::uint16_t IDS_REFUSED_DATA_NOT_USED = 540;
inline constexpr std::uint16_t IDS_REFUSED_NUMBER_TAKEN = 491;
inline constexpr std::uint16_t IDS_REFUSED_NO_QUEUE = 492;
inline constexpr std::uint16_t IDS_REMOVAL_REFUSED = 493;
inline constexpr std::uint16_t IDS_CONFIRM_EXIT_PRINTING = 494;
inline constexpr std::uint16_t IDS_JOB_STOPPED = 495;
inline constexpr std::uint16_t IDS_STATE_STOPPED = 496;
inline constexpr std::uint16_t IDS_REFUSED_UNPRINTABLE_TYPE = 497;
inline constexpr std::uint16_t IDS_DROPPED_FILE_REFUSED = 498;
inline constexpr std::uint16_t IDS_DROPPED_NOT_NAMED = 499;
// Spool files that no job owns, removed at start.
inline constexpr std::uint16_t IDS_UNOWNED_SPOOL_FILE = 500;
// A spooled job whose number another job of its queue has, given a free one at start.
inline constexpr std::uint16_t IDS_JOB_RENUMBERED = 501;
inline constexpr std::uint16_t IDS_RENUMBER_FAILED = 502;
inline constexpr std::uint16_t IDS_NO_FREE_NUMBER = 503;
// A control file naming a data file that is not its job's.
inline constexpr std::uint16_t IDS_REFUSED_DATA_NOT_SENT = 504;
inline constexpr std::uint16_t IDS_REFUSED_DATA_OF_JOB = 505;
// A job the program's end cut off; two spooled control files naming one data file; a removal as
// root from a port anyone may use; a control file that cannot take its name at the hand-over; a
// file a refused job would take from a queued one.
inline constexpr std::uint16_t IDS_DROPPED_PROGRAM_ENDED = 506;
inline constexpr std::uint16_t IDS_REFUSED_DATA_DISPUTED = 507;
inline constexpr std::uint16_t IDS_ROOT_FROM_UNPRIVILEGED_PORT = 508;
inline constexpr std::uint16_t IDS_REFUSED_CONTROL_NOT_RENAMED = 509;
inline constexpr std::uint16_t IDS_SPOOL_FILE_KEPT = 520;
// A spool folder belongs to one queue: refused to a second one, and a second one given it before
// moved to a folder of its own.
inline constexpr std::uint16_t IDS_SPOOL_FOLDER_TAKEN = 521;
inline constexpr std::uint16_t IDS_SPOOL_FOLDER_MOVED = 522;
// A print into a pipe that nobody reads; a port that needs privileges.
inline constexpr std::uint16_t IDS_FAILED_NO_PIPE_READER = 510;
inline constexpr std::uint16_t IDS_PORT_NEEDS_PRIVILEGES = 511;
// A print whose output name, or a folder on its way, is refused by the rule for written names
// (another user's link, pipe, device or file where other users may write): the refusal, then what
// the user can do.
inline constexpr std::uint16_t IDS_FAILED_FOREIGN_TARGET = 512;
// A pipe whose reader took part of a job and then nothing; a job's progress into a pipe.
inline constexpr std::uint16_t IDS_FAILED_PIPE_STALLED = 513;
inline constexpr std::uint16_t IDS_JOB_PRINTING_BYTES = 514;
// A receive-file subcommand refused (NAK) because the job number its job would take is not free:
// a queued job has it, a job being received holds it, or it is past the 16-bit numbers.
inline constexpr std::uint16_t IDS_FILE_REFUSED = 515;
inline constexpr std::uint16_t IDS_NUMBER_HELD = 516;
inline constexpr std::uint16_t IDS_NUMBER_PAST_LAST = 517;
// The log file cannot be written (said once); a spool folder refused.
inline constexpr std::uint16_t IDS_LOG_NOT_WRITTEN = 530;
inline constexpr std::uint16_t IDS_SPOOL_FOLDER_REFUSED = 531;
// The data folder refused, what serves instead, and a folder of the program's closed to others.
inline constexpr std::uint16_t IDS_DATA_FOLDER_REFUSED = 532;
inline constexpr std::uint16_t IDS_DATA_FOLDER_INSTEAD = 533;
inline constexpr std::uint16_t IDS_NO_DATA_FOLDER = 534;
inline constexpr std::uint16_t IDS_FOLDER_CLOSED = 535;
// Jobs that changed queue when two queues that shared a spool folder were parted.
inline constexpr std::uint16_t IDS_JOB_STAYS_IN_FOLDER = 536;
} // namespace spoolex_strings
