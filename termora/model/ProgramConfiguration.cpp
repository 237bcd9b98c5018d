/*
 * Loads the program-wide members from the profile store, giving each its own fall-back, and writes
 * them back, several of them only when they differ from their defaults. The printer is not a
 * member: reading returns it through ParsePrinter, and writing takes it as an argument and stores
 * it through FormatPrinter. Without an application object both directions return at once and the
 * members keep their values.
 */
#include "termora/model/ProgramConfiguration.h"

#include "common/NumberText.h"
#include "common/TextSplit.h"
#include "platform/AppBase.h"
#include "platform/ProfileStore.h"

namespace {

const QString kSection = QStringLiteral("Configuration");
const QString kSessionName = QStringLiteral("SessionName");
const QString kDefaultCodePage = QStringLiteral("DefaultCodePage");
const QString kScriptExtension = QStringLiteral("ScriptExtension");
const QString kLogExtension = QStringLiteral("LogExtension");
const QString kMaximumSessions = QStringLiteral("MaximumSessions");
const QString kPreferences = QStringLiteral("Preferences");
const QString kPrinter = QStringLiteral("Printer");

// The stored MaximumSessions that asks for the machine-wide value.
constexpr int kMaximumSessionsUnset = -1;
// What the policy query answers when no Preferences value is stored anywhere.
constexpr std::uint32_t kPreferencesAbsent = 0xFFFFFFFF;

// A decimal number of the Printer value; 0 when it is not one.
int PrinterNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!IsDecimalNumber(trimmed, false))
        return 0;
    // Digits alone do not guarantee a fit: a number beyond the range of int makes toInt fail and
    // reads as 0.
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    return ok ? value : 0;
}

} // namespace

std::optional<PrinterChoice> ProgramConfiguration::ParsePrinter(const QString& value)
{
    // Each split takes the next part off the front of this copy, so the order of the three calls
    // is the order of the fields. "Laser,1,7" gives the name Laser, landscape and tray 7; "Laser"
    // alone gives portrait and tray 0, and a tray of 65537 is cut to 1.
    QString rest = value;
    PrinterChoice printer;
    printer.name = SplitAtChar(rest, u',');
    printer.landscape = PrinterNumber(SplitAtChar(rest, u',')) != 0;
    printer.paperTray = static_cast<std::uint16_t>(PrinterNumber(SplitAtChar(rest, u',')));
    if (printer.name.isEmpty())
        return std::nullopt;
    return printer;
}

QString ProgramConfiguration::FormatPrinter(const PrinterChoice& printer)
{
    return QStringLiteral("%1,%2,%3")
        .arg(printer.name)
        .arg(printer.landscape ? 1 : 0)
        .arg(printer.paperTray);
}

std::optional<PrinterChoice> ProgramConfiguration::ReadConfiguration()
{
    platform::AppBase* app = platform::AppBase::instance();
    if (!app)
        return std::nullopt;

    // The present value is its own default, so a missing entry leaves the name as it was, while
    // the extensions below go back to their constants.
    sessionName = app->GetProfileStringEx(kSection, kSessionName, sessionName);
    // An empty user value takes the machine-wide one.
    defaultCodePage = app->GetProfileStringEx(kSection, kDefaultCodePage, QString(), QString(), 1);
    scriptExtension = app->GetProfileStringEx(kSection, kScriptExtension, kDefaultScriptExtension);
    logExtension = app->GetProfileStringEx(kSection, kLogExtension, kDefaultLogExtension);

    int sessions = app->GetProfileIntEx(kSection, kMaximumSessions, kMaximumSessionsUnset);
    // A stored -1 and a missing value look the same here; both go on to the machine-wide number.
    if (sessions == kMaximumSessionsUnset) {
        const auto machine = platform::ProfileStore::instance().readNumber(
            platform::ProfileStore::Hive::Machine, kSection, kMaximumSessions);
        // The range test below covers this number too, so 0 or 150 from either place ends as 99.
        sessions = machine ? static_cast<int>(*machine) : kDefaultMaximumSessions;
    }
    // The main frame has 99 session slots; a count it cannot use takes the default.
    maximumSessions = sessions >= 1 && sessions <= kDefaultMaximumSessions
                          ? sessions
                          : kDefaultMaximumSessions;

    // The marker for "absent" cannot be 0, because 0 is a valid choice with all options off and
    // must be kept. An absent value gives 61 (0x3D), which is the bits 0x1, 0x4, 0x8, 0x10 and
    // 0x20.
    const std::uint32_t policy = app->GetPolicy(kPreferences, kPreferencesAbsent);
    preferences = policy == kPreferencesAbsent ? kDefaultPreferences : policy;

    const QString printer = app->GetProfileStringEx(kSection, kPrinter, QString());
    if (printer.isEmpty())
        return std::nullopt;
    return ParsePrinter(printer);
}

void ProgramConfiguration::WriteConfiguration(const std::optional<PrinterChoice>& printer) const
{
    platform::AppBase* app = platform::AppBase::instance();
    if (!app)
        return;

    // An empty name is not written, so a name already in the store stays there.
    if (!sessionName.isEmpty())
        app->WriteProfileStringEx(kSection, kSessionName, sessionName);
    // Always written, also when empty; a null text would delete the value instead.
    app->WriteProfileStringEx(kSection, kDefaultCodePage,
                              defaultCodePage.isNull() ? QStringLiteral("") : defaultCodePage);
    if (scriptExtension != kDefaultScriptExtension)
        app->WriteProfileStringEx(kSection, kScriptExtension, scriptExtension);
    if (logExtension != kDefaultLogExtension)
        app->WriteProfileStringEx(kSection, kLogExtension, logExtension);
    if (maximumSessions != kDefaultMaximumSessions)
        app->WriteProfileIntEx(kSection, kMaximumSessions, maximumSessions);
    // Compared with the value now in force, not with the default, so a machine-wide setting is not
    // copied into a user value without need. With nothing stored the query answers all ones, and
    // even the default 61 is written.
    if (preferences != app->GetPolicy(kPreferences, kPreferencesAbsent))
        app->WriteProfileIntEx(kSection, kPreferences, static_cast<int>(preferences));
    if (printer)
        app->WriteProfileStringEx(kSection, kPrinter, FormatPrinter(*printer));
}
