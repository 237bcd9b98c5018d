#pragma once
// What a DDE server's callback is asked (one transaction) and what it answers.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

// A conversation's handle: not 0, never reused within one server.
using DdeConversation = std::uint32_t;

struct DdeTransaction
{
    std::uint32_t type = 0;       // dde::XTYP_*
    std::uint32_t format = 0;     // dde::CF_* (execute: the format its text came in)
    DdeConversation conversation = 0;
    QString service;              // connects only
    QString topic;
    QString item;
    QByteArray data;              // execute and poke
};

struct DdeAnswer
{
    // Connect: nonzero accepts; execute and poke: dde::DDE_F*; advise start: nonzero accepts.
    std::uint32_t value = 0;
    // Request and advise request: the data, none when the item gives none.
    std::optional<QByteArray> data;
    // Wild connect: the (service, topic) pairs that would be accepted.
    std::vector<std::pair<QString, QString>> pairs;
};

} // namespace platform
