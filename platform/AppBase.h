#pragma once
// The application base every program's application class derives from.
//
// It holds the profile functions through which all settings are read and written: an INI file when
// one is named (a non-empty path), else the settings store (ProfileStore, user hive, with the
// machine hive as fall-back where asked). They are virtual so that a program can add to them (the
// emulator reports failed writes to the user). Lower layers reach the running application only
// through AppBase::instance(), so common code never depends on a program.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

class AppBase
{
public:
    AppBase();
    virtual ~AppBase();
    AppBase(const AppBase&) = delete;
    AppBase& operator=(const AppBase&) = delete;

    // The running application, or null when none was constructed (tools, some tests).
    static AppBase* instance();

    // Text of the entry. INI file: the value with one pair of enclosing quotes removed, the default
    // when the entry is missing. Store: the user value; when that is empty and fallBack is 1, the
    // machine-wide value; the default when absent.
    virtual QString GetProfileStringEx(const QString& section, const QString& entry,
                                       const QString& defaultText = QString(),
                                       const QString& iniFile = QString(), int fallBack = 0);
    virtual int GetProfileIntEx(const QString& section, const QString& entry, int defaultValue,
                                const QString& iniFile = QString());
    // A null entry deletes the section, a null text deletes the entry. Nonzero on success.
    virtual int WriteProfileStringEx(const QString& section, const QString& entry,
                                     const QString& text, const QString& iniFile = QString());
    virtual int WriteProfileIntEx(const QString& section, const QString& entry, int value,
                                  const QString& iniFile = QString());
    virtual int WriteProfileBinaryEx(const QString& section, const QString& entry,
                                     const QByteArray& bytes, const QString& iniFile = QString());
    // Nonzero when a value was found; the bytes are empty otherwise.
    virtual int GetProfileBinaryEx(const QString& section, const QString& entry, QByteArray& bytes,
                                   const QString& iniFile = QString());

    // The section's entries as "name=value" lines (INI: every line but those beginning with ';',
    // at most 0x7FFF characters in all). Returns the count.
    virtual int GetProfileSection(const QString& section, const QString& iniFile,
                                  QStringList& lines);

    // A policy's 32-bit value: Configuration/<name> of the user hive, else of the machine hive,
    // else the default.
    virtual std::uint32_t GetPolicy(const QString& name, std::uint32_t defaultValue);
    // The same, read from the hives now: empty when neither sets it.
    static std::optional<std::uint32_t> ReadPolicy(const QString& name);
    // The same for several names, in their order, with one look at each hive.
    static std::vector<std::optional<std::uint32_t>> ReadPolicies(const QStringList& names);

    // Dispatches every pending event of the GUI thread, then returns.
    virtual void PumpMessages();

    // Reports the errno of a write that the profile functions queued in an IniBatch and the
    // caller wrote at its end, as they report their own failures; the same result.
    int ReportBatchWriteResult(int code, const QString& iniFile)
    {
        return ReportSettingsWriteError(code, iniFile);
    }

protected:
    // Called by each write with the errno of the write (0 on success); the result is the write's
    // result. The base returns code == 0; programs report failures to the user.
    virtual int ReportSettingsWriteError(int code, const QString& iniFile);
};

} // namespace platform
