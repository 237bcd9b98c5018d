/*
 * Holds the session engine's message texts as pairs of a number and a printf-style format, in
 * ascending order with gaps. The placeholders of a text fix the order and types of the arguments
 * to format it with.
 */
#include "termora/engine/SessionStrings.h"

const platform::StringTableEntry kSessionStrings[] = {
    {20476, "Session %d (%s) %s"},
    {20477, "SSL/TLS initialization failed: %s."},
    {20479, "%s handshake failure: %s."},
    {20480, "%s handshake started."},
    {20481, "%s handshake complete: version = %s cipher = %s."},
    {20482, "Session %d disconnected by host %s. "},
    {20483, "Reconnect?"},
    {20485, "Host %s port %d did not offer TLS (STARTTLS). The connection is closed."},
    {20491, "Failed to create new socket: %s"},
    {20492, "Host %s port %d is unreachable"},
    {20493, "The host rejected terminal type %s. Continue in NVT mode?"},
    {20496, "Trying to connect to %s port %d"},
    {20497, "Connected to %s port %d"},
    {20498, "Connected from %s port %d"},
    {20499, "Seconds until automatic reconnect: %d"},
    {20500, "Not connected"},
};

// Counted here because the header declares the array without a bound, so sizeof works only beside
// the initializer.
const std::size_t kSessionStringCount = sizeof(kSessionStrings) / sizeof(kSessionStrings[0]);
