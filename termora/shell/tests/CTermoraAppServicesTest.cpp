/*
 * Checks the application object's dealings with the desktop around it: alert sounds, the manual,
 * printers, texts and menu rebuilds passed to the frame, and the default screen font. SetUp() puts
 * callbacks into desktop that note what they are given in the fixture's own members; a test then
 * calls start() to bring the application up, calls it, and compares those members. The font table
 * needs no application, as it calls a static function.
 */
#include "termora/shell/tests/AppStartupFixture.h"

#include "termora/dialogs/HelpTopics.h"
#include "termora/model/CTermoraPersistentData.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QUrl>

#include <ostream>

namespace {

// The application's services, with the desktop's sounds, addresses and printers recorded.
class CTermoraAppServicesTest : public AppStartupFixture
{
protected:
    void SetUp() override
    {
        AppStartupFixture::SetUp();
        CTermoraApp::Desktop fake;
        // The alias is noted before the answer is given, so a sound that fails to play is recorded
        // as well; soundPlays is read at the time of the call, which lets a test change it after
        // start().
        fake.playSound = [this](const QString& alias) {
            sounds.push_back(alias);
            return soundPlays;
        };
        fake.beep = [this]() { ++beeps; };
        fake.open = [this](const QString& address) {
            opened.push_back(address);
            return true;
        };
        fake.printerInstalled = [](const QString& name) {
            return name == QStringLiteral("Lab") || name == QStringLiteral("Office");
        };
        desktop = fake;
    }

    std::vector<QString> sounds;
    bool soundPlays = true;
    int beeps = 0;
    std::vector<QString> opened;
};

struct AlertCase
{
    unsigned kind;
    const char* alias;
};

// gtest finds this by the argument's type and names the row by its kind instead of dumping its
// bytes.
void PrintTo(const AlertCase& row, std::ostream* out)
{
    *out << "kind " << row.kind;
}

class CTermoraAppAlertTable : public CTermoraAppServicesTest,
                              public ::testing::WithParamInterface<AlertCase>
{
};

TEST_P(CTermoraAppAlertTable, PlaysTheKindsAliasAndBeepsOnlyWhenNothingPlayed)
{
    ASSERT_EQ(start(), 1);
    app->PlayAlert(GetParam().kind);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0], QString::fromLatin1(GetParam().alias));
    EXPECT_EQ(beeps, 0);

    // The same kind again, now with playSound answering false: the beep comes in addition to the
    // attempt, so beeps goes from 0 to 1.
    soundPlays = false;
    app->PlayAlert(GetParam().kind);
    EXPECT_EQ(beeps, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CTermoraAppAlertTable,
                         ::testing::Values(AlertCase{0, "SystemDefault"}, AlertCase{16, "SystemHand"},
                                           AlertCase{32, "SystemQuestion"},
                                           AlertCase{48, "SystemExclamation"},
                                           AlertCase{64, "SystemAsterisk"}, AlertCase{8, ""}));

// Help opens the manual installed with the program, never an address on the network.
TEST_F(CTermoraAppServicesTest, HelpOpensTheManualInstalledWithTheProgram)
{
    setUserText(QStringLiteral("InstallPath"), work());
    ASSERT_EQ(start(), 1);

    app->WinHelp(905);
    EXPECT_TRUE(opened.empty());   // absent help is no error

    // The manual is created empty after start(), and the next call finds it, so its presence is
    // looked up at the call.
    QFile help(work() + QStringLiteral("termora.md"));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    app->WinHelp(905);
    app->WinHelp(CTermoraApp::kFrameHelpContext);
    EXPECT_EQ(opened, (std::vector<QString> {work() + QStringLiteral("termora.md"),
                                             work() + QStringLiteral("termora.md")}));
    // The transfer dialog's topic opens the manual at its section.
    opened.clear();
    app->WinHelp(helptopic::FileTransfer);
    QUrl section = QUrl::fromLocalFile(work() + QStringLiteral("termora.md"));
    // The expected address is a file URL ending in #file-transfer-indfile, where the two calls
    // above gave a bare path.
    section.setFragment(QStringLiteral("file-transfer-indfile"));
    EXPECT_EQ(opened, std::vector<QString> {section.toString()});
}

TEST_F(CTermoraAppServicesTest, OnlyAnInstalledPrinterBecomesCurrentAndTheStoreKeepsIt)
{
    ASSERT_EQ(start(), 1);
    EXPECT_EQ(app->SelectPrinterByName(QStringLiteral("Lab"), true, 2), 1);
    // The refused name returns 0 and must leave the earlier choice alone: Lab, landscape, tray 2
    // are read back below.
    EXPECT_EQ(app->SelectPrinterByName(QStringLiteral("Missing"), false, 0), 0);

    QString name;
    bool landscape = false;
    std::uint16_t tray = 0;
    ASSERT_EQ(app->GetPrinterSelection(name, landscape, tray), 1);
    EXPECT_EQ(name, QStringLiteral("Lab"));
    EXPECT_TRUE(landscape);
    EXPECT_EQ(tray, 2);
    ASSERT_TRUE(app->GetPersistentData()->printer.has_value());
    EXPECT_EQ(*app->GetPersistentData()->printer, (PrinterChoice{"Lab", true, 2}));
}

TEST_F(CTermoraAppServicesTest, MessageTextAndMenuRebuildsReachTheFrameOnceItExists)
{
    // This object is built without start(), so InitInstance() has not run and it has no frame.
    app = std::make_unique<CTermoraApp>();
    app->SetMessageText(QStringLiteral("before"));   // no frame yet: nothing happens
    app->UpdateScriptMenus();
    app.reset();

    ASSERT_EQ(start(), 1);
    app->SetMessageText(QStringLiteral("Saved"));
    app->UpdateScriptMenus();
    app->UpdateMacroMenus();
    // One entry: the text given before the frame existed was dropped, not held back for it.
    EXPECT_EQ(frame->messages, std::vector<QString>{QStringLiteral("Saved")});
    EXPECT_EQ(frame->scriptMenuUpdates, 1);
    EXPECT_EQ(frame->macroMenuUpdates, 1);
}

struct ScreenFontCase
{
    int width;
    int height;
    const char* face;   // null: the system's fixed font
    int weight;
};

void PrintTo(const ScreenFontCase& row, std::ostream* out)
{
    *out << row.width << "x" << row.height;
}

class DefaultScreenFontTable : public ::testing::TestWithParam<ScreenFontCase>
{
};

TEST_P(DefaultScreenFontTable, FollowsTheScreenSizeWithAnInstalledFace)
{
    const ScreenFontCase& row = GetParam();
    const QFontInfo fixed(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A face the system lacks becomes the fixed font, which is installed.
    QString face = row.face ? QString::fromLatin1(row.face) : fixed.family();
    if (!QFontDatabase::families().contains(face, Qt::CaseInsensitive))
        face = fixed.family();
    // The size follows row.face, not the face found: a Courier New row keeps 14 points where the
    // fixed font stands in.
    const int points = row.face ? 14 : (fixed.pointSize() > 0 ? fixed.pointSize() : 10);

    ProfileFont font;
    EXPECT_EQ(CTermoraApp::DefaultScreenFontFor(QSize(row.width, row.height), font), points);
    EXPECT_EQ(font.faceName, face);
    EXPECT_EQ(font.weight, row.weight);
    // Points to pixels at 96 dots an inch, rounded by adding half of 72: 14 points give 1380 / 72
    // = 19, so -19; 10 points give 996 / 72 = 13, so -13.
    EXPECT_EQ(font.height, -(points * 96 + 36) / 72);
    EXPECT_TRUE(QFontDatabase::families().contains(font.faceName, Qt::CaseInsensitive));
}

// 1024 by 600 shares its width with the first row yet expects the fixed font, so width alone does
// not decide.
INSTANTIATE_TEST_SUITE_P(Screens, DefaultScreenFontTable,
                         ::testing::Values(ScreenFontCase{1024, 768, "Courier New", 700},
                                           ScreenFontCase{800, 600, "Terminal", 400},
                                           ScreenFontCase{640, 480, nullptr, 400},
                                           ScreenFontCase{1024, 600, nullptr, 400}));

} // namespace
