// The records that answer the host, byte for byte: Read Modified (key- and host-initiated, with
// and without data, null handling), Read Buffer in each reply mode, the short read of PA keys and
// Clear, and the keyboard lock an AID sets and the host's answer clears. Screens are built by
// host writes on a small 2 x 10 screen, so whole Read Buffer answers fit in a test.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "termora/model/SessionProfileOptions.h"
#include "testsupport/SessionServicesRecorder.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

using testsupport::SessionServicesRecorder;

class Tn3270ReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.defaultRows = session.alternateRows = 2;
        session.defaultColumns = session.alternateColumns = 10;
        family.Install();
    }

    // A host record in hex (blanks allowed).
    int Host(const char* hex)
    {
        const QByteArray bytes = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
        return family.ProcessRecord(int(bytes.size()),
                                    reinterpret_cast<const std::uint8_t*>(bytes.data()));
    }
    QByteArray TakeOutput() { return std::exchange(session.output, QByteArray()); }
    static QByteArray Hex(const char* hex) { return QByteArray::fromHex(QByteArray(hex).replace(' ', "")); }

    SessionServicesRecorder session {2, 10};
    Tn3270Family family {session};
};

// A modified field at 0 holding "AB", two nulls, "C", two nulls; a protected field at 8.
constexpr const char* kModifiedFieldScreen = "f5 c3 1d c1 c1c2 0000 c3 0000 1d 60";

TEST_F(Tn3270ReadTest, EnterSendsModifiedFieldsWithNullsSkippedOrAsBlanks)
{
    struct Case
    {
        std::uint32_t terminalOptions;
        const char* record;
    };
    const Case cases[] = {
        // AID, cursor address 0, SBA to address 1, the data; trailing nulls never go.
        {0, "7d 4040 11 40c1 c1c2c3 ffef"},
        {termopt::NullSpaceProcessing, "7d 4040 11 40c1 c1c2 4040 c3 ffef"},
    };
    for (const Case& c : cases) {
        SetUp();
        session.terminalOptions = c.terminalOptions;
        Host(kModifiedFieldScreen);
        TakeOutput();
        family.KeyFunction(Tn3270Family::KeyEnter);
        EXPECT_EQ(TakeOutput().toHex(' '), Hex(c.record).toHex(' ')) << c.terminalOptions;
        EXPECT_EQ(family.State().lockReason, KeyboardLockReason::WaitingForHost);
        EXPECT_EQ(family.State().currentAid, 0x7D);
    }
}

TEST_F(Tn3270ReadTest, UnformattedScreenSendsItsCharactersWithoutAddresses)
{
    // "AB", a null, "C", a graphic-escape "D" at 4, the rest nulls. The "D" keeps its GE, so
    // that the host reads the character the screen shows.
    Host("f5 c3 c1c2 00 c3 08c4");
    TakeOutput();
    family.KeyFunction(Tn3270Family::KeyPF1 + 12); // PF13
    EXPECT_EQ(TakeOutput().toHex(' '), Hex("c1 4040 c1c2c3 08c4 ffef").toHex(' '));
    session.terminalOptions = termopt::NullSpaceProcessing;
    family.RestoreKeyboard();
    family.KeyFunction(Tn3270Family::KeyEnter);
    EXPECT_EQ(TakeOutput().toHex(' '), Hex("7d 4040 c1c2 40 c3 08c4 ffef").toHex(' '));
}

TEST_F(Tn3270ReadTest, OnlyModifiedFieldsGoAndAWrappingFieldIsTheLast)
{
    // Unmodified field at 0 ("X"), modified field at 3 ("Y"), modified field at 8 ("Z") that runs
    // past the end of the buffer: it is the last one scanned.
    Host("f5 c3 1d 40 e7 00 1d c1 e8 00 00 00 1d c1 e9");
    TakeOutput();
    family.KeyFunction(Tn3270Family::KeyPF1 + 2);
    EXPECT_EQ(TakeOutput().toHex(' '), Hex("f3 4040 11 40c4 e8 11 40c9 e9 ffef").toHex(' '));
}

TEST_F(Tn3270ReadTest, GraphicEscapeAndFFAreMarkedAndDoubledInFields)
{
    Host("f5 c3 1d c1 08ad ff c1");
    TakeOutput();
    family.KeyFunction(Tn3270Family::KeyEnter);
    EXPECT_EQ(TakeOutput().toHex(' '), Hex("7d 4040 11 40c1 08ad ffff c1 ffef").toHex(' '));
}

TEST_F(Tn3270ReadTest, ShortReadsSendTheAidAloneAndLock)
{
    struct Case
    {
        int key;
        const char* record;
    };
    const Case cases[] = {
        {Tn3270Family::KeyPA1, "6c ffef"},
        {Tn3270Family::KeyPA2, "6e ffef"},
        {Tn3270Family::KeyPA3, "6b ffef"},
        {Tn3270Family::KeyClear, "6d ffef"},
    };
    for (const Case& c : cases) {
        SetUp();
        Host(kModifiedFieldScreen);
        TakeOutput();
        session.TakeLog();
        family.KeyFunction(c.key);
        EXPECT_EQ(TakeOutput().toHex(' '), Hex(c.record).toHex(' ')) << c.key;
        EXPECT_EQ(family.State().lockReason, KeyboardLockReason::WaitingForHost) << c.key;
        EXPECT_TRUE(session.log.contains(QStringLiteral("clock start"))) << c.key;
        EXPECT_TRUE(session.log.contains(QStringLiteral("clear history"))) << c.key;
    }
    // Clear empties the screen before its short read.
    EXPECT_EQ(session.cells[0].attribute, 0);
}

TEST_F(Tn3270ReadTest, Tn3270ERecordsCarryTheHeaderAndLineModeStatesRefuseAids)
{
    session.state3270E = State3270EBound;
    family.KeyFunction(Tn3270Family::KeyPA2);
    EXPECT_EQ(TakeOutput().toHex(' '), Hex("0000000000 6e ffef").toHex(' '));

    SetUp();
    session.state3270E = State3270ESscpLu;
    session.keyboardOptions = kbdopt::LockOnOperatorError;
    session.TakeLog();
    family.KeyFunction(Tn3270Family::KeyPF1);
    EXPECT_TRUE(TakeOutput().isEmpty());
    EXPECT_EQ(family.State().lockReason, KeyboardLockReason::FunctionMissing);
    EXPECT_TRUE(session.log.contains(QStringLiteral("alert 48")));
}

TEST_F(Tn3270ReadTest, InsertModeEndsWithAnAidUnlessKept)
{
    session.insertMode = true;
    family.KeyFunction(Tn3270Family::KeyEnter);
    EXPECT_FALSE(session.insertMode);
    SetUp();
    session.insertMode = true;
    session.keyboardOptions = kbdopt::KeepInsertMode;
    family.KeyFunction(Tn3270Family::KeyEnter);
    EXPECT_TRUE(session.insertMode);
}

TEST_F(Tn3270ReadTest, HostAnswerUnlocksAndStopsTheClockButAProgramCheckWaitsForReset)
{
    Host(kModifiedFieldScreen);
    family.KeyFunction(Tn3270Family::KeyEnter);
    session.TakeLog();
    Host("f1 c2");
    EXPECT_EQ(family.State().lockReason, KeyboardLockReason::NotLocked);
    EXPECT_EQ(family.State().currentAid, 0x60);
    const QStringList log = session.TakeLog();
    EXPECT_TRUE(log.contains(QStringLiteral("clock stop")));
    EXPECT_TRUE(log.contains(QStringLiteral("unlocked")));

    // An unknown command: program check, which the restore bit does not end.
    Host("99");
    EXPECT_EQ(family.State().lockReason, KeyboardLockReason::ProgramCheck);
    Host("f1 c2");
    EXPECT_EQ(family.State().lockReason, KeyboardLockReason::ProgramCheck);
    EXPECT_FALSE(session.TakeLog().contains(QStringLiteral("unlocked")));
    family.KeyFunction(Tn3270Family::KeyReset);
    EXPECT_EQ(family.State().lockReason, KeyboardLockReason::NotLocked);
    EXPECT_EQ(family.State().lastError, 0);
}

TEST_F(Tn3270ReadTest, HostReadModifiedAnswersWithTheCurrentAid)
{
    Host(kModifiedFieldScreen);
    TakeOutput();
    Host("f6");
    EXPECT_EQ(TakeOutput().toHex(' '), Hex("60 4040 11 40c1 c1c2c3 ffef").toHex(' '));
}

TEST_F(Tn3270ReadTest, ReadBufferSendsEveryCellInEachReplyMode)
{
    // Field at 0 (unprotected, modified, highlighted reverse by SFE), "A", GE "B", nulls,
    // protected field at 5 with "C" in red by SA, the rest nulls.
    const char* screen = "f5 c3 29 02 c0 c1 41 f2 c1 08c2 00 00 1d 60 28 42 f2 c3";
    struct Case
    {
        const char* replyMode; // Write Structured Field: Set Reply Mode, or nothing
        const char* answer;
    };
    const Case cases[] = {
        {nullptr, "60 4040 1dc1 c1 08c2 0000 1d60 c3"},
        {"f3 0005 09 00 01", "60 4040 2902c0c141f2 c1 08c2 0000 2901c060 c3"},
        {"f3 0007 09 00 02 42 41", "60 4040 2902c0c141f2 c1 08c2 0000 2901c060 2842f2 c3 284200"},
    };
    // The 13 null cells from address 7 to the end, then the end of the record.
    const QByteArray tail = QByteArray(13, '\0') + Hex("ffef");
    for (const Case& c : cases) {
        SetUp();
        Host(screen);
        if (c.replyMode)
            Host(c.replyMode);
        TakeOutput();
        Host("f2");
        EXPECT_EQ(TakeOutput().toHex(' '), (Hex(c.answer) + tail).toHex(' '))
            << (c.replyMode ? c.replyMode : "field");
        EXPECT_EQ(family.State().lockReason, KeyboardLockReason::NotLocked);
    }
}

TEST_F(Tn3270ReadTest, ReadPartitionReadsAnswerLikeTheCommands)
{
    Host(kModifiedFieldScreen);
    TakeOutput();
    Host("f3 0005 01 ff f2");
    EXPECT_EQ(TakeOutput().left(5).toHex(' '), Hex("60 4040 1dc1").toHex(' '));
    Host("f3 0005 01 ff f6");
    EXPECT_EQ(TakeOutput().toHex(' '), Hex("60 4040 11 40c1 c1c2c3 ffef").toHex(' '));
}

TEST_F(Tn3270ReadTest, CursorSelectByDesignator)
{
    struct Case
    {
        const char* designator; // the field's first character
        const char* record;     // sent, or empty
        const char* after;      // the designator afterwards
        bool modified;
    };
    const Case cases[] = {
        {"40", "7e 40c1 11 40c1 ffef", "40", true},
        {"00", "7e 40c1 11 40c1 ffef", "00", true},
        {"50", "7d 40c1 11 40c1 50c1 ffef", "50", true},
        {"6f", "", "6e", true},
        {"6e", "", "6f", false},
        {"c1", "", "c1", false},
    };
    for (const Case& c : cases) {
        SetUp();
        // A selector-pen detectable field (display bits 0x04) at 0, then "A" at 2.
        Host(QByteArray("f5 c3 1d c4 ").append(c.designator).append(" c1 13 1d 60").constData());
        family.SetCursor(1, false);
        TakeOutput();
        family.KeyFunction(Tn3270Family::KeyCursorSelect);
        EXPECT_EQ(TakeOutput().toHex(' '), Hex(c.record).toHex(' ')) << c.designator;
        EXPECT_EQ(session.cells[1].character, std::uint8_t(Hex(c.after)[0])) << c.designator;
        EXPECT_EQ((session.cells[0].attribute & 0x01) != 0, c.modified) << c.designator;
    }
    // A field that is not detectable refuses with the cursor-protected reason.
    SetUp();
    session.keyboardOptions = kbdopt::LockOnOperatorError;
    Host("f5 c3 1d c0 40 13");
    family.KeyFunction(Tn3270Family::KeyCursorSelect);
    EXPECT_EQ(family.State().lockReason, KeyboardLockReason::ProtectedCursor);
}

} // namespace
