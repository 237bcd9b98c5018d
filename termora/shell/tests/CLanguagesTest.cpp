// The interface languages: the translations the build made are found, chosen by abbreviation or
// by locale (a three-letter abbreviation falls back to its first two letters), and a switch in
// the frame rebuilds its menus in the chosen language and keeps the choice.
#include "termora/shell/CLanguages.h"
#include "termora/shell/MainMenuResource.h"
#include "termora/shell/tests/FrameTestBed.h"

#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

const QString kFolder = QStringLiteral(TERMORA_TRANSLATIONS_FOLDER);

QStringList menuTitles(CMainFrame& frame)
{
    QStringList titles;
    for (QAction* action : frame.menuBar()->actions())
        titles << action->text();
    return titles;
}

TEST(LanguagesTest, FindsTheTranslationsAndSelects)
{
    CLanguages languages(kFolder);
    ASSERT_EQ(languages.Count(), 3);
    EXPECT_EQ(languages.GetAbbreviation(0), u"ENU");
    EXPECT_EQ(languages.GetName(1), u"German");
    EXPECT_EQ(languages.GetAbbreviation(2), u"CHS");
    EXPECT_TRUE(languages.GetName(3).isEmpty());
    EXPECT_TRUE(languages.IsCurrent(0));

    struct Case
    {
        const char* locale;
        int selected;
        bool result;
    };
    const Case cases[] = {
        {"de_DE", 1, true}, {"de_CH", 1, true},  {"zh_CN", 2, true},
        {"fr_FR", 0, false}, {"en_US", 0, false}, {"C", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        languages.Select(0);
        EXPECT_EQ(languages.SelectByLocale(QLatin1String(c.locale)), c.result);
        EXPECT_EQ(languages.Selected(), c.selected);
    }
    languages.Select(0);
    // An abbreviation no entry has leaves the built-in language; the match is exact.
    EXPECT_FALSE(languages.SelectByAbbreviation(QStringLiteral("FRA")));
    EXPECT_FALSE(languages.SelectByAbbreviation(QStringLiteral("de")));
    EXPECT_TRUE(languages.IsCurrent(0));
    EXPECT_FALSE(languages.Select(7));
    // Nothing beside the program: only the built-in language.
    EXPECT_EQ(CLanguages(QStringLiteral("/nonexistent")).Count(), 1);
}

TEST(LanguagesTest, SwitchRebuildsTheMenusInTheChosenLanguage)
{
    frametest::FrameBed bed;
    CLanguages languages(kFolder);
    frametest::TestFrame& frame = bed.MakeFrame();
    frame.SetLanguages(&languages);
    ASSERT_EQ(menuTitles(frame).value(0), u"&Host");
    QAction* german = MainMenuResource::FindCommand(*frame.MainMenus().value(menuid::kSetup),
                                                    menuid::FirstLanguage + 1);
    ASSERT_TRUE(german);
    EXPECT_EQ(german->text(), u"German");

    ASSERT_TRUE(frame.RunCommand(menuid::FirstLanguage + 1));
    EXPECT_TRUE(languages.IsCurrent(1));
    EXPECT_EQ(bed.app.GetProfileStringEx(QStringLiteral("Configuration"),
                                         QStringLiteral("LanguageCode")),
              u"DE");
    const QStringList titles = menuTitles(frame);
    EXPECT_EQ(titles.value(0), u"&Host");
    EXPECT_TRUE(titles.contains(u"&Bearbeiten")) << titles.join(u'|').toStdString();
    EXPECT_TRUE(titles.contains(u"&Ansicht"));
    QAction* exit = MainMenuResource::FindCommand(*frame.MainMenus().value(menuid::kHost),
                                                  menuid::Exit);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->text(), u"&Beenden");

    ASSERT_TRUE(frame.RunCommand(menuid::FirstLanguage + 2));
    EXPECT_TRUE(menuTitles(frame).contains(u"\u7f16\u8f91(&E)"));
    ASSERT_TRUE(frame.RunCommand(menuid::FirstLanguage));
    EXPECT_TRUE(menuTitles(frame).contains(u"&Edit"));
}

} // namespace
