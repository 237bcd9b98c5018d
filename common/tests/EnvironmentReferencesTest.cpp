#include "common/EnvironmentReferences.h"
#include "testsupport/EnvironmentGuard.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class EnvironmentReferencesTest : public ::testing::Test
{
protected:
    EnvironmentGuard m_temp{"H1_TEMP", QByteArray("/tmp/user 1")};
    EnvironmentGuard m_short{"H1_SHORT", QByteArray("s")};
    EnvironmentGuard m_self{"H1_SELF", QByteArray("%H1_SELF%")};
    EnvironmentGuard m_empty{"H1_EMPTY", QByteArray("")};
    EnvironmentGuard m_undefined{"H1_UNDEFINED", std::nullopt};

    static QString expanded(QString text)
    {
        ExpandEnvironmentReferences(text);
        return text;
    }
};

TEST_F(EnvironmentReferencesTest, Expansions)
{
    const struct
    {
        QString text;
        QString result;
    } cases[] = {
        {u"%H1_TEMP%\\trace.log"_s, u"/tmp/user 1\\trace.log"_s},
        {u"%H1_TEMP%"_s, u"/tmp/user 1"_s},
        {u"no references"_s, u"no references"_s},
        {u"%H1 TEMP%"_s, u"%H1 TEMP%"_s},   // a blank: not a reference
        {u"%H1\tTEMP%"_s, u"%H1\tTEMP%"_s}, // a tab
        {u"%H1\nTEMP%"_s, u"%H1\nTEMP%"_s}, // a line feed
        // The '%' before H1_TEMP closed the rejected "% off %", so it cannot open a reference.
        {u"50% off %H1_TEMP%"_s, u"50% off %H1_TEMP%"_s},
        {u"a % b %%H1_SHORT%"_s, u"a % b %s"_s}, // the scan goes on after a rejected one
        {u"%H1_UNDEFINED%"_s, u"%H1_UNDEFINED%"_s},
        {u"%H1_UNDEFINED%H1_SHORT%"_s, u"%H1_UNDEFINED%H1_SHORT%"_s}, // its '%' opens nothing
        {u"%H1_UNDEFINED%%H1_SHORT%"_s, u"%H1_UNDEFINED%s"_s},
        {u"%H1_SHORT%-%H1_SHORT%"_s, u"s-s"_s},
        // Both at once: a scan alone would never reach the second behind "% %".
        {u"%H1_SHORT% 50% %H1_SHORT%"_s, u"s 50% s"_s},
        {u"a%H1_SHORT%b%H1_TEMP%c"_s, u"asb/tmp/user 1c"_s},
        {u"%%"_s, u"%%"_s},
        {u"100%%"_s, u"100%%"_s},
        {u"%h1_short%"_s, u"%h1_short%"_s}, // names are case-sensitive
        {u"%H1_SELF%"_s, u"%H1_SELF%"_s},   // the inserted value is not scanned again
        {u"[%H1_EMPTY%]"_s, u"[]"_s},
        {u"%H1_SHORT"_s, u"%H1_SHORT"_s},   // no closing '%'
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(expanded(c.text), c.result);
    }
}

TEST_F(EnvironmentReferencesTest, ValueEndingInPercentDoesNotOpenAReference)
{
    EnvironmentGuard percent("H1_PERCENT", QByteArray("x%"));
    EXPECT_EQ(expanded(u"%H1_PERCENT%H1_SHORT%"_s), u"x%H1_SHORT%"_s);
}

} // namespace
