// The news file's program section: found by its header in any case and with blanks around it,
// ended by the next section, comments and empty lines skipped, "\n" made a line break, and the
// frequency 7 days unless the news gives a positive one.
#include "termora/shell/NewsText.h"

#include <gtest/gtest.h>

namespace {

TEST(NewsTextTest, ReadsTheProgramsSection)
{
    const NewsText news = NewsText::Parse(
        QStringLiteral("[Other 4.0]\nDate=2099\n*[Termora 4.0]\n \t[TERMORA 4.0] \r\n\n* note\n"
                       "Date = 2026-03-01\nMessage=one\\ntwo\nUrl=https://x/\nFrequency=30\n"
                       "Caption=Hi\n[Termora 3.9]\nDate=2100\n"),
        QStringLiteral("Termora"), QStringLiteral("4.0"));
    ASSERT_TRUE(news.found);
    EXPECT_EQ(news.date, u"2026-03-01");
    EXPECT_EQ(news.message, u"one\ntwo");
    EXPECT_EQ(news.url, u"https://x/");
    EXPECT_EQ(news.frequency, 30);
    EXPECT_EQ(news.caption, u"Hi");

    for (const char* text : {"[Termora 3.9]\nDate=1\n", "", "Termora 4.0\nDate=1\n"})
        EXPECT_FALSE(NewsText::Parse(QLatin1String(text), u"Termora"_qs, u"4.0"_qs).found) << text;
    for (const char* frequency : {"0", "-3", "soon"}) {
        const NewsText other = NewsText::Parse(
            QStringLiteral("[Termora 4.0]\nFrequency=%1\n").arg(QLatin1String(frequency)),
            u"Termora"_qs, u"4.0"_qs);
        EXPECT_EQ(other.frequency, 7) << frequency;
    }
}

} // namespace
