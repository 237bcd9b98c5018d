#pragma once
// Another user's names where other users may write, as a careless or hostile second local user
// plants them, for a test run as an ordinary user (UnprivilegedRun, on a machine without the
// kernel's link protections). Root prepares the folder the child then finds:
//
//   private/          the user's (nobody's) own folder, mode 0700
//   private/secret    the user's own file, "secret\n"
//   shared/           a folder every user may write (0777, as a group or careless folder is)
//   shared/sub        another user's (uid 4242) link to private/: a link at a folder of the path
//   shared/theirs-link  another user's link to private/secret
//   shared/theirs-fifo  another user's FIFO, which every user may open
//   shared/theirs-file  another user's file, mode 0666, "theirs\n"
//   shared/mine-link  the user's own link to private/mine (not there yet)
//   shared/mine-fifo  the user's own FIFO
//
//     TEST(Suite, Name)
//     {
//         if (testsupport::PlantedNames::RanAsNobody())
//             return;
//         testsupport::PlantedNames planted;
//         if (!planted.Planted())
//             GTEST_SKIP() << testsupport::PlantedNames::kOnlyRoot;
//         for (const auto& refused : testsupport::PlantedNames::Refusals()) ...
//         planted.ExpectUntouched();
//     }

#include <QByteArray>
#include <QString>

#include <vector>

#include <sys/types.h>

namespace testsupport {

class PlantedNames
{
public:
    static constexpr uid_t kUser = 65534;
    static constexpr uid_t kOther = 4242;

    // In the root process, on the folder UnprivilegedRun made: plants the names above.
    static void Plant(const QString& folder);
    // In the root process: plants the names and runs the current test as nobody; true then.
    static bool RanAsNobody();
    // Why a test skips where nothing could be planted (an ordinary user running it).
    static constexpr const char* kOnlyRoot = "another user's names can be planted only by root";

    // In the child: the folder root prepared (none for an ordinary user running the test), and
    // another user's pipe held open for reading, as its planter reads it: what reaches it shows.
    PlantedNames();
    ~PlantedNames();
    PlantedNames(const PlantedNames&) = delete;
    PlantedNames& operator=(const PlantedNames&) = delete;
    bool Planted() const { return !m_folder.isEmpty() && m_theirReader >= 0; }
    // A name below the folder ("shared/theirs-link").
    QString Path(const char* name) const;
    // What the file holds now, read without following a link at the name and without waiting.
    QByteArray Read(const char* name) const;
    // The names of a folder (hidden ones too): what a writer left there shows.
    QStringList Names(const char* folder) const;

    // A name another user planted, the refusal a writer meets there, and its words.
    struct Refused
    {
        const char* what;
        // The name a writer is given.
        const char* path;
        // The planted name the refusal names (the folder's link, or the name itself).
        const char* refusedName;
        // The refusal's text after the planted name's path.
        const char* text;
    };
    static const std::vector<Refused>& Refusals();
    // The whole text the rule gives for the refusal (common strings 20972-20974).
    QString RefusalText(const Refused& refused) const;

    // What reached another user's pipe so far.
    QByteArray TheirsTaken();
    // The user's private file keeps its bytes, another user's file too, and nothing reached
    // another user's pipe (failures of the test where not).
    void ExpectUntouched();

    static constexpr const char* kSecret = "secret\n";
    static constexpr const char* kTheirs = "theirs\n";

private:
    QString m_folder;
    int m_theirReader = -1;
    QByteArray m_theirsTaken;
};

} // namespace testsupport
