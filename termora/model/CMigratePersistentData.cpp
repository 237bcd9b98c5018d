/*
 * Turns the bytes of an old archive into settings of the store in two stages. Migrate fetches the
 * bytes and reports failures; Import seeds the colour tables from the store, then ReadArchive
 * walks the bytes strictly in file order, each reading method starting where the last one stopped
 * and leaving its values in members. The version at the front decides how far the walk goes.
 * Afterwards ApplyToStore hands over what was read, versions below 2.05 also get their key tables
 * and session list converted, and the key functions of the store's maps are renumbered last.
 */
#include "termora/model/CMigratePersistentData.h"

#include "termora/model/ArchiveReader.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/KeyFunctionIds.h"
#include "termora/model/OldTerminalTypeNames.h"
#include "termora/model/SessionProfileOptions.h"

#include "common/ErrorText.h"
#include "common/FileErrorCause.h"
#include "common/FileNames.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/AppBase.h"
#include "platform/MessageBox.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::uint16_t IDS_ARCHIVE_LOAD_ERROR = 20404;
constexpr std::uint16_t IDS_ARCHIVE_OPEN_ERROR = 20405;

constexpr double kFirstKeyTableVersion = 2.03;
constexpr double kFirst5250ColorsVersion = 2.02;
constexpr double kFirstObjectVersion = 2.05;

// 42 words make 21 attributes, numbered 0 to 20.
constexpr int kAttributes = CMigratePersistentData::kColorWords / 2;
constexpr std::uint32_t kSilver = 0xC0C0C0;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGreen = 0x00FF00;
// Bits 2 to 5, switched on in the imported preferences whatever the archive holds.
constexpr std::uint32_t kPreferenceBitsSet = 0x3C;

// The smallest encodings: an empty text is one byte.
constexpr std::uint64_t kMinOldSession = 1 + 1 + 4 + 1;
// Two texts, then family, rows, columns and one unused word: 18 bytes. These minimums are lower
// bounds for RequireRecords, so a field added to a record's reader should be added here too.
constexpr std::uint64_t kMinTerminalModel = 1 + 1 + 4 * 4;
constexpr std::uint64_t kMinObjectGroup = 1 + 4;
constexpr std::uint64_t kMinColorScheme = 1 + 4 + 4;
constexpr std::uint64_t kMinKeyboardMap = 1 + 4 + 4 + 4;
constexpr std::uint64_t kMinToolbar = 1 + 4 + 2 + 2;
// Eleven texts, two font records, colour, window placement, port, option words and the rest.
constexpr std::uint64_t kMinSessionProfile =
    11 + 2 * OldArchiveObjects::kFontRecordSize + 4 + 36 + 4 + 8 * 4 + 10 * 4 + 10 * 2 + 10 * 4 + 4;

using ColorTable = CMigratePersistentData::ColorTable;

// A table holds foreground and background in turn, so attribute 6 has words 12 and 13. The index
// is not checked: attribute must lie in 0 to 20.
void SetForeground(ColorTable& table, int attribute, std::uint32_t color)
{
    table[static_cast<std::size_t>(2 * attribute)] = color;
}

void SetBackground(ColorTable& table, int attribute, std::uint32_t color)
{
    table[static_cast<std::size_t>(2 * attribute + 1)] = color;
}

void SetAllBackgrounds(ColorTable& table, std::uint32_t color)
{
    for (int attribute = 0; attribute < kAttributes; ++attribute)
        SetBackground(table, attribute, color);
}

// The foregrounds of attributes first to last from consecutive words.
void ReadForegrounds(ArchiveReader& in, ColorTable& table, int first, int last)
{
    for (int attribute = first; attribute <= last; ++attribute)
        SetForeground(table, attribute, in.Number<std::uint32_t>());
}

// Background, then foreground of attribute 1.
void ReadFirstAttribute(ArchiveReader& in, ColorTable& table)
{
    SetBackground(table, 1, in.Number<std::uint32_t>());
    SetForeground(table, 1, in.Number<std::uint32_t>());
}

// The configured extension for log file names, or "log" when there is no application object to ask
// or, as the default passed on, no setting.
QString LogExtension()
{
    const QString fallBack = QStringLiteral("log");
    platform::AppBase* app = platform::AppBase::instance();
    if (!app)
        return fallBack;
    return app->GetProfileStringEx(QStringLiteral("Configuration"), QStringLiteral("LogExtension"),
                                   fallBack);
}

// The new id of an old terminal function of a map of that type.
std::uint32_t RenumberedFunction(std::uint32_t id, std::uint32_t type)
{
    // Two blocks of four ids move to shared functions whatever the map's type: 1006 becomes
    // KeyEditSelectionUp + 1. They are tested first, so they never reach the shift by base below.
    if (id >= 1001 && id <= 1004)
        return id - 1001 + keysvt::KeyScrollPageUp;
    if (id >= 1005 && id <= 1008)
        return id - 1005 + keysshared::KeyEditSelectionUp;
    std::uint32_t base = 0;
    if (type >= 16 && type <= 18)
        base = kFirstKeyFunction3270;
    else if (type == 32 || type == 34)
        base = kFirstKeyFunction5250;
    else if (type >= 258 && type <= 260)
        base = kFirstKeyFunctionVt;
    // Ids at or above the base are taken as already in the new numbering and stay, so a second
    // pass does not shift them again. Other map types have base 0, and no unsigned id is below
    // that.
    return id < base ? id + base : id;
}

} // namespace

int CMigratePersistentData::Migrate(CTermoraPersistentData& store)
{
    const QString path = store.ArchivePath();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // errno is used straight after the failed open, before another call can overwrite it.
        const int cause = FileErrorCauseFromErrno(errno, path);
        platform::messageBox(FormatString(LoadResourceString(IDS_ARCHIVE_OPEN_ERROR), path,
                                          FileExceptionText(cause)),
                             QString(), platform::MB_ICONERROR | platform::MB_OK);
        return 0;
    }
    QFile file;
    QByteArray bytes;
    // AutoCloseHandle passes the descriptor to the QFile, whose close ends it; when the open fails
    // the descriptor is still ours and must be closed here. In that case bytes stays empty, and
    // Import then fails on the first number, so the user gets the load error.
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        bytes = file.readAll();
    else
        ::close(fd);
    file.close();

    if (Import(store, bytes) != ArchiveReader::kNoError) {
        platform::messageBox(
            FormatString(LoadResourceString(IDS_ARCHIVE_LOAD_ERROR), path, FailureText()),
            QString(), platform::MB_ICONERROR | platform::MB_OK);
        return 0;
    }
    return 1;
}

// Use a fresh object for each import: the session and model lists are appended to and not emptied
// at the start.
int CMigratePersistentData::Import(CTermoraPersistentData& store, const QByteArray& bytes)
{
    m_store = &store;
    // Needs m_store, and must come before the reading, which replaces only some of the seeded
    // colours.
    SeedColorTables();
    m_version = -1.0;
    ArchiveReader in(bytes);
    try {
        ReadArchive(in);
    } catch (const ArchiveReader::Failure& failure) {
        m_cause = failure.cause;
        // What was read stays here and goes with this object; the store has not seen any of it.
        m_objects.clear();
        return m_cause;
    }
    // The store gets the archive's terminal models here, before ConvertOldSessions sets the
    // terminal type of each session by its model name.
    ApplyToStore();
    // From 2.05 on, maps and profiles come as tagged objects, so the separate key tables and
    // session list are not converted.
    if (m_version > 0.0 && m_version < kFirstObjectVersion) {
        FixDefaultKeyboardMaps();
        ConvertOldSessions();
    }
    // Runs last so that it also covers the maps just added from the archive and the default maps
    // just filled from its key tables.
    UpdateKeyboardMapFunctions();
    return ArchiveReader::kNoError;
}

QString CMigratePersistentData::FailureText() const
{
    QString text = ArchiveExceptionText(m_cause);
    if (m_cause == ArchiveReader::kBadClass) {
        // The tag comes from the file: only its printable start is shown.
        QString tag;
        // A tag of "ab", a control character and "c" is shown as "ab?c".
        for (const QChar c : m_unknownTag.left(16))
            tag += c.isPrint() ? c : QChar(u'?');
        text += QStringLiteral(" \"%1\"").arg(tag);
    }
    return text;
}

// The archive lacks some attributes, such as 3270 foregrounds 15 to 20, yet ConvertOldSessions
// writes whole tables back to the schemes. Starting from the schemes' present colours keeps those
// attributes as they are. A table whose scheme is not found is left alone, which means all zero in
// a new object.
void CMigratePersistentData::SeedColorTables()
{
    const struct {
        const char* scheme;
        ColorTable* table;
    } seeds[] = {{"3270 Default", &m_colors3270},
                 {"5250 Default", &m_colors5250},
                 {"VT100 Default", &m_colorsVt}};
    for (const auto& seed : seeds)
        if (const auto scheme = m_store->FindColorScheme(QString::fromLatin1(seed.scheme)))
            scheme->GetColors(*seed.table);
}

// Nothing in the layout says where a part begins, so every value must be consumed in order, even
// one that is not kept; a missed word would shift all that follows.
void CMigratePersistentData::ReadArchive(ArchiveReader& in)
{
    m_version = in.Real();
    // The lowest byte is the cursor style and the next one the no-blink flag: 0x0102 gives style 2
    // and no blinking.
    const auto display = in.Number<std::uint32_t>();
    m_cursorStyle = static_cast<std::uint8_t>(display & 0xFF);
    m_noBlink = static_cast<std::uint8_t>((display >> 8) & 0xFF);
    m_sessionName = in.Text();

    SetAllBackgrounds(m_colors3270, in.Number<std::uint32_t>());
    // The archive has no word for attribute 6: after 2 to 5 comes the background of attribute 1,
    // then 7 to 14. ConvertOldSessions gives 6 a fixed colour.
    ReadForegrounds(in, m_colors3270, 2, 5);
    SetBackground(m_colors3270, 1, in.Number<std::uint32_t>());
    ReadForegrounds(in, m_colors3270, 7, 14);
    in.Time();

    ReadSessionsAndOlderValues(in);
    // An older archive ends here. Values of later parts keep their initial state, and the empty
    // optionals among them tell the later steps that the archive had none.
    if (m_version < kFirst5250ColorsVersion)
        return;
    ReadForegrounds(in, m_colors5250, 2, 9);
    if (m_version < kFirstKeyTableVersion)
        return;
    ReadKeyAndColorTables(in);
    ReadCodePageAndModels(in);
    if (m_version < kFirstObjectVersion)
        return;
    m_preferences = in.Number<std::uint32_t>() | kPreferenceBitsSet;
    ReadObjectGroups(in);
}

// The archive has a single screen font for all its sessions; it is kept in members until
// ConvertOldSessions copies it into each profile.
void CMigratePersistentData::ReadSessionsAndOlderValues(ArchiveReader& in)
{
    m_screenFont = ProfileFont();
    m_screenFont.height = -18;
    m_screenFont.pitchAndFamily = 0x31;   // fixed pitch, modern family
    // The archive's height and width are kept apart from the font record, whose own height stays
    // at the fixed -18.
    m_screenFontHeight = in.Number<std::int32_t>();
    m_screenFont.weight = static_cast<std::int16_t>(in.Number<std::uint32_t>() & 0xFFFF);
    m_screenFont.faceName = in.Text().left(ProfileFont::kMaxFaceLength);
    // Four one-byte font fields packed lowest first: 0x03020100 means italic 0, character set 1,
    // output precision 2 and clip precision 3.
    const auto flags = in.Number<std::uint32_t>();
    m_screenFont.italic = static_cast<std::uint8_t>(flags & 0xFF);
    m_screenFont.charSet = static_cast<std::uint8_t>((flags >> 8) & 0xFF);
    m_screenFont.outPrecision = static_cast<std::uint8_t>((flags >> 16) & 0xFF);
    m_screenFont.clipPrecision = static_cast<std::uint8_t>((flags >> 24) & 0xFF);
    in.Skip(4);
    m_scaleToFit = in.Number<std::uint32_t>();
    in.Skip(4);
    m_screenFontWidth = in.Number<std::int32_t>();
    in.Skip(6 * 4);

    const auto count = in.Number<std::uint32_t>();
    // Each session takes at least 7 bytes, so a count of 100 with 699 bytes left fails here,
    // before any session is made.
    in.RequireRecords(count, kMinOldSession);
    for (std::uint32_t i = 0; i < count; ++i) {
        OldSession session;
        session.name = in.Text();
        session.hostName = in.Text();
        session.port = in.Number<std::uint32_t>();
        session.modelName = in.Text();
        // Changes the name in place, so the new name is what the session keeps.
        MapOldTerminalTypeName(session.modelName);
        m_sessions.push_back(std::move(session));
    }
    in.Skip(10 * 4);
}

// The records do not say which group they belong to, so the caller supplies it. A count of 0 still
// returns a table, an empty one; that differs from no table at all, for which
// FixDefaultKeyboardMaps resets the group.
CMigratePersistentData::KeyTable CMigratePersistentData::ReadKeyTable(ArchiveReader& in,
                                                                      std::uint8_t group)
{
    const auto count = in.Number<std::uint32_t>();
    // Must precede the reserve: an unchecked 32-bit count could ask for memory for billions of
    // entries.
    in.RequireRecords(count, OldArchiveObjects::kKeyRecordSize);
    std::vector<KEYMAPENTRY> table;
    table.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        table.push_back(OldArchiveObjects::ReadKeyRecord(in, group));
    return table;
}

void CMigratePersistentData::ReadKeyAndColorTables(ArchiveReader& in)
{
    in.Text();
    in.Text();
    in.Skip(1 + 5 * 4);
    m_commonKeys = ReadKeyTable(in, KeyGroupGeneral);
    m_keys3270 = ReadKeyTable(in, KeyGroupTerminal);
    m_keys5250 = ReadKeyTable(in, KeyGroupTerminal);
    ReadForegrounds(in, m_colorsVt, 2, 11);
    in.Skip(2 * 4);
    // The common background goes to all attributes first, because attribute 1 has its own, read
    // next; the other order would overwrite it. The 5250 table below is handled the same way.
    SetAllBackgrounds(m_colorsVt, in.Number<std::uint32_t>());
    ReadFirstAttribute(in, m_colorsVt);
    in.Skip(4);
    SetAllBackgrounds(m_colors5250, in.Number<std::uint32_t>());
    ReadFirstAttribute(in, m_colors5250);
    in.Skip(5 * 4);
    // The 3270 table's attribute 1 got its background near the start of the archive; its
    // foreground comes only here.
    SetForeground(m_colors3270, 1, in.Number<std::uint32_t>());
}

void CMigratePersistentData::ReadCodePageAndModels(ArchiveReader& in)
{
    m_defaultCodePage = in.Text();
    const QString logExtension = LogExtension();
    // These texts have no count of their own: there are three for each session read earlier, in
    // the same order. m_sessions must therefore not be sorted or filtered before this point.
    for (OldSession& session : m_sessions) {
        session.languageFile = in.Text();
        session.scriptFile = in.Text();
        session.logFile = in.Text();
        // A session without a language file takes the archive's default code page, and one without
        // a log file gets a name made from the session name.
        if (session.languageFile.isEmpty())
            session.languageFile = *m_defaultCodePage;
        if (session.logFile.isEmpty())
            session.logFile = MakeFileName(session.name, logExtension);
    }

    const auto count = in.Number<std::uint32_t>();
    in.RequireRecords(count, kMinTerminalModel);
    for (std::uint32_t i = 0; i < count; ++i) {
        TerminalModel model;
        model.name = in.Text();
        model.telnetTypes = in.Text();
        model.family = in.Number<std::uint32_t>();
        MapOldTerminalFamily(model.family);
        // Rows and columns are stored as 32-bit words; only the low 16 bits are kept.
        model.rows = static_cast<std::uint16_t>(in.Number<std::uint32_t>());
        model.columns = static_cast<std::uint16_t>(in.Number<std::uint32_t>());
        in.Skip(4);
        m_models.push_back(std::move(model));
    }

    // A text stored scrambled, in 16-bit values; nothing uses it.
    const auto protectedText = in.Number<std::uint32_t>();
    // The low half is the length in 16-bit values, and the text follows only if the high half is
    // not zero either: 0x00010005 skips 10 bytes, 0x00000005 skips none.
    const std::uint32_t length = protectedText & 0xFFFF;
    if (length != 0 && (protectedText >> 16) != 0)
        in.Skip(2u * length);
    // A flag word: the optional text is present only when it is not zero.
    if (in.Number<std::uint32_t>() != 0)
        in.Text();
    in.Skip(9 * 4);
}

// Reads groups of one tag, one count and that many objects. The objects wait in m_objects in
// archive order, since the store may not change until the whole archive has been read. An unknown
// tag with a count of 0 does no harm and is passed over.
void CMigratePersistentData::ReadObjectGroups(ArchiveReader& in)
{
    const auto groups = in.Number<std::uint32_t>();
    in.RequireRecords(groups, kMinObjectGroup);
    for (std::uint32_t g = 0; g < groups; ++g) {
        const QString tag = in.Text();
        const auto count = in.Number<std::uint32_t>();
        if (tag == u"csch") {
            in.RequireRecords(count, kMinColorScheme);
            for (std::uint32_t i = 0; i < count; ++i)
                m_objects.emplace_back(OldArchiveObjects::ReadColorScheme(in));
        } else if (tag == u"kmap") {
            in.RequireRecords(count, kMinKeyboardMap);
            for (std::uint32_t i = 0; i < count; ++i)
                m_objects.emplace_back(OldArchiveObjects::ReadKeyboardMap(in));
        } else if (tag == u"sdat") {
            in.RequireRecords(count, kMinSessionProfile);
            for (std::uint32_t i = 0; i < count; ++i)
                m_objects.emplace_back(OldArchiveObjects::ReadSessionProfile(in, *m_store));
        } else if (tag == u"tbar") {
            in.RequireRecords(count, kMinToolbar);
            for (std::uint32_t i = 0; i < count; ++i)
                m_objects.emplace_back(OldArchiveObjects::ReadToolbar(in));
        } else if (count != 0) {
            // Objects of a kind this reader does not know cannot be stepped over: what follows
            // would be read as tags.
            m_unknownTag = tag;
            throw ArchiveReader::Failure{ArchiveReader::kBadClass};
        }
    }
}

// The first step that changes the store, so it may run only after ReadArchive has returned without
// a failure. Optionals that an older archive left empty keep the store's own values.
void CMigratePersistentData::ApplyToStore()
{
    CTermoraPersistentData& store = *m_store;
    if (m_sessionName)
        store.configuration.sessionName = *m_sessionName;
    if (m_defaultCodePage)
        store.configuration.defaultCodePage = *m_defaultCodePage;
    for (const TerminalModel& model : m_models)
        store.TerminalTypes().AddType(model.name, model.telnetTypes, model.family, model.rows,
                                      model.columns);
    if (m_preferences)
        store.configuration.preferences = *m_preferences;

    // Archive order is kept, so a profile's Resolve sees the store with the objects that came
    // before it already added.
    for (OldObject& object : m_objects) {
        if (auto* scheme = std::get_if<std::shared_ptr<CTermoraColorScheme>>(&object)) {
            store.AddColorScheme(std::move(*scheme), false);
        } else if (auto* map = std::get_if<std::shared_ptr<CTermoraKeyboardMap>>(&object)) {
            store.AddKeyboardMap(std::move(*map), false);
        } else if (auto* old = std::get_if<OldArchiveObjects::OldProfile>(&object)) {
            old->Resolve(store);
            store.AddSessionProfile(std::move(old->profile), false);
        } else if (auto* toolbar = std::get_if<std::shared_ptr<CTermoraToolbar>>(&object)) {
            // The old form holds the buttons only: a bar without a name has no file to live in.
            if (!(*toolbar)->GetName().isEmpty())
                store.AddToolbar(std::move(*toolbar), false);
        }
    }
    // The shared pointers were moved out above; only emptied entries and unnamed toolbars are
    // left.
    m_objects.clear();
}

// Puts the key tables of an archive below 2.05 into the store's three default maps. A table the
// archive did not have, as with versions below 2.03, resets that group instead; the archive has no
// VT table, so the terminal group of that map is reset in every case.
void CMigratePersistentData::FixDefaultKeyboardMaps()
{
    const struct {
        const char* name;
        const KeyTable* terminalKeys;   // null: the terminal group goes back to its defaults
    } maps[] = {{"3270 Default", &m_keys3270}, {"5250 Default", &m_keys5250},
                {"VT100 Default", nullptr}};
    for (const auto& entry : maps) {
        const auto map = m_store->FindKeyboardMap(QString::fromLatin1(entry.name));
        if (!map)
            continue;
        if (m_commonKeys)
            map->AddEntries(*m_commonKeys, false);
        else
            map->ResetGroup(KeyGroupGeneral);
        // Two tests: the pointer is null for the VT map, and the optional it points to is empty
        // when the archive ended before its key tables.
        if (entry.terminalKeys && *entry.terminalKeys)
            map->AddEntries(**entry.terminalKeys, true);
        else
            map->ResetGroup(KeyGroupTerminal);
    }
}

void CMigratePersistentData::ConvertOldSessions()
{
    CTermoraPersistentData& store = *m_store;
    for (const OldSession& session : m_sessions) {
        auto profile = std::make_shared<CTermoraSessionProfile>(store);
        profile->Name = session.name;
        // Host and port share one field: "mainframe" with port 23 becomes "mainframe:23".
        profile->Host = session.hostName + u':' + QString::number(session.port);
        profile->ModelName = session.modelName;
        profile->LanguageFile = session.languageFile;
        profile->ScriptFile = session.scriptFile;
        profile->LogFile = session.logFile;

        profile->ScreenFont = m_screenFont;
        profile->ScreenFontHeight = static_cast<std::int16_t>(m_screenFontHeight);
        profile->ScreenFontWidth = static_cast<std::int16_t>(m_screenFontWidth);
        if (m_scaleToFit != 0)
            profile->FontOptions |= fontopt::ScaleToWindow;
        // The default's shape bits are cleared first; a plain OR would mix them with the archive's
        // style.
        profile->DisplayOptions = (profile->DisplayOptions & ~dispopt::CursorShapeMask) |
                                  m_cursorStyle;
        // The profile's default blinks: the old file's no-blink flag must switch it off.
        if (m_noBlink == 0)
            profile->DisplayOptions |= dispopt::CursorBlinks;
        else
            profile->DisplayOptions &= ~dispopt::CursorBlinks;

        // Works from ModelName, so that is set above, and the family and colour scheme name are
        // used only below this call.
        profile->SetTerminalTypeByName(store);

        ColorTable* table = nullptr;
        switch (profile->Family) {
        case 16:
        case 17:
        case 18:
            table = &m_colors3270;
            // The archive has no foreground for this attribute, so it gets a fixed colour, as do
            // 10 and 11 of the 5250 table and 0 of all three.
            SetForeground(*table, 6, kSilver);
            break;
        case 32:
        case 34:
            table = &m_colors5250;
            SetForeground(*table, 10, kSilver);
            SetForeground(*table, 11, kWhite);
            break;
        case 258:
        case 259:
        case 260:
            table = &m_colorsVt;
            break;
        default:
            break;
        }
        // A family outside the lists above leaves the colour schemes untouched. Sessions that
        // share a scheme write the same table again, which changes nothing more.
        if (table) {
            SetForeground(*table, 0, kGreen);
            if (const auto scheme = store.FindColorScheme(profile->ColorSchemeName))
                scheme->SetColors(*table);
        }
        if (profile->Family == 32)
            profile->KeyboardOptions |= kbdopt::LockOnOperatorError;

        profile->Modified = true;
        // The profile is moved into the store; the local pointer must not be used after this.
        store.AddSessionProfile(std::move(profile), false);
    }
}

// Goes through every map the store holds, not just those from the archive, and does so in two
// passes: terminal functions get their new ids, then keys without an assignment get the defaults.
void CMigratePersistentData::UpdateKeyboardMapFunctions()
{
    for (const auto& held : m_store->KeyboardMaps()) {
        CTermoraKeyboardMap& map = *held.second;
        // Changes are collected first and assigned after the loop, because AssignKey alters the
        // entries being walked.
        std::vector<KEYMAPENTRY> renumbered;
        for (const KEYMAPENTRY& entry : map.GetEntries()) {
            if (entry.group != KeyGroupTerminal)
                continue;
            const std::uint32_t id = RenumberedFunction(entry.functionId, map.GetType());
            if (id != entry.functionId) {
                renumbered.push_back(entry);
                renumbered.back().functionId = id;
            }
        }
        // Same key, so each replaces the assignment it came from.
        for (const KEYMAPENTRY& entry : renumbered)
            map.AssignKey(entry, {}, false);
        // Set even when no id changed.
        map.SetModified(true);

        // Only keys for which the map has no entry are filled, so assignments that came from the
        // archive win over the defaults.
        for (const std::uint8_t group : {KeyGroupGeneral, KeyGroupTerminal})
            for (const KEYMAPENTRY& entry : map.GetDefaultTable(group))
                if (!map.FindEntry(entry.virtualKey,
                                   CTermoraStatic::KeyModifiers(entry.virtualKey, entry.modifiers)))
                    map.AssignKey(entry, {}, true);
    }
}
