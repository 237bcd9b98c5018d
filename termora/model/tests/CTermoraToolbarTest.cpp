// Toolbar files: the reading rules (a file breaking one is rejected whole), the button values
// (function names, separators, custom buttons, numbers, labels and command strings), writing
// them back, the column wrap and renaming.
#include "termora/model/CTermoraStatic.h"
#include "termora/model/CTermoraToolbar.h"
#include "termora/model/ToolbarResources.h"
#include "termora/model/tests/QStringPrinting.h"

#include "platform/AppBase.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Sends toolbar files through a real folder below the sandbox root: a test writes text and lets a
// bar read it, or lets a bar write and looks at the bytes.
class ToolbarFileTest : public ::testing::Test
{
protected:
    // folder is built from sandbox.root(), so sandbox must stay declared before it: members are
    // initialised in the order of their declaration.
    ToolbarFileTest() : folder(sandbox.root() + QStringLiteral("/data/"))
    {
        QDir().mkpath(folder);
    }

    // Reuses one file name for every body. A failed write is reported without ending the test, and
    // the result is ReadFile's own answer, for the caller to judge.
    bool read(CTermoraToolbar& bar, const QByteArray& body)
    {
        EXPECT_TRUE(testfiles::writeBytes(folder + QStringLiteral("t.ttb"), body));
        return bar.ReadFile(folder, QStringLiteral("t.ttb"));
    }

    QByteArray written(const QString& name)
    {
        // Opened without the text flag, the file arrives with its line ends as stored; turning CR
        // LF into LF lets one expected text serve for both.
        QFile file(folder + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll().replace("\r\n", "\n");
    }

    // Separators appear as 0, so the list shows the grouping as well as the order.
    static std::vector<std::int32_t> commands(const CTermoraToolbar& bar)
    {
        std::vector<std::int32_t> ids;
        for (const ToolbarButton& button : bar.SavedButtons())
            ids.push_back(button.command);
        return ids;
    }

    ConfigSandbox sandbox;
    platform::AppBase app;
    QString folder;
};

// Valid settings that stop before the Buttons line and end in a line break, so a test can append
// its own buttons.
const QByteArray kHeader = "[Toolbar]\nName=Mine\nType=3270 Custom\nID=300\nDockable=1\n"
                           "Labels=0\nColumns=0\n";

TEST_F(ToolbarFileTest, RejectsFilesBreakingAReadingRule)
{
    struct Case
    {
        const char* what;
        const char* body;
        bool read;
    };
    // The last body is accepted with Buttons=1 and no Button_0, so the missing entry is not what
    // rejects the others. The first is accepted without Dockable, Labels and Columns, so these may
    // be left out.
    const Case cases[] = {
        {"good", "Name=A\nType=vt100 custom\nID=5\nButtons=1\nButton_0=Separator\n", true},
        {"no name", "Type=3270\nID=5\nButtons=1\n", false},
        {"unknown type", "Name=A\nType=3287\nID=5\nButtons=1\n", false},
        {"text type", "Name=A\nType=Keypad\nID=5\nButtons=1\n", false},
        {"id 0", "Name=A\nType=3270\nID=0\nButtons=1\n", false},
        {"dockable 2", "Name=A\nType=3270\nID=5\nDockable=2\nButtons=1\n", false},
        {"labels 2", "Name=A\nType=3270\nID=5\nLabels=2\nButtons=1\n", false},
        {"negative columns", "Name=A\nType=3270\nID=5\nColumns=-1\nButtons=1\n", false},
        {"no buttons", "Name=A\nType=3270\nID=5\nButtons=0\n", false},
        {"an earlier file's number type", "Name=A\nType=259\nID=5\nButtons=1\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new bar for each case keeps values of an earlier file out of the next result.
        CTermoraToolbar bar;
        EXPECT_EQ(read(bar, QByteArray("[Toolbar]\n") + c.body), c.read);
    }
}

TEST_F(ToolbarFileTest, ReadsButtonValues)
{
    CTermoraToolbar bar;
    ASSERT_TRUE(read(bar, kHeader
                              + "Buttons=7\nButtonSize=20,30\n"
                                "Button_0=custombutton12\nButton_1=Separator\n"
                                "Button_2=CustomButton3,Logon,SCRIPT:logon.tsf\n"
                                "Button_3=no such thing\nButton_4=35020,,MACRO:m, with comma\n"
                                "Button_5=separator\nButton_6=0\n"));
    // "separator" (wrong case) and 0 name nothing; the declared 7 become 4.
    EXPECT_EQ(commands(bar), (std::vector<std::int32_t>{35012, 0, 35003, 35020}));
    // A value is split at its first two commas into button, label and command, and the command
    // keeps any further commas. CustomButton3 becomes 35000 + 3, in whatever case it is written.
    EXPECT_EQ(bar.GetButtonLabel(35003), u"Logon");
    EXPECT_EQ(bar.GetButtonCommand(35003), u"SCRIPT:logon.tsf");
    EXPECT_EQ(bar.GetButtonCommand(35020), u"MACRO:m, with comma");
    // This custom bar comes out at 23 x 22 although the file says 20,30, while the keypad below
    // keeps its width of 40.
    EXPECT_EQ(bar.GetButtonWidth(), 23);
    EXPECT_EQ(bar.GetButtonHeight(), 22);
    EXPECT_EQ(bar.GetImageId(), 209);
    EXPECT_EQ(bar.GetId(), 300);
    EXPECT_FALSE(bar.IsTextOnly());

    CTermoraToolbar keypad;
    ASSERT_TRUE(read(keypad, "[Toolbar]\nName=K\nType=3270\nID=9\nButtons=3\nButtonSize=40,30\n"
                             "Button_0=Enter,Send\nButton_1=clear\nButton_2=PF1\n"));
    // Names in a 3270 keypad file are looked up among the functions of family 16; "clear" finds
    // Clear, so case does not matter.
    EXPECT_EQ(commands(keypad),
              (std::vector<std::int32_t>{CTermoraStatic::GetFunctionIdByName(16, u"Enter"),
                                         CTermoraStatic::GetFunctionIdByName(16, u"Clear"),
                                         CTermoraStatic::GetFunctionIdByName(16, u"PF1")}));
    // The expected ids come from the lookup itself, so this adds that PF1 has a real, positive id.
    EXPECT_GT(commands(keypad)[2], 0);
    EXPECT_TRUE(keypad.IsTextOnly());
    EXPECT_EQ(keypad.GetButtonWidth(), 40);
    EXPECT_EQ(keypad.GetImageId(), 205);
}

TEST_F(ToolbarFileTest, WritesButtonsBackAndRenamingMakesANewFile)
{
    CTermoraToolbar bar;
    ASSERT_TRUE(read(bar, kHeader
                              + "Buttons=4\nButton_0=custombutton12\nButton_1=Separator\n"
                                "Button_2=CustomButton3,,/usr/bin/xterm -e top\n"
                                "Button_3=CustomButton4,Four\n"));
    // A slash cannot stand in a file name, so the path gets a space in its place, while the Name
    // line keeps the slash.
    bar.SetName(QStringLiteral("Mine/Two"));
    ASSERT_TRUE(bar.WriteFile(folder, bar.GetFilePath()));
    EXPECT_EQ(bar.GetFilePath(), u"Mine Two.ttb");
    // Buttons are written by id, so custombutton12 returns as CustomButton12. An empty label keeps
    // its comma when a command follows; with no command, nothing is added after the label.
    EXPECT_EQ(written(QStringLiteral("Mine Two.ttb")),
              "[Toolbar]\nName=Mine/Two\nType=3270 Custom\nID=300\nDockable=1\nLabels=0\n"
              "Columns=0\nButtons=4\nButtonSize=23,22\nButton_0=CustomButton12\n"
              "Button_1=Separator\nButton_2=CustomButton3,,/usr/bin/xterm -e top\n"
              "Button_3=CustomButton4,Four\n");
    EXPECT_FALSE(bar.IsModified());

    // A built-in bar without a layout of its own writes its resource's buttons, by name.
    CTermoraToolbar standard(QStringLiteral("Standard"), 0, 201, 1, 0, 0);
    standard.SetModified(true);
    ASSERT_TRUE(standard.WriteFile(folder, standard.GetFilePath()));
    CTermoraToolbar reread;
    ASSERT_TRUE(reread.ReadFile(folder, QStringLiteral("Standard.ttb")));
    EXPECT_EQ(commands(reread), ToolbarResources::Buttons(201));
    EXPECT_TRUE(written(QStringLiteral("Standard.ttb")).contains("Button_0=HostConnect\n"));
    // The line break in the searched text keeps CustomButton1 from matching CustomButton10.
    EXPECT_TRUE(written(QStringLiteral("Standard.ttb")).contains("Button_30=CustomButton1\n"));
}

// Labels and commands as the custom command dialog may give them read back as they were, a label
// with a comma or quotes included; values written without quotes read as before.
TEST_F(ToolbarFileTest, LabelsAndCommandsSurviveWritingAndReading)
{
    struct Case
    {
        const char* label;
        const char* command;
    };
    // Each pair puts commas or quotes where they could be taken for field borders. Split plainly,
    // "Log, on" would give the label "Log" and push the rest into the command.
    const Case cases[] = {
        {"Log, on", "SCRIPT:logon.txt"},
        {"a,b,c", ""},
        {"\"Quoted\"", "MACRO:m"},
        {"say \"hi\", then", "/usr/bin/xterm -e \"top, then\""},
        {"Plain", "cmd, with, commas"},
        {"", "SCRIPT:only.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // With no layout set, the bar writes the buttons of resource 209, which begin with 36001,
        // the button given the label and command here.
        CTermoraToolbar bar(QStringLiteral("Mine"), 2, 209, 1, 0, 0);
        bar.SetModified(true);
        bar.SetButtonLabel(36001, QString::fromUtf8(c.label));
        bar.SetButtonCommand(36001, QString::fromUtf8(c.command));
        ASSERT_TRUE(bar.WriteFile(folder, bar.GetFilePath()));
        CTermoraToolbar reread;
        ASSERT_TRUE(reread.ReadFile(folder, bar.GetFilePath()));
        EXPECT_EQ(reread.GetButtonLabel(36001), QString::fromUtf8(c.label));
        EXPECT_EQ(reread.GetButtonCommand(36001), QString::fromUtf8(c.command));
    }
    // Unquoted values of older files: the second field is the label, the rest the command.
    CTermoraToolbar old;
    ASSERT_TRUE(read(old, kHeader + "Buttons=2\nButton_0=CustomButton1,Top,xterm -e \"a,b\"\n"
                                    "Button_1=CustomButton2,\"half,cmd\n"));
    EXPECT_EQ(old.GetButtonLabel(35001), u"Top");
    EXPECT_EQ(old.GetButtonCommand(35001), u"xterm -e \"a,b\"");
    // An opening quote without a closing one is an ordinary character, so the next comma still
    // ends the label.
    EXPECT_EQ(old.GetButtonLabel(35002), u"\"half");
    EXPECT_EQ(old.GetButtonCommand(35002), u"cmd");
}

// Each button is shown as W when it ends a row and as a dot otherwise, so a whole layout can be
// compared as one string. Command 0 makes a separator.
TEST(ToolbarWrapTest, SeparatorsEndRowsAndColumnsWrap)
{
    const auto make = [](std::initializer_list<int> ids) {
        std::vector<ToolbarButton> buttons;
        for (int id : ids)
            buttons.push_back(ToolbarButton::ForCommand(id));
        return buttons;
    };
    const auto wraps = [](const std::vector<ToolbarButton>& buttons) {
        std::string marks;
        for (const ToolbarButton& button : buttons)
            marks += button.EndsRow() ? 'W' : '.';
        return marks;
    };
    // A B | C D E F with three columns: A B and the separator, then C D E, then F.
    std::vector<ToolbarButton> buttons = make({1, 2, 0, 3, 4, 5, 6});
    // A wrap mark left from an earlier layout must be cleared; otherwise A would still end a row
    // and the result would start with W.
    buttons[0].state |= ToolbarButton::kStateWrap;
    CTermoraToolbar::WrapColumns(buttons, 3);
    EXPECT_EQ(wraps(buttons), "..W..W.");
    // A separator right after a full row does not leave an empty row.
    buttons = make({1, 2, 0, 3});
    // B fills the row of two, but the mark goes on the separator after it, so C starts the second
    // row.
    CTermoraToolbar::WrapColumns(buttons, 2);
    EXPECT_EQ(wraps(buttons), "..W.");
    buttons = make({1, 2, 3});
    // With one column every button fills its row, so even the last is marked, unlike F above,
    // whose row is not full.
    CTermoraToolbar::WrapColumns(buttons, 1);
    EXPECT_EQ(wraps(buttons), "WWW");
}

// Pins the button counts, so a change to a resource's list has to be made here as well. An unknown
// id such as 999 gives an empty list.
TEST(ToolbarResourcesTest, ResourcesOfferTheirButtons)
{
    EXPECT_EQ(ToolbarResources::Buttons(201).size(), 39u);
    EXPECT_EQ(ToolbarResources::Buttons(205).size(), 54u);
    EXPECT_EQ(ToolbarResources::Buttons(208).size(), 128u);
    EXPECT_EQ(ToolbarResources::Buttons(209).front(), 36001);
    EXPECT_TRUE(ToolbarResources::Buttons(999).empty());
}

} // namespace
