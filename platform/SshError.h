#pragma once
// Error codes of the SSH client.
//
// The programs show SSH failures by these numbers and look their texts up in their own table (a
// failed login is 10 "authentication failed", 114 "no more auth. methods available" ...). The
// library tells only that a call failed, so the code of a failure comes from the step of the
// connection that failed, mapped once, here.

namespace platform {

enum SshErrorCode : int {
    SSH_ERROR_NONE = 0,
    SSH_ERROR_INVALID_IDENTIFICATION_STRING = 1,
    SSH_ERROR_INVALID_PACKET = 6,
    SSH_ERROR_UNSUPPORTED_CIPHER = 7,
    SSH_ERROR_UNSUPPORTED_AUTH_TYPE = 8,
    SSH_ERROR_AUTHENTICATION_FAILED = 10,
    SSH_ERROR_PROTOCOL_ERROR = 102,
    SSH_ERROR_KEY_EXCHANGE_FAILED = 103,
    SSH_ERROR_INVALID_MAC = 105,
    SSH_ERROR_COMPRESSION_ERROR = 106,
    SSH_ERROR_SERVICE_NOT_AVAILABLE = 107,
    SSH_ERROR_HOST_KEY_NOT_VERIFIABLE = 109,
    SSH_ERROR_CONNECTION_LOST = 110,
    SSH_ERROR_APPLICATION_CLOSED = 111,
    SSH_ERROR_AUTH_CANCELLED_BY_USER = 113,
    SSH_ERROR_NO_MORE_AUTH_METHODS = 114,
    SSH_ERROR_PASSWORD_CHANGE_REQUIRED = 116, // the password has expired (set it on the host)
    SSH_ERROR_INTERNAL_ERROR = 200,
    SSH_ERROR_NOT_CONNECTED = 222,
    SSH_ERROR_INVALID_PUBLIC_KEY = 3329,
    SSH_ERROR_INVALID_PRIVATE_KEY = 3330,
    SSH_ERROR_FILE_READ_ERROR = 3331,
    SSH_ERROR_UNSUPPORTED_ALGORITHM = 3333,
    SSH_ERROR_NO_PRIVATE_KEY = 3336,
    SSH_ERROR_INVALID_PASSPHRASE = 3337,
};

// The steps of a connection, in their order.
enum class SshStep {
    VersionExchange, // the server's version line
    KeyExchange,     // algorithms and keys
    HostKey,         // the server's host key against the known hosts
    Login,           // the user's login
    Channel,         // the shell's channel, pseudo-terminal and shell
    Transfer,        // the shell's data, both ways
};

// The code of a failure at the step; `connectionLost` tells that the server had closed the
// connection (or it broke) by then.
int sshErrorAtStep(SshStep step, bool connectionLost);

} // namespace platform
