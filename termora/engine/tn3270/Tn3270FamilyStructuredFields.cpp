// Write Structured Field: queries and their replies, Read Partition, Erase/Reset, Set Reply Mode,
// the outbound 3270DS, a printer's end of job and the file transfer's DFT records.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "termora/engine/RecordReader.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/filetransfer/IndFileTransfer.h"
#include "termora/engine/tn3270/Tn3270Codes.h"
#include "termora/model/QueryReplySet3270.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace tn3270;

namespace {

void PutBigEndian(std::uint8_t* bytes, int value)
{
    bytes[0] = std::uint8_t((value >> 8) & 0xFF);
    bytes[1] = std::uint8_t(value & 0xFF);
}

} // namespace

const char* Tn3270Family::StructuredFieldDropped(const std::uint8_t* field, int length) const
{
    switch (field[2]) {
    case SfReadPartition:
        if (length < 5)
            return kDroppedCutShort;
        switch (field[4]) {
        case RpQuery:
        case RpQueryList:
        case CmdReadModifiedAll:
        case CmdReadModifiedSna:
        case CmdReadBufferSna:
            return nullptr;
        default:
            return kDroppedUnknownType;
        }
    case SfEraseReset:
    case SfSetReplyMode:
        return nullptr;
    case SfPrinterEndOfJob:
        return m_state.printer && length == 7 && field[3] == 0x85 && (field[5] & 0x40)
                   ? nullptr
                   : kDroppedNotEndOfJob;
    case SfFileTransfer:
        // IND$FILE's DFT records, while a transfer waits or runs.
        return m_session.FileTransfer() ? nullptr : kDroppedNoTransfer;
    case SfOutbound3270:
        if (length < 5)
            return kDroppedCutShort;
        switch (field[4]) {
        case CmdEraseAllUnprotectedSna:
        case CmdEraseWriteAlternateSna:
        case CmdWriteSna:
        case CmdEraseWriteSna:
            return nullptr;
        default:
            return kDroppedUnknownType;
        }
    default:
        return kDroppedUnknownType;
    }
}

int Tn3270Family::ProcessStructuredFields(const std::uint8_t* bytes, int length)
{
    const bool tracing = m_session.IsTracing();
    const auto trace = [this, tracing](std::uint8_t id, const char* dropped) {
        if (tracing)
            TraceCode("structured field", FindCodeName(kStructuredFieldNames, id), id, dropped);
    };
    bool responded = false;
    bool cut = false;
    RecordReader reader(bytes, length, 1);
    while (reader.Has(3)) {
        const int remaining = reader.Remaining();
        const std::uint8_t* field = reader.Here();
        int fieldLength = reader.Word();
        if (fieldLength == 0)
            fieldLength = remaining;
        // A length that cannot hold its own header, or one past the record, leaves the chain
        // without a start for the next field: the rest of the record is skipped and the record
        // answered negatively.
        if (fieldLength < 3 || fieldLength > remaining) {
            trace(field[2], kDroppedBadLength);
            cut = true;
            break;
        }
        // The next field starts after this one's length.
        reader.Skip(fieldLength - 2);
        const char* dropped = StructuredFieldDropped(field, fieldLength);
        trace(field[2], dropped);
        if (dropped)
            continue;
        switch (field[2]) {
        case SfReadPartition:
            if (field[4] == RpQuery || field[4] == RpQueryList) {
                if (!AnswerQuery(field, fieldLength, responded))
                    return 0;
            } else {
                if (!responded)
                    SendPositiveResponse();
                responded = true;
                if (field[4] == CmdReadBufferSna)
                    ReadBuffer(m_state.currentAid);
                else
                    ReadModified(m_state.currentAid, false, true);
            }
            break;
        case SfEraseReset:
            if (fieldLength >= 4 && (field[3] & 0x80))
                SetScreenSize(m_state.alternateRows, m_state.alternateColumns, true);
            else
                SetScreenSize(m_state.defaultRows, m_state.defaultColumns, true);
            break;
        case SfSetReplyMode:
            m_state.replyMode.assign(field, field + fieldLength);
            break;
        case SfPrinterEndOfJob:
            m_session.PrintJobs().FinishPrintJob(true);
            break;
        case SfFileTransfer: {
            IndFileTransfer* transfer = m_session.FileTransfer();
            if (transfer->Active() && !responded) {
                SendPositiveResponse();
                responded = true;
            }
            transfer->HandleDftField(std::span<const std::uint8_t>(field, std::size_t(fieldLength)));
            break;
        }
        case SfOutbound3270:
            // A write that stops answers the record negatively itself (as a printer's write
            // answers it), and the positive answer below is not sent.
            switch (field[4]) {
            case CmdEraseAllUnprotectedSna:
                EraseAllUnprotected();
                break;
            case CmdEraseWriteAlternateSna:
                SetScreenSize(m_state.alternateRows, m_state.alternateColumns, true);
                Write(field + 4, fieldLength - 4);
                break;
            case CmdWriteSna:
                Write(field + 4, fieldLength - 4);
                break;
            case CmdEraseWriteSna:
                SetScreenSize(m_state.defaultRows, m_state.defaultColumns, true);
                Write(field + 4, fieldLength - 4);
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    // One or two bytes left over cannot hold a field's length and ID either.
    if (cut || reader.Remaining() > 0)
        SendNegativeResponse(SenseOperationCheck);
    else if (!responded)
        SendPositiveResponse();
    return 1;
}

bool Tn3270Family::AnswerQuery(const std::uint8_t* field, int length, bool& responded)
{
    const QueryReplySet3270* replies = m_session.QueryReplies();
    if (!replies) {
        SendNegativeResponse(0);
        return false;
    }
    if (!responded)
        SendPositiveResponse();
    responded = true;

    SendHeader3270E(Dt3270Data, RfNoResponse);
    const std::uint8_t aid = AidStructuredField;
    m_session.AppendOutput(&aid, 1);

    // The replies a full query answers, in the order they go out; DBCS-Asia only in double-byte
    // mode, which also takes the double-byte variant of Character Sets.
    const bool doubleByte = m_session.DoubleByteMode();
    // DDM only while a DFT file transfer waits for the host to start it.
    const IndFileTransfer* transfer = m_session.FileTransfer();
    const bool ddm = transfer && transfer->WaitingForDft();
    static constexpr std::array<std::pair<std::uint8_t, int>, 10> kOrder = {{
        {0x80, QueryReplySet3270::Summary},
        {0x81, QueryReplySet3270::UsableArea},
        {0x85, QueryReplySet3270::CharacterSets},
        {0x86, QueryReplySet3270::Color},
        {0x87, QueryReplySet3270::Highlighting},
        {0x88, QueryReplySet3270::ReplyModes},
        {0x91, QueryReplySet3270::DbcsAsia},
        {0x95, QueryReplySet3270::DistributedDataManagement},
        {0x9F, QueryReplySet3270::Reply9F},
        {0xA6, QueryReplySet3270::ImplicitPartition},
    }};
    const auto offered = [&](std::uint8_t code) {
        return (code != 0x91 || doubleByte) && (code != 0x95 || ddm);
    };
    const auto send = [&](int slot) {
        if (slot == QueryReplySet3270::CharacterSets && doubleByte)
            slot = QueryReplySet3270::CharacterSetsDbcs;
        SendReply(replies->Reply(slot), slot);
    };
    static constexpr std::uint8_t kNullReply[4] = {0x00, 0x04, 0x81, 0xFF};

    const std::uint8_t requestType = field[4] == RpQueryList && length > 5 ? field[5] & 0xC0 : 0x80;
    if (requestType == 0x40 || requestType == 0x80) {
        for (const auto& [code, slot] : kOrder)
            if (code != 0x9F && offered(code))
                send(slot);
    } else if (requestType == 0x00) {
        // A list: each named reply once, in the fixed order; codes named twice or unknown count
        // for nothing.
        const std::uint8_t* list = field + 6;
        const std::uint8_t* end = field + length;
        bool any = false;
        for (const auto& [code, slot] : kOrder) {
            if (offered(code) && std::find(list, end, code) != end) {
                send(slot);
                any = true;
            }
        }
        if (!any)
            m_session.AppendOutputEscaped(kNullReply, 4);
    } else {
        m_session.AppendOutputEscaped(kNullReply, 4);
    }
    EndOutputRecord();
    return true;
}

void Tn3270Family::SendReply(std::span<const std::uint8_t> reply, int slot)
{
    if (reply.empty())
        return;
    std::vector<std::uint8_t> bytes(reply.begin(), reply.end());
    const auto patchIds = [&bytes](std::size_t offset, std::pair<int, int> ids) {
        if (ids.first > 0 && ids.second > 0 && offset + 4 <= bytes.size()) {
            PutBigEndian(bytes.data() + offset, ids.first);
            PutBigEndian(bytes.data() + offset + 2, ids.second);
        }
    };
    const IndFileTransfer* transfer = m_session.FileTransfer();
    if (slot == QueryReplySet3270::Summary && bytes.size() > 1) {
        if (transfer && transfer->WaitingForDft()) {
            bytes.push_back(0x95);
            ++bytes[1];
        }
        if (m_session.DoubleByteMode()) {
            bytes.push_back(0x91);
            ++bytes[1];
        }
    } else if (slot == QueryReplySet3270::DistributedDataManagement && bytes.size() >= 10) {
        const int limit = transfer ? transfer->BufferSize() : 0;
        PutBigEndian(bytes.data() + 6, limit);
        PutBigEndian(bytes.data() + 8, limit);
    } else if ((slot == QueryReplySet3270::CharacterSets
                || slot == QueryReplySet3270::CharacterSetsDbcs)
               && bytes.size() > 12) {
        // The identifiers sit at the end of each descriptor: the first descriptor's are the
        // single-byte set's, the next one's (double-byte variant) the double-byte set's.
        const std::size_t descriptor = bytes[12];
        patchIds(9 + descriptor, m_session.HostCodePageIds());
        if (slot == QueryReplySet3270::CharacterSetsDbcs)
            patchIds(9 + 2 * descriptor, m_session.DbcsCodePageIds());
    } else if (slot == QueryReplySet3270::ImplicitPartition && bytes.size() >= 17) {
        PutBigEndian(bytes.data() + 9, m_session.DefaultColumns());
        PutBigEndian(bytes.data() + 11, m_session.DefaultRows());
        PutBigEndian(bytes.data() + 13, m_session.AlternateColumns());
        PutBigEndian(bytes.data() + 15, m_session.AlternateRows());
    }
    m_session.AppendOutputEscaped(bytes.data(), int(bytes.size()));
}
