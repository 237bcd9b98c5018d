// Line ends of text transfers, block by block: CR LF from the wire becomes LF, even when a block
// ends between the CR and the LF; an LF going out becomes CR LF unless a CR is already there.

#include "orvaneftp/engine/transfer/TextLineEnds.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

// The blocks converted one after the other, joined.
QByteArray Local(const QList<QByteArray>& blocks)
{
    TextLineEnds ends;
    QByteArray out;
    for (const QByteArray& block : blocks)
        out += ends.ToLocal(block.constData(), block.size());
    return out + ends.FinishLocal();
}

QByteArray Network(const QList<QByteArray>& blocks)
{
    TextLineEnds ends;
    QByteArray out;
    for (const QByteArray& block : blocks)
        out += ends.ToNetwork(block.constData(), block.size());
    return out;
}

TEST(TextLineEnds, WireLinesArriveWithTheLocalLineEnd)
{
    const struct
    {
        QList<QByteArray> blocks;
        QByteArray file;
    } cases[] = {
        {{"one\r\ntwo\r\n"}, "one\ntwo\n"},
        {{"one\r", "\ntwo\r", "\n"}, "one\ntwo\n"},
        {{"a\rb\r\r\n"}, "a\rb\r\n"},
        {{"no end\r"}, "no end\r"},
        {{"", "\r", "", "\n"}, "\n"},
        {{"lf only\n"}, "lf only\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Local(c.blocks), c.file) << c.file.toStdString();
}

TEST(TextLineEnds, FileLinesLeaveWithCrLf)
{
    const struct
    {
        QList<QByteArray> blocks;
        QByteArray wire;
    } cases[] = {
        {{"one\ntwo\n"}, "one\r\ntwo\r\n"},
        {{"dos\r\nline\r\n"}, "dos\r\nline\r\n"},
        {{"split\r", "\nnext\n"}, "split\r\nnext\r\n"},
        {{"\n\n"}, "\r\n\r\n"},
        {{"bare\rcr"}, "bare\rcr"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Network(c.blocks), c.wire) << c.wire.toStdString();
}

} // namespace
