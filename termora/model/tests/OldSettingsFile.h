/*
 * Turns plain structs with usable defaults into the byte stream of an old settings archive. A test
 * fills the fields it cares about and calls Bytes(), where the order of the writer calls is the
 * format, so moving a call shifts everything behind it. Archive is the outermost type and ends its
 * output early for older versions. Named objects such as colour schemes, keyboard maps, session
 * profiles and toolbars are turned into bytes first and then placed in a Group, which Archive
 * copies in unchanged near its end.
 */
#pragma once
// Builds old settings archives ("Termora.dat" before the data folder held a file per object) for
// the tests of the import: every field has a name here, so a test reads like the archive it
// makes. Values that nothing imports are written as recognisable filler.

#include "termora/model/ArchiveWriter.h"
#include "common/ToolbarButton.h"
#include "common/ToolbarLayoutBlock.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace oldsettings {

// One key assignment, used for all key lists. The script is written just for the combination that
// WriteKeys checks and is otherwise dropped without notice.
struct Key
{
    std::uint16_t virtualKey = 0;
    std::uint8_t modifiers = 0;
    std::uint32_t functionId = 0;
    QString script;   // written after a terminal key whose function is 33301
};

// Writes a 32-bit count and then, per key, a 16-bit virtual key, 8-bit modifiers and a 32-bit
// function id. With terminal set, a key with function 33301 is followed by its script, even an
// empty one, so such records vary in length. The same key in a list written with terminal false
// has no script behind it.
inline void WriteKeys(ArchiveWriter& out, const std::vector<Key>& keys, bool terminal)
{
    out.Number<std::uint32_t>(static_cast<std::uint32_t>(keys.size()));
    for (const Key& key : keys) {
        out.Number<std::uint16_t>(key.virtualKey).Number<std::uint8_t>(key.modifiers);
        out.Number<std::uint32_t>(key.functionId);
        if (terminal && key.functionId == 33301)
            out.Text(key.script);
    }
}

inline QByteArray ColorScheme(const QString& name, std::uint32_t oldType,
                              const std::vector<std::uint32_t>& words)
{
    // The number of words goes first and is taken from the vector, so a test can make a scheme of
    // any length, including an empty one.
    ArchiveWriter out;
    out.Text(name).Number<std::uint32_t>(oldType);
    out.Number<std::uint32_t>(static_cast<std::uint32_t>(words.size()));
    for (const std::uint32_t word : words)
        out.Number<std::uint32_t>(word);
    return out.Bytes();
}

inline QByteArray KeyboardMap(const QString& name, std::uint32_t oldType,
                              const std::vector<Key>& general, const std::vector<Key>& terminal)
{
    // Both lists are written even when empty, each then as a bare count of 0. Only the second may
    // carry scripts, so swapping the two changes how the bytes must be read.
    ArchiveWriter out;
    out.Text(name).Number<std::uint32_t>(oldType);
    WriteKeys(out, general, false);
    WriteKeys(out, terminal, true);
    return out.Bytes();
}

// A font record: the LOGFONT fields and a face name of 32 16-bit characters.
inline QByteArray FontRecord(std::int32_t height, std::int32_t weight, const QString& face)
{
    // The fields add up to 92 bytes, the size of a LOGFONT with a 16-bit face name: five 32-bit
    // numbers (20), eight single bytes (8) and 32 characters of two bytes (64).
    ArchiveWriter out;
    out.Number<std::int32_t>(height).Number<std::int32_t>(0).Number<std::int32_t>(0);
    out.Number<std::int32_t>(0).Number<std::int32_t>(weight);
    // The single-byte fields of LOGFONT in their order, from italic to pitch and family.
    for (std::uint8_t byte : {0, 0, 0, 0, 3, 2, 1, 0x31})
        out.Number<std::uint8_t>(byte);
    // The face fills a fixed field: "Monospace" gives 9 characters and 23 zeros. A longer name is
    // cut at 32 characters, so a name must have at most 31 to keep a closing zero.
    for (int i = 0; i < 32; ++i)
        out.Number<std::uint16_t>(i < face.size() ? face[i].unicode() : 0);
    return out.Bytes();
}

// The old form of a session profile. The fields are not declared in archive order: port stands
// third here but is written after the fonts and the window placement.
struct SessionProfile
{
    QString name;
    QString hostName;
    std::uint32_t port = 23;
    QString modelName;
    QString telnetTerminalType;
    QString luName;
    QString languageFile;
    QString scriptFile;
    QString logFile;
    QString keyboardMapName;
    QString colorSchemeName;
    QString keypadToolbarName;
    QByteArray screenFont = FontRecord(-16, 400, QStringLiteral("Monospace"));
    QByteArray printerFont = FontRecord(-12, 700, QStringLiteral("Courier"));
    std::uint32_t printerFontColor = 0x000080;
    std::array<std::uint32_t, 8> options{};   // SessionOptions to EditOptions
    std::uint16_t oldFamily = 0;
    std::uint16_t rows = 24;
    std::uint16_t columns = 80;
    std::array<std::int16_t, 6> shorts{};   // font height and width, printer points, session
                                            // number, scroll-back lines, type-ahead size
    std::int32_t fileTransferSet = 0;
    QString pcFile;
    QString hostFile;

    QByteArray Bytes() const
    {
        ArchiveWriter out;
        // The list holds pointers to the members, so no string is copied, and its order is the
        // order in the archive.
        for (const QString* text : {&name, &hostName, &modelName, &telnetTerminalType, &luName,
                                    &languageFile, &scriptFile, &logFile, &keyboardMapName,
                                    &colorSchemeName, &keypadToolbarName})
            out.Text(*text);
        out.Raw(screenFont).Raw(printerFont).Number<std::uint32_t>(printerFontColor);
        out.Raw(QByteArray(36, '\x77'));   // window placement
        out.Number<std::uint32_t>(port);
        for (const std::uint32_t word : options)
            out.Number<std::uint32_t>(word);
        out.Raw(QByteArray(40, '\x55'));
        out.Number<std::uint16_t>(oldFamily).Number<std::uint16_t>(rows);
        out.Number<std::uint16_t>(columns);
        for (const std::int16_t value : shorts)
            out.Number<std::int16_t>(value);
        // The filler must keep its length even though its content has no meaning here, because the
        // fields behind it are found by position.
        out.Raw(QByteArray(2 + 40, '\x55'));
        out.Number<std::int32_t>(fileTransferSet);
        // With 0 the record ends right after this number, and pcFile and hostFile are ignored. Any
        // other value adds both names, three empty texts, one byte and five numbers.
        if (fileTransferSet != 0) {
            out.Text(pcFile).Text(hostFile).Text(QString()).Text(QString()).Text(QString());
            out.Number<std::uint8_t>(1);
            for (std::int32_t value : {1, 2, 3, 80, 3120})
                out.Number<std::int32_t>(value);
        }
        return out.Bytes();
    }
};

// A bar of the old form: its buttons are not in the archive but in a settings value.
inline QByteArray Toolbar(const QString& name, std::uint32_t oldType, std::uint16_t controlId,
                          std::uint16_t imageId)
{
    ArchiveWriter out;
    out.Text(name).Number<std::uint32_t>(oldType);
    out.Number<std::uint16_t>(controlId).Number<std::uint16_t>(imageId);
    return out.Bytes();
}

// Archive writes these fields in two places: the first four in the session list that every version
// has, the three file names in a later loop.
struct Session
{
    QString name;
    QString hostName;
    std::uint32_t port = 23;
    QString modelName;
    QString languageFile;   // from 2.03 on
    QString scriptFile;
    QString logFile;
};

struct TerminalModel
{
    QString name;
    QString telnetTypes;
    std::uint32_t oldFamily = 0;
    std::uint32_t rows = 24;
    std::uint32_t columns = 80;
};

// The count is written as given and is not derived from the bytes in objects, so a test must set
// both to match.
struct Group
{
    QString tag;
    std::uint32_t count = 0;
    QByteArray objects;
};

// The archive, written up to where its version ends it.
struct Archive
{
    // Decides where Bytes() stops: below 2.02, below 2.03, below 2.05, or at the very end. A
    // version of 2.04 thus gives the same fields as 2.03. The default equals the literal it is
    // compared with, so it counts as 2.05 exactly and includes the groups.
    double version = 2.05;
    std::uint8_t cursorStyle = 1;
    std::uint8_t noBlink = 0;
    QString sessionName = QStringLiteral("Old Session");
    std::uint32_t background3270 = 0x000000;
    // Foregrounds of attributes 2-5, background of attribute 1, foregrounds of attributes 7-14.
    std::array<std::uint32_t, 13> colors3270{};
    std::int32_t fontHeight = 17;
    std::int32_t fontWeight = 0x1234FF38;   // low half: -200
    QString fontFace = QStringLiteral("Old Mono");
    std::uint32_t fontFlags = 0x04030201;   // italic, character set, output, clipping precision
    std::uint32_t scaleToFit = 1;
    std::int32_t fontWidth = 9;
    std::vector<Session> sessions;
    std::array<std::uint32_t, 8> colors5250{};   // foregrounds of attributes 2-9
    std::vector<Key> commonKeys;   // from 2.03 on
    std::vector<Key> keys3270;
    std::vector<Key> keys5250;
    std::array<std::uint32_t, 10> colorsVt{};   // foregrounds of attributes 2-11
    std::uint32_t backgroundVt = 0;
    std::array<std::uint32_t, 2> firstVt{};   // attribute 1: background, foreground
    std::uint32_t background5250 = 0;
    std::array<std::uint32_t, 2> first5250{};
    std::uint32_t firstForeground3270 = 0;
    QString defaultCodePage = QStringLiteral("cp037");
    std::vector<TerminalModel> models;
    std::vector<std::uint16_t> protectedText = {0x1111, 0x2222};
    QString optionalText = QStringLiteral("unused");
    std::uint32_t preferences = 0x1;
    std::vector<Group> groups;

    QByteArray Bytes() const
    {
        ArchiveWriter out;
        out.Real(version);
        // Packs two bytes into one number below a filler byte: the defaults give 0xAB0001, and
        // noBlink set to 1 gives 0xAB0101. A reader has to mask out the bytes it wants.
        out.Number<std::uint32_t>(cursorStyle | (noBlink << 8) | 0xAB0000u).Text(sessionName);
        out.Number<std::uint32_t>(background3270);
        for (const std::uint32_t color : colors3270)
            out.Number<std::uint32_t>(color);
        out.Time(1000000000).Number<std::int32_t>(fontHeight).Number<std::int32_t>(fontWeight);
        out.Text(fontFace).Number<std::uint32_t>(fontFlags).Number<std::uint32_t>(0);
        out.Number<std::uint32_t>(scaleToFit).Number<std::uint32_t>(0);
        out.Number<std::int32_t>(fontWidth).Raw(QByteArray(6 * 4, '\x66'));
        out.Number<std::uint32_t>(static_cast<std::uint32_t>(sessions.size()));
        for (const Session& session : sessions)
            out.Text(session.name).Text(session.hostName).Number<std::uint32_t>(session.port)
                .Text(session.modelName);
        out.Raw(QByteArray(10 * 4, '\x66'));
        if (version < 2.02)
            return out.Bytes();
        for (const std::uint32_t color : colors5250)
            out.Number<std::uint32_t>(color);
        if (version < 2.03)
            return out.Bytes();
        out.Text(QStringLiteral("a")).Text(QStringLiteral("b")).Raw(QByteArray(1 + 5 * 4, '\x66'));
        WriteKeys(out, commonKeys, false);
        WriteKeys(out, keys3270, false);
        WriteKeys(out, keys5250, false);
        for (const std::uint32_t color : colorsVt)
            out.Number<std::uint32_t>(color);
        out.Raw(QByteArray(2 * 4, '\x66')).Number<std::uint32_t>(backgroundVt);
        out.Number<std::uint32_t>(firstVt[0]).Number<std::uint32_t>(firstVt[1]);
        out.Raw(QByteArray(4, '\x66')).Number<std::uint32_t>(background5250);
        out.Number<std::uint32_t>(first5250[0]).Number<std::uint32_t>(first5250[1]);
        out.Raw(QByteArray(5 * 4, '\x66')).Number<std::uint32_t>(firstForeground3270);
        out.Text(defaultCodePage);
        // No count is written here. The loop relies on the number of sessions given earlier and
        // must run in the same order, so that each set of files belongs to the right session.
        for (const Session& session : sessions)
            out.Text(session.languageFile).Text(session.scriptFile).Text(session.logFile);
        out.Number<std::uint32_t>(static_cast<std::uint32_t>(models.size()));
        for (const TerminalModel& model : models)
            out.Text(model.name).Text(model.telnetTypes).Number<std::uint32_t>(model.oldFamily)
                .Number<std::uint32_t>(model.rows).Number<std::uint32_t>(model.columns)
                .Number<std::uint32_t>(7);
        // The size sits in the low 16 bits with one more bit set above it: two values give
        // 0x10002. The vector must stay below 65536 entries, or its size would run into that bit.
        out.Number<std::uint32_t>(static_cast<std::uint32_t>(protectedText.size()) | 0x10000u);
        for (const std::uint16_t value : protectedText)
            out.Number<std::uint16_t>(value);
        // A flag of 0 or 1 tells whether a text follows; an empty optionalText leaves the text out
        // entirely and doesn't write an empty one.
        out.Number<std::uint32_t>(optionalText.isEmpty() ? 0 : 1);
        if (!optionalText.isEmpty())
            out.Text(optionalText);
        out.Raw(QByteArray(9 * 4, '\x66'));
        if (version < 2.05)
            return out.Bytes();
        out.Number<std::uint32_t>(preferences);
        out.Number<std::uint32_t>(static_cast<std::uint32_t>(groups.size()));
        for (const Group& group : groups)
            out.Text(group.tag).Number<std::uint32_t>(group.count).Raw(group.objects);
        return out.Bytes();
    }
};

} // namespace oldsettings
