#pragma once
// The registry stand-in: the programs' settings store.
//
// Two hives, each an INI file with one section per registry key below Software\Orvane\Termora
// (section names such as "Configuration" or "FTP\Folders" keep their backslashes):
//   user     $XDG_CONFIG_HOME/Orvane/Termora.ini (default ~/.config), read and written;
//   machine  the first of $XDG_CONFIG_DIRS (default /etc/xdg) holding Orvane/Termora.ini, read only:
//            machine-wide fall-backs and administrator policies.
// Values are typed like registry values. In the file a text is written in double quotes (one with
// line breaks as its UTF-16LE bytes, hex(1):41,00,...), a 32-bit number as dword:XXXXXXXX and bytes
// as hex:0a,1b,...; a bare value written by hand counts as text, and reads as a number when it is
// one, so an administrator may write DisableMenuBar=1.
// The user file is created with mode 0600 and its folder with 0700 on the first write.
//
// The user's store is the programs' own: before its first read its folder is checked as a folder
// a program keeps (WritePlace::CheckOwnFolder with OpenFolder::Close: closed to other users when
// it is the user's own, refused when it is another user's or reached through another user's
// link), and the store is read only when it is the user's own regular file with one name that no
// other user may write (KeptFile), never waiting on a pipe. Otherwise the store is neither read nor
// written this run (the programs run with their defaults) and refusal() says why, for each program
// to say once.

#include "platform/WritePlace.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ProfileStore
{
public:
    enum class Hive { User, Machine };
    enum class Type { None, Text, Number, Binary };

    struct Value
    {
        Type type = Type::None;
        QString text;
        std::uint32_t number = 0;
        QByteArray bytes;
    };

    // Why the user's store is not used.
    struct Refusal
    {
        // What stands in the way, as walked (the folder, a link on its way, or the store); empty
        // when the store is used.
        std::string path;
        // What the rule refused there: Folder or Link for the folder, Kept for the store.
        WritePlace::Refusal refused = WritePlace::Refusal::None;
        // EACCES, what the store's writes give.
        int error = 0;
    };

    // The store of the running program (files from the XDG variables, read at first use).
    static ProfileStore& instance();
    // Forgets cached paths and the folders kept, so tests can point the XDG variables elsewhere.
    static void reset();

    ProfileStore(const QString& userFile, const QString& machineFile);

    QString userFile() const { return m_userFile; }
    QString machineFile() const { return m_machineFile; }

    Value read(Hive hive, const QString& section, const QString& name) const;
    std::optional<QString> readString(Hive hive, const QString& section, const QString& name) const;
    std::optional<std::uint32_t> readNumber(Hive hive, const QString& section,
                                            const QString& name) const;
    std::optional<QByteArray> readBinary(Hive hive, const QString& section,
                                         const QString& name) const;
    // Every value of a section, in file order.
    std::vector<std::pair<QString, Value>> values(Hive hive, const QString& section) const;
    bool hasSection(Hive hive, const QString& section) const;

    // Writes go to the user hive only. Each returns 0 or an errno (a refused store's: refusal()).
    int writeString(const QString& section, const QString& name, const QString& value);
    int writeNumber(const QString& section, const QString& name, std::uint32_t value);
    int writeBinary(const QString& section, const QString& name, const QByteArray& value);
    int deleteValue(const QString& section, const QString& name);
    // Deletes the section and every section below it ("FTP" takes "FTP\Folders" along).
    int deleteSection(const QString& section);

    // Why the user's store is not used this run (looked at before its first read); an empty path
    // when it is.
    Refusal refusal() const;
    // True for the first write of the run that failed, for the program to say once; false for the
    // later ones, and for every write of a run whose store was refused (said at its start).
    bool firstWriteFailure();

    static Value decode(const QString& stored);
    // A number, or a text that is one (as an administrator writes DisableMenuBar=1); else empty.
    static std::optional<std::uint32_t> asNumber(const Value& value);
    static QString encode(const Value& value);

private:
    // What the store's check found, shared by the copies of one store.
    struct Check;

    QString fileOf(Hive hive) const;
    // The user's store is refused this run (checked at the first call).
    bool userRefused() const;
    // Makes the user's folder for a write, kept as the program's own: 0 or the errno.
    int makeUserFolder();
    int writeValue(const QString& section, const QString& name, const Value& value);
    QString m_userFile;
    QString m_machineFile;
    std::shared_ptr<Check> m_check;
};

} // namespace platform
