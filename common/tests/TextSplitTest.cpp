/*
 * Checks the functions that cut a text into pieces and look up key=value entries. Both split
 * functions return the piece before a separator and shorten the caller's string to what follows
 * it, so the two helpers collect pieces by calling them until the source is empty. The look-up
 * tests work on a list that the call may shorten.
 */
#include "common/TextSplit.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every piece a caller's loop takes until the source is empty.
QStringList piecesAtChar(QString source, QChar separator)
{
    // The source is a by-value copy, so the caller's text survives. The loop ends only because a
    // call that finds no separator empties the source; it runs at least once, so empty text gives
    // one empty piece.
    QStringList pieces;
    do
        pieces << SplitAtChar(source, separator);
    while (!source.isEmpty());
    return pieces;
}

QStringList piecesAtAnyOf(QString source, QStringView separators)
{
    QStringList pieces;
    do
        pieces << SplitAtAnyOf(source, separators);
    while (!source.isEmpty());
    return pieces;
}

TEST(TextSplitTest, SplitAtCharCutsOffOnePieceAndItsSeparator)
{
    QString source = u"key=value=more"_s;
    EXPECT_EQ(SplitAtChar(source, u'='), u"key"_s);
    EXPECT_EQ(source, u"value=more"_s);
}

TEST(TextSplitTest, SplitAtCharPieces)
{
    const struct
    {
        QString source;
        // A trailing separator leaves an empty source, which ends the loop: "a,b," gives a and b,
        // while "," gives just the empty piece before it.
        QStringList pieces;
    } cases[] = {
        {u"a,,b"_s, {u"a"_s, QString(), u"b"_s}},
        {u"abc"_s, {u"abc"_s}},
        {QString(), {QString()}},
        {u"a,b,"_s, {u"a"_s, u"b"_s}}, // no empty last piece for the trailing separator
        {u","_s, {QString()}},
        {u",a"_s, {QString(), u"a"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        EXPECT_EQ(piecesAtChar(c.source, u','), c.pieces);
    }
}

TEST(TextSplitTest, SplitAtCharWithoutSeparatorEmptiesTheSource)
{
    QString source = u"whole text"_s;
    EXPECT_EQ(SplitAtChar(source, u';'), u"whole text"_s);
    EXPECT_TRUE(source.isEmpty());
}

TEST(TextSplitTest, SplitAtAnyOfUsesTheFirstSeparatorOfTheSet)
{
    const struct
    {
        QString source;
        QStringList pieces;
    } cases[] = {
        {u"queue user\tjob"_s, {u"queue"_s, u"user"_s, u"job"_s}},
        {u"a \tb"_s, {u"a"_s, QString(), u"b"_s}}, // one separator removed per piece
        {u"tail "_s, {u"tail"_s}},
        {u"none"_s, {u"none"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        // In the second row the space is cut first, so the next call starts at the tab and returns
        // an empty piece.
        EXPECT_EQ(piecesAtAnyOf(c.source, u" \t"), c.pieces);
    }
}

TEST(TextSplitTest, SplitAtAnyOfWithAnEmptySetTakesEverything)
{
    QString source = u"a b,c"_s;
    EXPECT_EQ(SplitAtAnyOf(source, u""), u"a b,c"_s);
    EXPECT_TRUE(source.isEmpty());
}

class LookupKeyValueTest : public ::testing::Test
{
protected:
    // Each test gets a fresh fixture, so entries removed in one are back in the next. NAME and
    // name differ only in case, which lets the tests show that the earlier entry wins.
    QStringList list{u"Font=Courier"_s, u"NAME=x"_s, u"a=b=c"_s, u"bare"_s, u"name=second"_s};
};

TEST_F(LookupKeyValueTest, MatchesTheFirstKeyIgnoringCase)
{
    EXPECT_EQ(LookupKeyValue(list, u"name"_s, u"default"_s, false), u"x"_s);
    EXPECT_EQ(list.size(), 5);
}

TEST_F(LookupKeyValueTest, RemovesTheEntryFoundWhenAsked)
{
    EXPECT_EQ(LookupKeyValue(list, u"Name"_s, QString(), true), u"x"_s);
    EXPECT_EQ(list, (QStringList{u"Font=Courier"_s, u"a=b=c"_s, u"bare"_s, u"name=second"_s}));
    // The next look-up finds the later entry of the same key.
    EXPECT_EQ(LookupKeyValue(list, u"NAME"_s, QString(), true), u"second"_s);
    EXPECT_EQ(list.size(), 3);
}

TEST_F(LookupKeyValueTest, KeyIsTheTextBeforeTheFirstEquals)
{
    EXPECT_EQ(LookupKeyValue(list, u"a"_s, u"default"_s, false), u"b=c"_s);
    EXPECT_EQ(LookupKeyValue(list, u"a=b"_s, u"default"_s, false), u"default"_s);
}

TEST_F(LookupKeyValueTest, EntryWithoutEqualsIsAllKey)
{
    // A found entry without a value gives an empty string, not the default, which is kept for keys
    // that are not there.
    EXPECT_EQ(LookupKeyValue(list, u"BARE"_s, u"default"_s, false), QString());
}

TEST_F(LookupKeyValueTest, NoMatchGivesTheDefaultAndKeepsTheList)
{
    // Removal is asked for in the call below, so this copy shows that a failed look-up takes
    // nothing out.
    const QStringList before = list;
    EXPECT_EQ(LookupKeyValue(list, u"missing"_s, u"default"_s, true), u"default"_s);
    EXPECT_EQ(list, before);
}

} // namespace
