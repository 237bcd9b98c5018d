#include "platform/SshError.h"

namespace platform {

int sshErrorAtStep(SshStep step, bool connectionLost)
{
    switch (step) {
    case SshStep::VersionExchange:
        return SSH_ERROR_INVALID_IDENTIFICATION_STRING;
    // A server that finds no algorithm in common closes the connection: that is the key
    // exchange's failure all the same.
    case SshStep::KeyExchange:
        return SSH_ERROR_KEY_EXCHANGE_FAILED;
    case SshStep::HostKey:
        return SSH_ERROR_HOST_KEY_NOT_VERIFIABLE;
    case SshStep::Login:
        return connectionLost ? SSH_ERROR_CONNECTION_LOST : SSH_ERROR_AUTHENTICATION_FAILED;
    case SshStep::Channel:
        return connectionLost ? SSH_ERROR_CONNECTION_LOST : SSH_ERROR_SERVICE_NOT_AVAILABLE;
    case SshStep::Transfer:
        return connectionLost ? SSH_ERROR_CONNECTION_LOST : SSH_ERROR_NOT_CONNECTED;
    }
    return SSH_ERROR_INTERNAL_ERROR;
}

} // namespace platform
