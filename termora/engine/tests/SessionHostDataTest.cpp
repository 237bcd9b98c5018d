// What the families send as data leaves the session with each 0xFF doubled on a Telnet connection:
// keys typed through the session's key path and the answers the host asks for, in every family,
// read where the bytes meet the connection.
#include "testsupport/SessionTestSupport.h"

#include "termora/engine/keys/KeyInput.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sessiontest;

namespace {

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

TEST(SessionHostData, A0xFFDataByteIsDoubledOnATelnetConnectionInEveryFamily)
{
    struct Case
    {
        const char* name;
        TerminalFamily family;
        // The host's bytes before the step (the negotiation, a screen).
        QByteArray before;
        std::function<void(TestSession&)> step;
        QByteArray expected;
    };
    // BINARY and END-OF-RECORD both ways: record mode.
    const QByteArray records = Hex("fffb00fffd00fffb19fffd19");
    const Case cases[] = {
        {"VT typed", kFamilyVt220, {},
         [](TestSession& session) { session.Keys().TypeCharacter(u'\u00ff'); },
         Hex("ff ff")},
        {"VT answerback", kFamilyVt220, {},
         [](TestSession& session) { session.Receive(Hex("05")); }, Hex("ff ff 5a")},
        // Erase/Write: an unprotected modified field at 0 holding 0xFF; Read Modified answers it.
        {"3270 answer", kFamily3278, records + Hex("f5 c3 11 40 40 1d c1 ff ff ff ef"),
         [](TestSession& session) { session.Receive(Hex("f6 ff ef")); },
         Hex("60 40 40 11 40 c1 ff ff ff ef")},
        // Cancel Invite goes back as it came, a 0xFF of its data included.
        {"5250 answer", kFamily5250, records,
         [](TestSession& session) {
             session.Receive(Hex("00 0b 12a0 0000 04 00 00 0a ff ff ff ef"));
         },
         Hex("00 0b 12 a0 00 00 04 00 00 0a ff ff ff ef")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionBed bed;
        bed.SetFamily(c.family, 24, 80);
        bed.profile->ANSICodePage = 1252;
        bed.profile->LUname = QStringLiteral("\u00ffZ");
        auto session = bed.MakeSession();
        session->ApplySettings();
        session->PretendConnected();
        session->InstallPersonality(session->CurrentFamily());
        if (!c.before.isEmpty())
            session->Receive(c.before);
        session->TakeSent();
        c.step(*session);
        EXPECT_EQ(session->TakeSent().toHex(' ').toStdString(),
                  c.expected.toHex(' ').toStdString());
    }
}

} // namespace
