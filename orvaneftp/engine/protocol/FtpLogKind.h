#pragma once

// The kind of a line in a session's log, which decides how the output window shows it.
enum FtpLogKind : int {
    kLogStatus = 1,  // what the client does (connecting, handshakes, prompts)
    kLogSummary = 2, // a run's statistics and skipped files, in bold
    kLogScript = 3,  // a script's own lines
    kLogCommand = 4, // a command sent to the server
    kLogReply = 5,   // a server reply below 500, indented
    kLogError = 6,   // a server reply from 500 up or a local failure, indented
};
