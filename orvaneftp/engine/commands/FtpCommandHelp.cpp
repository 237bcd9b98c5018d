/*
 * Logs the command list and the delete and replace settings, and gives the help text for a typed
 * command. SetCommand finds a keyword, puts the chosen value into the session's option word
 * through a pair of bit masks, and then has ShowSetting read that word back, so the logged line
 * shows what the session holds. Command names and indexes come from FtpCommandLine's table, and
 * the help text ids are computed from those indexes.
 */
#include "orvaneftp/engine/commands/FtpCommandHelp.h"

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"

#include "common/ResourceText.h"
#include "platform/StringTable.h"
#include "orvaneftp/engine/text/FtpStringIds.h"

namespace FtpCommandHelp {

namespace Cmd = FtpCommandLine;

namespace {

// An ALL entry's masks are the union of its two sides: DELETE_ALL's confirmBit 0x44 is 0x04 |
// 0x40, so one SetOptionWord call covers local and remote.
struct Keyword
{
    const char* name;
    uint32_t confirmBit;
    uint32_t offBit;
};

// DELETE_ALL and REPLACE_ALL stand before their LOCAL and REMOTE keywords.
const Keyword kKeywords[] = {
    {"DELETE_ALL", 0x44, 0x88},   {"DELETE_LOCAL", 0x04, 0x08},  {"DELETE_REMOTE", 0x40, 0x80},
    {"REPLACE_ALL", 0x11, 0x22},  {"REPLACE_LOCAL", 0x01, 0x02}, {"REPLACE_REMOTE", 0x10, 0x20},
};
constexpr int kKeywordCount = 6;
constexpr int kDeleteAll = 0;
constexpr int kReplaceAll = 3;

bool IsAll(int keyword)
{
    return keyword == kDeleteAll || keyword == kReplaceAll;
}

} // namespace

void ShowCommandList(CFtpPersistentSession& session)
{
    session.LogLine(kLogStatus, LoadResourceString(ftptext::CommandsHeading));
    session.LogLine(kLogStatus, QString());
    for (int k = 0; k < 5; ++k) {
        QString line;
        for (int column = 0; column < 5; ++column) {
            // The table runs down the columns: line k = 1 takes rows 1, 6, 11, 16 and 21, which
            // are ?, cd, exit, lcd and quit.
            const Cmd::Row& row = Cmd::TableRow(k + 5 * column);
            QString name = QString::fromLatin1(row.name);
            const int width = int(name.size());
            if (row.scriptOnly)
                name += u'*';
            if (column < 4)
                name += QString(std::max(0, 16 - width), u' ');
            line += name;
        }
        session.LogLine(kLogStatus, line);
    }
    session.LogLine(kLogStatus, QString());
    session.LogLine(kLogStatus, LoadResourceString(ftptext::ScriptOnlyNote));
}

QString HelpText(const QString& name)
{
    const int index = Cmd::Lookup(name);
    if (index == Cmd::kUnknown)
        return name + u' ' + LoadResourceString(ftptext::IsUnknownCommand);
    if (index == Cmd::kNotUnique)
        return name + u' ' + LoadResourceString(ftptext::IsNotUniqueCommand);
    // An abbreviation gets the full command's text: "he" finds index 14, so the id is 30014.
    const uint16_t id = uint16_t(Cmd::kHelpStringBase + index);
    if (platform::StringTable::lookup(id).has_value())
        return LoadResourceString(id);
    return LoadResourceString(ftptext::HelpForCommand) + QStringLiteral(" '") + name + QStringLiteral("' ")
           + LoadResourceString(ftptext::IsNotAvailable);
}

QString SettingValueText(const CFtpPersistentSession& session, int keyword)
{
    const Keyword& entry = kKeywords[keyword];
    // A mask counts as set when all its bits are. With just 0x04 stored, DELETE_ALL is neither
    // confirm (0x44 is incomplete) nor noConfirm, so its sides differ and UNKNOWN stays.
    const bool confirm = (session.OptionWord() & entry.confirmBit) == entry.confirmBit;
    const bool off = (session.OptionWord() & entry.offBit) == entry.offBit;
    const bool noConfirm = (session.OptionWord() & entry.confirmBit) == 0;
    const bool noOff = (session.OptionWord() & entry.offBit) == 0;
    QString value = QStringLiteral("UNKNOWN");
    if (noConfirm && noOff)
        value = QStringLiteral("ON");
    else if (off && noConfirm)
        value = QStringLiteral("OFF");
    else if (confirm && noOff)
        value = QStringLiteral("CONFIRM");
    return QString::fromLatin1(entry.name) + u'=' + value;
}

void ShowSetting(CFtpPersistentSession& session, int keyword)
{
    if (IsAll(keyword)) {
        // The local and remote entries must directly follow their ALL entry, as they are reached
        // by adding 1 and 2.
        session.LogLine(kLogStatus, SettingValueText(session, keyword + 1));
        session.LogLine(kLogStatus, SettingValueText(session, keyword + 2));
        return;
    }
    session.LogLine(kLogStatus, SettingValueText(session, keyword));
}

int SetCommand(const FtpParsedCommand& command, CFtpPersistentSession& session, QString& message)
{
    const QString& name = command.arguments[0];
    if (name.isEmpty()) {
        ShowSetting(session, kDeleteAll);
        ShowSetting(session, kReplaceAll);
        return 1;
    }
    int keyword = -1;
    for (int i = 0; i < kKeywordCount; ++i) {
        if (name.compare(QLatin1String(kKeywords[i].name), Qt::CaseInsensitive) == 0)
            keyword = i;
    }
    if (keyword < 0) {
        message = u'\'' + name + LoadResourceString(ftptext::InvalidKeyword);
        return 0;
    }
    const QString& value = command.arguments[1];
    if (!value.isEmpty()) {
        const Keyword& entry = kKeywords[keyword];
        // The mask spans both bits, so REPLACE_LOCAL passes 0x03 with 0 for ON, 0x02 for OFF or
        // 0x01 for CONFIRM. SettingValueText reads ON from neither bit being set.
        const uint32_t both = entry.confirmBit | entry.offBit;
        if (value.compare(QStringLiteral("ON"), Qt::CaseInsensitive) == 0)
            session.SetOptionWord(both, 0);
        else if (value.compare(QStringLiteral("OFF"), Qt::CaseInsensitive) == 0)
            session.SetOptionWord(both, entry.offBit);
        else if (value.compare(QStringLiteral("CONFIRM"), Qt::CaseInsensitive) == 0)
            session.SetOptionWord(both, entry.confirmBit);
        else {
            // A bad value returns before SetOptionWord, so the setting stays as it was.
            message = u'\'' + value + LoadResourceString(ftptext::InvalidKeyword);
            return 0;
        }
    }
    ShowSetting(session, keyword);
    return 1;
}

} // namespace FtpCommandHelp
