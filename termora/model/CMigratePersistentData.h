#pragma once
// The import of an old settings archive: before the data folder held a file per object, the
// archive "Termora.dat" held everything (program values, the session list, the colours and the
// keyboard assignments, later tagged objects). The settings store runs this once when it finds an
// archive older than 2.06; the archive's contents become session profiles, keyboard maps, colour
// schemes, terminal models and [Configuration] values of the store, which then writes them in the
// current form.
//
// The archive is outside input, read from memory: every count and length is checked against what
// remains before anything is made for it, and an object group of an unknown kind that holds
// objects ends the import (its objects cannot be stepped over). The import reads the whole archive
// before it changes the store, so a failed import leaves the store exactly as it was.
//
// Old archive layout (little-endian; "text" a framework string, see SettingsArchiveRecord.h):
//   version (double) | display word | session name | 3270 colours | time | screen font |
//   session count and sessions (name, host, port, model) | 10 words
//   -- 2.02: 5250 colours -- 2.03: two texts, byte, 5 words, the common, 3270 and 5250 key tables
//   (count, then records of 16-bit key, 8-bit modifiers, 32-bit function id), VT and 5250 colours,
//   default code page, the sessions' language, script and log files, terminal models, a protected
//   text, an optional text, 9 words -- 2.05: preferences, object groups (tag "csch", "kmap", "sdat"
//   or "tbar", count, objects).
// For the GUI thread only.

#include "termora/model/KEYMAPENTRY.h"
#include "termora/model/OldArchiveObjects.h"
#include "termora/model/ProfileFont.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class ArchiveReader;
class CTermoraPersistentData;

class CMigratePersistentData
{
public:
    // 21 attributes, a foreground and a background word each.
    static constexpr int kColorWords = 42;
    using ColorTable = std::array<std::uint32_t, kColorWords>;

    CMigratePersistentData() = default;
    CMigratePersistentData(const CMigratePersistentData&) = delete;
    CMigratePersistentData& operator=(const CMigratePersistentData&) = delete;

    // Imports the store's archive. 1 when imported; 0 when the archive could not be opened
    // (message 20405) or read (message 20404); the store is then as it was.
    int Migrate(CTermoraPersistentData& store);
    // Imports the archive's bytes: ArchiveReader::kNoError when imported, else the cause (the store
    // unchanged; FailureText words it).
    int Import(CTermoraPersistentData& store, const QByteArray& bytes);
    // The cause of the failed import in words, for message 20404.
    QString FailureText() const;

    double Version() const { return m_version; }

private:
    struct OldSession
    {
        QString name;
        QString hostName;
        std::uint32_t port = 0;
        QString modelName;
        QString languageFile;
        QString scriptFile;
        QString logFile;
    };
    struct TerminalModel
    {
        QString name;
        QString telnetTypes;
        std::uint32_t family = 0;
        std::uint16_t rows = 0;
        std::uint16_t columns = 0;
    };
    using KeyTable = std::optional<std::vector<KEYMAPENTRY>>;
    using OldObject = std::variant<std::shared_ptr<CTermoraColorScheme>,
                                   std::shared_ptr<CTermoraKeyboardMap>,
                                   OldArchiveObjects::OldProfile, std::shared_ptr<CTermoraToolbar>>;

    void SeedColorTables();
    // Reads the archive into this object; throws ArchiveReader::Failure.
    void ReadArchive(ArchiveReader& in);
    void ReadSessionsAndOlderValues(ArchiveReader& in);
    void ReadKeyAndColorTables(ArchiveReader& in);
    void ReadCodePageAndModels(ArchiveReader& in);
    void ReadObjectGroups(ArchiveReader& in);
    KeyTable ReadKeyTable(ArchiveReader& in, std::uint8_t group);
    void ApplyToStore();
    void FixDefaultKeyboardMaps();
    void ConvertOldSessions();
    void UpdateKeyboardMapFunctions();

    CTermoraPersistentData* m_store = nullptr;
    double m_version = -1.0;
    std::vector<OldSession> m_sessions;
    ProfileFont m_screenFont;
    std::int32_t m_screenFontHeight = 0;
    std::int32_t m_screenFontWidth = 0;
    std::uint32_t m_scaleToFit = 0;
    std::uint8_t m_cursorStyle = 0;
    std::uint8_t m_noBlink = 0;
    ColorTable m_colors3270{};
    ColorTable m_colors5250{};
    ColorTable m_colorsVt{};
    KeyTable m_commonKeys;
    KeyTable m_keys3270;
    KeyTable m_keys5250;

    // What reaches the store once the whole archive was read, in archive order.
    std::optional<QString> m_sessionName;
    std::optional<QString> m_defaultCodePage;
    std::vector<TerminalModel> m_models;
    std::optional<std::uint32_t> m_preferences;
    std::vector<OldObject> m_objects;

    int m_cause = 0;
    QString m_unknownTag;
};
