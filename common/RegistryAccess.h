#pragma once
// Registry values of the programs, read and written in the settings store (platform::ProfileStore),
// and the user's persistent environment.
//
// A key path below Software\Orvane\Termora (letter case ignored) names the store section of the
// rest of the path ("Software\Orvane\Termora\FTP\Folders" is the section "FTP\Folders"); the
// program key itself is no section and is refused. Any other key path is a section of that full
// path. The current user's root reads and writes the user hive; the local machine's root reads the
// machine hive, which is read only, so writes to it fail.
//
// The current user's "Environment" key is the persistent user environment (UserEnvironmentFile),
// so that what SetUserEnvironmentVariable stores reads back through RegReadString.

#include <QString>
#include <cstdint>

enum class RegistryRoot { CurrentUser, LocalMachine };

// True only when the value exists and is a 32-bit number; value is left alone otherwise.
bool RegReadDword(RegistryRoot root, const QString& subkey, const QString& name,
                  std::uint32_t& value);

// True only when the value exists and is text; the text is cut at its first NUL. text is left
// alone otherwise.
bool RegReadString(RegistryRoot root, const QString& subkey, const QString& name, QString& text);

// With a text (not null): writes the text; without a name it is the key's default value, stored
// under the empty name (and read back with an empty name). With a name and a null text: deletes
// the value. With neither: deletes the key with every key below it. The user environment has no
// default value. The store writes at once, so the flush flag asks for nothing more. True on
// success.
bool RegWriteOrDeleteValue(RegistryRoot root, const QString& subkey, const QString& name,
                           const QString& text, bool flush);

// Stores the variable in the user's persistent environment (an empty value removes it), then sets
// or removes it in this process's environment. Names that are empty or hold '=', NUL or a line
// end, and values that hold NUL or a line end, are refused. Running programs are not told (there
// is no such notice on this system): new sessions see the value. True when both steps succeeded.
bool SetUserEnvironmentVariable(const QString& name, const QString& value);
