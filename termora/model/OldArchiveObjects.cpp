/*
 * Rebuilds colour schemes, keyboard maps, profiles and toolbars from the sequential bytes of an
 * old archive. The readers consume fields strictly in order, so a field read with the wrong width,
 * or an unused one not skipped, shifts everything after it. Old family codes are mapped to current
 * ones before they select defaults or special cases. Profiles take two steps: ReadSessionProfile
 * fills in the options and sets the names of map, scheme and toolbar aside, and
 * OldProfile::Resolve applies them once the environment holds the other objects.
 */
#include "termora/model/OldArchiveObjects.h"

#include "termora/model/ArchiveReader.h"
#include "termora/model/OldTerminalTypeNames.h"
#include "termora/model/SessionProfileEnvironment.h"
#include "termora/model/SessionProfileOptions.h"
#include "common/ToolbarLayoutBlock.h"
#include "platform/AppBase.h"

namespace OldArchiveObjects {

namespace {

constexpr int kFaceNameChars = 32;
constexpr int k5250ColumnSeparatorWord = 22;
constexpr int kVtFirstBoldAttribute = 12;
constexpr int kVtLastBoldAttribute = 19;
constexpr std::uint32_t kVt100Family = 259;

// Every 32-bit value of a profile's option words, in file order.
std::uint32_t CTermoraSessionProfile::*const kOptionWords[] = {
    &CTermoraSessionProfile::SessionOptions,  &CTermoraSessionProfile::HostOptions,
    &CTermoraSessionProfile::TerminalOptions, &CTermoraSessionProfile::FontOptions,
    &CTermoraSessionProfile::PrintOptions,    &CTermoraSessionProfile::DisplayOptions,
    &CTermoraSessionProfile::KeyboardOptions, &CTermoraSessionProfile::EditOptions,
};

std::uint32_t ReadFamily(ArchiveReader& in)
{
    auto family = in.Number<std::uint32_t>();
    MapOldTerminalFamily(family);
    return family;
}

} // namespace

// Consumes 92 bytes whatever the length of the name: five 32-bit values (20), eight single bytes
// (8) and 32 16-bit characters (64).
ProfileFont ReadFontRecord(ArchiveReader& in)
{
    ProfileFont font;
    font.height = in.Number<std::int32_t>();
    font.width = in.Number<std::int32_t>();
    font.escapement = in.Number<std::int32_t>();
    font.orientation = in.Number<std::int32_t>();
    font.weight = in.Number<std::int32_t>();
    for (std::uint8_t* field : {&font.italic, &font.underline, &font.strikeOut, &font.charSet,
                                &font.outPrecision, &font.clipPrecision, &font.quality,
                                &font.pitchAndFamily})
        *field = in.Number<std::uint8_t>();
    for (int i = 0; i < kFaceNameChars; ++i) {
        const auto c = in.Number<std::uint16_t>();
        if (c == 0) {
            // The zero itself has been read, so 31 - i characters remain. For "Arial" the zero is
            // at i = 5, and 26 characters, 52 bytes, are skipped to reach the end of the record.
            in.Skip(2u * static_cast<unsigned>(kFaceNameChars - 1 - i));
            break;
        }
        // A name without a zero fills all 32 places; characters beyond the limit are still
        // consumed but dropped.
        if (font.faceName.size() < ProfileFont::kMaxFaceLength)
            font.faceName.append(QChar(c));
    }
    return font;
}

KEYMAPENTRY ReadKeyRecord(ArchiveReader& in, std::uint8_t group)
{
    KEYMAPENTRY entry;
    entry.virtualKey = in.Number<std::uint16_t>();
    entry.modifiers = in.Number<std::uint8_t>();
    entry.functionId = in.Number<std::uint32_t>();
    entry.group = group;
    return entry;
}

std::shared_ptr<CTermoraColorScheme> ReadColorScheme(ArchiveReader& in)
{
    const QString name = in.Text();
    const std::uint32_t type = ReadFamily(in);
    auto scheme = std::make_shared<CTermoraColorScheme>(name, type);
    const auto count = in.Number<std::uint32_t>();
    in.RequireRecords(count, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto color = in.Number<std::uint32_t>();
        // Surplus words are read all the same, to leave the reader at the end of the object.
        if (i < static_cast<std::uint32_t>(scheme->GetColorCount()))
            scheme->SetColor(static_cast<int>(i), color);
    }
    const auto defaults = scheme->GetDefaults();
    if ((type == 32 || type == 34) && defaults.size() > k5250ColumnSeparatorWord)
        scheme->SetColor(k5250ColumnSeparatorWord, defaults[k5250ColumnSeparatorWord]);
    // Attributes 12 to 19 address the even slots 24, 26 and so on up to 38; the odd slots stay as
    // loaded. This must follow the loop above, whose colours it overrides.
    if (type == kVt100Family)
        for (int attribute = kVtFirstBoldAttribute; attribute <= kVtLastBoldAttribute; ++attribute)
            scheme->SetColor(2 * attribute, defaults[static_cast<std::size_t>(2 * attribute)]);
    scheme->SetModified(true);
    return scheme;
}

std::shared_ptr<CTermoraKeyboardMap> ReadKeyboardMap(ArchiveReader& in)
{
    const QString name = in.Text();
    const std::uint32_t type = ReadFamily(in);
    auto map = std::make_shared<CTermoraKeyboardMap>(name, type);
    for (const std::uint8_t group : {KeyGroupGeneral, KeyGroupTerminal}) {
        const auto count = in.Number<std::uint32_t>();
        // Seven bytes is the least a record takes; the script file that may follow one is not
        // included in this check.
        in.RequireRecords(count, kKeyRecordSize);
        for (std::uint32_t i = 0; i < count; ++i) {
            KEYMAPENTRY entry = ReadKeyRecord(in, group);
            // The script file follows its record directly and must be read before the next record.
            // In the general group no text follows, whatever the function id.
            if (group == KeyGroupTerminal && entry.functionId == kRunScriptFunction) {
                // Today a script key is an assignment of the script group: only that one is
                // kept in the map's file.
                entry.data = in.Text();
                entry.group = KeyGroupScript;
            }
            map->AssignKey(entry, {}, false);
        }
    }
    map->SetModified(true);
    return map;
}

// Each name is set first and replaced by a default only if the environment lacks the object, so
// the maps and schemes must have been added before. The toolbar name is taken without a check.
void OldProfile::Resolve(SessionProfileEnvironment& environment)
{
    profile->SetKeyboardMapName(keyboardMapName);
    if (!environment.HasKeyboardMap(keyboardMapName))
        profile->SetDefaultKeyboardMap();
    profile->SetColorSchemeName(colorSchemeName);
    if (!environment.HasColorScheme(colorSchemeName))
        profile->SetDefaultColorScheme();
    profile->SetKeypadToolbarName(keypadToolbarName);
    profile->Modified = true;
}

OldProfile ReadSessionProfile(ArchiveReader& in, SessionProfileEnvironment& environment)
{
    OldProfile old;
    old.profile = std::make_shared<CTermoraSessionProfile>(environment);
    CTermoraSessionProfile& p = *old.profile;
    p.Name = in.Text();
    // Kept aside because the port comes only after the fonts and the window placement; the two are
    // joined at the end, "host" and 23 giving "host:23".
    const QString hostName = in.Text();
    p.ModelName = in.Text();
    p.TelnetTerminalType = in.Text();
    p.LUname = in.Text();
    p.LanguageFile = in.Text();
    p.ScriptFile = in.Text();
    p.LogFile = in.Text();
    old.keyboardMapName = in.Text();
    old.colorSchemeName = in.Text();
    old.keypadToolbarName = in.Text();
    p.ScreenFont = ReadFontRecord(in);
    p.PrinterFont = ReadFontRecord(in);
    p.PrinterFontColor = in.Number<std::uint32_t>();
    // The window placement: flags, show state, two points and a rectangle. Nothing uses it.
    in.Skip(2 + 2 + 8 * 4);
    const auto port = in.Number<std::uint32_t>();
    for (const auto word : kOptionWords)
        p.*word = in.Number<std::uint32_t>();
    in.Skip(10 * 4);
    // A profile stores its family code in 16 bits, schemes and maps in 32, so ReadFamily would
    // take two bytes too many here.
    auto family = static_cast<std::uint32_t>(in.Number<std::uint16_t>());
    p.Rows = in.Number<std::uint16_t>();
    p.Columns = in.Number<std::uint16_t>();
    p.ScreenFontHeight = in.Number<std::int16_t>();
    p.ScreenFontWidth = in.Number<std::int16_t>();
    p.PrinterFontPoints = in.Number<std::int16_t>();
    p.SessionNumber = in.Number<std::int16_t>();
    p.ScrollBackLines = in.Number<std::int16_t>();
    p.TypeAheadBufferSize = in.Number<std::int16_t>();
    in.Skip(2 + 10 * 4);
    MapOldTerminalFamily(family);
    p.Family = family;
    p.FileTransferSet = in.Number<std::int32_t>();
    // With zero here the transfer fields are absent from the archive, and reading them would eat
    // into the next object.
    if (p.FileTransferSet != 0) {
        p.FileTransferPCFile = in.Text();
        p.FileTransferHostFile = in.Text();
        p.FileTransferOptions = in.Text();
        p.FileTransferCodePage = in.Text();
        p.FileTransferProgram = in.Text();
        p.FileTransferFlags = in.Number<std::uint8_t>();
        p.FileTransferHostSystem = in.Number<std::int32_t>();
        p.FileTransferPcFileOption = in.Number<std::int32_t>();
        p.FileTransferRecordFormat = in.Number<std::int32_t>();
        p.FileTransferLrecl = in.Number<std::int32_t>();
        p.FileTransferBlksize = in.Number<std::int32_t>();
    }
    // Must follow both the option words, which would overwrite the bit, and the mapping of the
    // family, which turns old code 2 into 32.
    if (p.Family == 32)
        p.KeyboardOptions |= kbdopt::LockOnOperatorError;
    p.Host = hostName + u':' + QString::number(port);
    return old;
}

std::shared_ptr<CTermoraToolbar> ReadToolbar(ArchiveReader& in)
{
    const QString name = in.Text();
    auto type = in.Number<std::uint32_t>();
    MapOldTerminalFamily(type);
    const auto id = in.Number<std::uint16_t>();
    auto imageId = in.Number<std::uint16_t>();
    // The settings value is named after the image id, so this must come first: control id 0x1234
    // with image id 0 looks up "ToolBar State(0x1234)".
    if (imageId == 0)
        imageId = id;
    auto toolbar = std::make_shared<CTermoraToolbar>(name, type, imageId, 0, 0, 0);
    toolbar->SetId(id);
    QByteArray state;
    platform::AppBase* app = platform::AppBase::instance();
    if (app
        && app->GetProfileBinaryEx(QString::fromLatin1(kOldToolbarStates),
                                   QString::asprintf("ToolBar State(0x%04X)", unsigned(imageId)),
                                   state)) {
        // A damaged value leaves the resource's buttons.
        if (const auto split = ToolbarLayoutBlock::SplitState(state)) {
            if (auto buttons = ToolbarLayoutBlock::Decode(split->second))
                toolbar->SetSavedButtons(std::move(*buttons));
        }
    }
    toolbar->SetModified(true);
    return toolbar;
}

} // namespace OldArchiveObjects
