/*
 * Checks how RecentMacroList merges a stored list of macro names with the names of the macros held
 * now, and what it writes back. Each test puts a section into a sandboxed user file or starts
 * without one, calls ReadRecentMacros, then compares the names in memory with the section read
 * through ProfileStore. Reading has to come before adding or removing, as it gives the list its
 * names.
 */
#include "termora/model/RecentMacroList.h"

#include "platform/AppBase.h"
#include "platform/ProfileStore.h"
#include "testsupport/ConfigSandbox.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using platform::ProfileStore;
using Hive = ProfileStore::Hive;

class RecentMacroListTest : public ::testing::Test
{
protected:
    // The reset follows the write, so the next use of the store starts from the new text.
    void stored(const QByteArray& lines)
    {
        m_sandbox.writeUserFile("[RecentMacrosList]\n" + lines);
        ProfileStore::reset();
    }

    // The section as it is stored: the count, then the named entries up to one past the count.
    QStringList section()
    {
        const ProfileStore& store = ProfileStore::instance();
        QStringList lines;
        const auto count = store.readNumber(Hive::User, "RecentMacrosList", "MacroCount");
        lines.append(count ? QString::number(*count) : QStringLiteral("-"));
        // Reading one past the count shows a leftover entry: a count of 3 reads Macro1 to Macro4,
        // and the last must be "-". Without a count only Macro1 is read.
        for (std::uint32_t i = 1; i <= (count ? *count : 0) + 1; ++i) {
            const auto name = store.readString(Hive::User, "RecentMacrosList",
                                               QStringLiteral("Macro%1").arg(i));
            lines.append(name ? *name : QStringLiteral("-"));
        }
        return lines;
    }

    QByteArray userFile()
    {
        QFile file(m_sandbox.userFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ConfigSandbox m_sandbox;
    platform::AppBase m_app;
    RecentMacroList m_list;
};

// "logon" takes the held spelling "Logon", "Gone" and the empty name drop out, the second "Logon"
// is a duplicate, and the held but unlisted "Copy" goes to the end. Five stored entries become
// three.
TEST_F(RecentMacroListTest, ListIsRepairedAgainstTheHeldMacrosAndRewritten)
{
    stored("MacroCount=dword:00000005\nMacro1=\"logon\"\nMacro2=\"Gone\"\nMacro3=\"\"\n"
           "Macro4=\"Logon\"\nMacro5=\"Print\"\n");
    m_list.ReadRecentMacros({"Print", "Logon", "Copy"});
    EXPECT_EQ(m_list.names(), QStringList({"Logon", "Print", "Copy"}));
    EXPECT_FALSE(m_list.isChanged());
    EXPECT_EQ(section(), QStringList({"3", "Logon", "Print", "Copy", "-"}));
}

// One name goes and one comes, so the count is 2 before and after; comparing counts alone would
// miss the repair.
TEST_F(RecentMacroListTest, DroppedEntryIsRewrittenEvenWhenTheCountStillMatches)
{
    stored("MacroCount=dword:00000002\nMacro1=\"A\"\nMacro2=\"Gone\"\n");
    m_list.ReadRecentMacros({"A", "B"});
    EXPECT_EQ(m_list.names(), QStringList({"A", "B"}));
    EXPECT_EQ(section(), QStringList({"2", "A", "B", "-"}));
}

TEST_F(RecentMacroListTest, SoundListIsLeftAsStored)
{
    stored("MacroCount=dword:00000002\nMacro1=\"B\"\nMacro2=\"A\"\n");
    const QByteArray before = userFile();
    m_list.ReadRecentMacros({"A", "B"});
    EXPECT_EQ(m_list.names(), QStringList({"B", "A"}));
    EXPECT_EQ(userFile(), before);
}

TEST_F(RecentMacroListTest, StoredCountIsBounded)
{
    struct Case
    {
        QByteArray count;
        QStringList expected;
    };
    // A huge positive count still yields Macro1, and "A" is appended. With ffffffff or no count,
    // Macro1 is ignored and the held order stands.
    const Case cases[] = {
        {"MacroCount=dword:7fffffff\nMacro1=\"B\"\n", {"B", "A"}},
        {"MacroCount=dword:ffffffff\nMacro1=\"B\"\n", {"A", "B"}},
        {"Macro1=\"B\"\n", {"A", "B"}},
    };
    for (const Case& c : cases) {
        stored(c.count);
        RecentMacroList list;
        list.ReadRecentMacros({"A", "B"});
        EXPECT_EQ(list.names(), c.expected) << c.count.constData();
    }
}

TEST_F(RecentMacroListTest, AddingPutsTheNameFirstOnce)
{
    m_list.ReadRecentMacros({"A", "B", "C"});
    // False means that nothing moved: "A" is already first.
    EXPECT_FALSE(m_list.AddRecentMacro("A"));
    EXPECT_TRUE(m_list.AddRecentMacro("C"));
    EXPECT_EQ(m_list.names(), QStringList({"C", "A", "B"}));
    // A macro re-added under another spelling of its name replaces its entry.
    EXPECT_TRUE(m_list.AddRecentMacro("b"));
    EXPECT_EQ(m_list.names(), QStringList({"b", "C", "A"}));
    EXPECT_TRUE(m_list.isChanged());
    m_list.WriteRecentMacros();
    EXPECT_FALSE(m_list.isChanged());
    EXPECT_EQ(section(), QStringList({"3", "b", "C", "A", "-"}));
}

// An unknown name leaves the list unchanged. After the removal Macro3 must be gone from the file,
// not just left out of the count.
TEST_F(RecentMacroListTest, RemovingRewritesTheSectionWithoutTheName)
{
    stored("MacroCount=dword:00000003\nMacro1=\"A\"\nMacro2=\"B\"\nMacro3=\"C\"\n");
    m_list.ReadRecentMacros({"A", "B", "C"});
    EXPECT_FALSE(m_list.RemoveMacro("Z"));
    EXPECT_FALSE(m_list.isChanged());
    EXPECT_TRUE(m_list.RemoveMacro("B"));
    m_list.WriteRecentMacros();
    EXPECT_EQ(section(), QStringList({"2", "A", "C", "-"}));
}

} // namespace
