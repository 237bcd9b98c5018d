// The stored form of a queue's device settings: the record's exact bytes, a round trip of every
// field, values the record cannot hold, and stored bytes that are refused without being read past
// their end.
#include "common/printing/PrinterDevMode.h"

#include <gtest/gtest.h>

namespace {

// The byte offsets used by the malformed-record test are counted from these values: "Laser" and
// "Tray1" take five bytes each and there is exactly one option. Changing a text's length here
// moves every later offset, and the expected bytes of the layout test with it.
PrinterDeviceSettings sample()
{
    PrinterDeviceSettings settings;
    settings.printerName = QStringLiteral("Laser");
    settings.orientation = PrinterDeviceSettings::Orientation::Landscape;
    settings.paperSource = QStringLiteral("Tray1");
    settings.copies = 2;
    settings.options = {{QStringLiteral("sides"), QStringLiteral("two-sided-long-edge")}};
    return settings;
}

// A field left out here could be lost in the round trip without any test failing, so a new field
// in the settings needs its own line.
void expectSame(const PrinterDeviceSettings& a, const PrinterDeviceSettings& b)
{
    EXPECT_EQ(a.printerName, b.printerName);
    EXPECT_EQ(a.orientation, b.orientation);
    EXPECT_EQ(a.paperSource, b.paperSource);
    EXPECT_EQ(a.copies, b.copies);
    EXPECT_EQ(a.options, b.options);
}

TEST(PrinterDevModeBytesTest, RecordHasItsLayout)
{
    // Numbers are stored low byte first: copies 2 is 02 00, and the 19 characters of
    // "two-sided-long-edge" give the length 13 00. The explicit sizes are needed because the
    // pieces contain zero bytes, at which a plain C string would end.
    const QByteArray expected = QByteArray("DEVM\x01\x01\x02\x00", 8)
                                + QByteArray("\x05\x00Laser", 7) + QByteArray("\x05\x00Tray1", 7)
                                + QByteArray("\x01\x00", 2) + QByteArray("\x05\x00sides", 7)
                                + QByteArray("\x13\x00two-sided-long-edge", 21);
    EXPECT_EQ(PrinterDevModeToBytes(sample()), expected);
}

TEST(PrinterDevModeBytesTest, EveryFieldSurvivesTheRoundTrip)
{
    // Holds the extremes that must still fit: 65535 copies and a 65535-byte option value are the
    // most a two-byte number can express. The repeated "media" must keep both entries in order,
    // and an option's value may be empty although its name may not.
    PrinterDeviceSettings full;
    full.printerName = QStringLiteral("Büro Drucker \u20ac");
    full.orientation = PrinterDeviceSettings::Orientation::Portrait;
    full.paperSource = QString();
    full.copies = 65535;
    full.options = {{QStringLiteral("media"), QStringLiteral("iso_a4_210x297mm")},
                    {QStringLiteral("Collate"), QString()},
                    {QStringLiteral("media"), QStringLiteral("again, kept in order")},
                    {QStringLiteral("x"), QString(65535, u'v')}};
    for (const PrinterDeviceSettings& settings : {sample(), full, PrinterDeviceSettings()}) {
        const QByteArray bytes = PrinterDevModeToBytes(settings);
        ASSERT_FALSE(bytes.isEmpty());
        PrinterDeviceSettings read;
        // Stale content is put in first, so a reader that appended options or skipped an empty
        // text would fail the comparison.
        read.printerName = QStringLiteral("overwritten");
        read.options = {{QStringLiteral("stale"), QStringLiteral("1")}};
        ASSERT_TRUE(PrinterDevModeFromBytes(bytes, read));
        expectSame(read, settings);
    }
}

TEST(PrinterDevModeBytesTest, ValuesTheRecordCannotHoldGiveNoBytes)
{
    const struct
    {
        const char* what;
        void (*change)(PrinterDeviceSettings&);
    } cases[] = {
        {"no copies", [](PrinterDeviceSettings& s) { s.copies = 0; }},
        {"negative copies", [](PrinterDeviceSettings& s) { s.copies = -1; }},
        {"too many copies", [](PrinterDeviceSettings& s) { s.copies = 65536; }},
        {"long printer name",
         [](PrinterDeviceSettings& s) { s.printerName = QString(65536, u'p'); }},
        // Two UTF-8 bytes each: 32768 characters are 65536 bytes.
        {"long in UTF-8",
         [](PrinterDeviceSettings& s) { s.paperSource = QString(32768, u'ü'); }},
        {"NUL in a name",
         [](PrinterDeviceSettings& s) { s.printerName = QStringLiteral("a") + QChar(0); }},
        {"option without name",
         [](PrinterDeviceSettings& s) { s.options.append({QString(), QStringLiteral("v")}); }},
        {"too many options",
         [](PrinterDeviceSettings& s) {
             // The sample already has one option, so this makes 65537, more than the two-byte
             // count can hold.
             for (int i = 0; i < 65536; ++i)
                 s.options.append({QStringLiteral("o"), QString()});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh valid sample, so the one changed field is the only reason
        // for the empty result.
        PrinterDeviceSettings settings = sample();
        c.change(settings);
        EXPECT_TRUE(PrinterDevModeToBytes(settings).isEmpty());
    }
}

TEST(PrinterDevModeBytesTest, MalformedBytesAreRefusedAndChangeNothing)
{
    const QByteArray good = PrinterDevModeToBytes(sample());
    // Overwrites as many bytes as it is given, so the record keeps its size and later offsets stay
    // right. With 07 00 at offset 8, for example, the name would take bytes 10 to 16, and the next
    // length would be read from "Tr" as 0x7254, far beyond the record's end.
    const auto with = [&](qsizetype at, const QByteArray& bytes) {
        QByteArray changed = good;
        changed.replace(at, bytes.size(), bytes);
        return changed;
    };
    // Offsets in the sample record: 4 version, 5 orientation, 6 copies, 8 printer name length,
    // 10 its text, 15 paper source length, 22 option count, 24 first option name length.
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"nothing", QByteArray()},
        {"a Windows device mode", QByteArray(156, '\0')},
        {"other record", with(0, "DEVN")},
        {"later version", with(4, "\x02")},
        {"version 0", with(4, QByteArray(1, '\0'))},
        {"unknown orientation", with(5, "\x02")},
        {"no copies", with(6, QByteArray(2, '\0'))},
        {"name longer than the record", with(8, QByteArray("\xff\xff", 2))},
        {"name running into the next field", with(8, QByteArray("\x07\x00", 2))},
        {"more options than there are", with(22, QByteArray("\x02\x00", 2))},
        {"the most options, none there", with(22, QByteArray("\xff\xff", 2))},
        {"option without a name",
         good.left(24) + QByteArray("\x00\x00\x05\x00value", 9)},
        {"bytes left over", good + QByteArray(1, '\0')},
        {"broken UTF-8", with(10, "\xc3(")},
        {"overlong UTF-8", with(10, "\xc0\xaf")},
        {"NUL in a text", with(10, QByteArray(1, '\0'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrinterDeviceSettings settings;
        // Some cases go wrong only after the printer name and copies have been read, such as the
        // byte left over at the end. These values show that nothing is handed over until the whole
        // record is accepted.
        settings.printerName = QStringLiteral("kept");
        settings.copies = 7;
        EXPECT_FALSE(PrinterDevModeFromBytes(c.bytes, settings));
        EXPECT_EQ(settings.printerName, QStringLiteral("kept"));
        EXPECT_EQ(settings.copies, 7);
        EXPECT_TRUE(settings.options.isEmpty());
    }
}

TEST(PrinterDevModeBytesTest, EveryCutRecordIsRefused)
{
    // Each prefix is copied into a buffer of exactly its size, so a read past the end would touch
    // memory the record does not own (and trip the sanitizers of the fuzz build).
    const QByteArray good = PrinterDevModeToBytes(sample());
    // The full length is left out because that record is valid. A cut at 24 ends cleanly after the
    // option count, yet must fail because the count promises one option.
    for (qsizetype length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        const QByteArray cut(good.constData(), length);
        PrinterDeviceSettings settings;
        EXPECT_FALSE(PrinterDevModeFromBytes(cut, settings));
    }
}

} // namespace
