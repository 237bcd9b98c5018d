// The 3270 text slots as the session fills them: the table after install, the current attribute
// carried in and out through the caller's byte, the session's host code page and its status text.
// What the family reads from each cell is tested against a recorder in tn3270/tests.
#include "termora/engine/ports/ScreenTextArea.h"
#include "testsupport/SessionTestSupport.h"

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

TEST(Session3270Text, SlotsReadTheScreenThroughTheHostCodePage)
{
    SessionBed bed;
    bed.SetFamily(kFamily3278, 24, 80);
    auto session = bed.MakeSession();
    session->ApplySettings();
    session->InstallPersonality(kFamily3278);
    const TerminalPersonality& table = session->Personality();
    ASSERT_TRUE(table.GetText && table.GetTextAt && table.DbcsCellKind && table.IsFieldAttribute);

    // Erase/Write: a protected field at 0 holding "AB", a non-display field at 3 holding "C".
    const std::uint8_t record[] = {0xF5, 0xC3, 0x11, 0x40, 0x40, 0x1D, 0x60, 0xC1, 0xC2,
                                   0x1D, 0x4C, 0xC3};
    table.HostData(*session, int(sizeof record), record);
    EXPECT_EQ(table.IsFieldAttribute(*session, 3), 1);
    EXPECT_EQ(table.DbcsCellKind(*session, 1), 0);

    QString text;
    QByteArray attribute;
    EXPECT_EQ(table.GetTextAt(*session, 1, 4, text, &attribute, 0), 4);
    EXPECT_EQ(text, QStringLiteral("AB  "));
    ASSERT_EQ(attribute.size(), 1);
    EXPECT_EQ(std::uint8_t(attribute[0]), 0x4C);
    // The byte handed back in goes on deciding: "C" stays hidden, and shows with a displayed one.
    text.clear();
    table.GetTextAt(*session, 4, 1, text, &attribute, 0);
    EXPECT_EQ(text, QStringLiteral(" "));
    text.clear();
    attribute = QByteArray(1, char(0x60));
    table.GetTextAt(*session, 4, 1, text, &attribute, 0);
    EXPECT_EQ(text, QStringLiteral("C"));
    text.clear();
    EXPECT_EQ(table.GetTextAt(*session, 4, 1, text, nullptr, 0x20000), 1);
    EXPECT_EQ(text, QStringLiteral("C"));

    // The status text is the status line's (operator information), not the message line's.
    session->ShowStatusMessage(QStringLiteral("Ready"));
    ScreenTextArea area;
    area.width = 3;
    area.height = 1;
    area.lineEnds = true;
    area.statusText = true;
    EXPECT_EQ(table.GetText(*session, area), 3 + 2 + 80 + 2);
    ASSERT_EQ(session->Presentation().StatusLine().size(), 80);
    EXPECT_FALSE(session->Presentation().StatusLine().contains(QStringLiteral("Ready")));
    EXPECT_EQ(area.text, QStringLiteral(" AB\r\n") + session->Presentation().StatusLine()
                             + QStringLiteral("\r\n"));
}

} // namespace
