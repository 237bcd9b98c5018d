#pragma once
// One terminal model of the session's model list (CTermoraTerminalTypes).

#include "termora/model/QueryReplySet3270.h"
#include "termora/model/QueryResponse5250.h"

#include <QString>
#include <cstdint>
#include <memory>

struct TERMINALTYPE
{
    QString name;        // display name
    QString telnetTypes; // TERMINAL-TYPE names offered to the host, separated by ';'
    std::uint32_t family = 0;
    std::uint16_t rows = 0;
    std::uint16_t columns = 0;
    // The 3270 query replies (families 16 to 18); null for every other family.
    std::unique_ptr<const QueryReplySet3270> queryReplies3270;
    // The shared 5250 query response (family 32); null for every other family.
    const queryresponse5250::Block* queryResponse5250 = nullptr;
};
