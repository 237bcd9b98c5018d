/*
 * Lays out one user's and another user's names as root, then lets the unprivileged child look at
 * what became of them. Plant runs in the root process through RanAsNobody; the child's object
 * opens the prepared folder and keeps the other user's pipe open for reading. A test tries the
 * names from Refusals, compares the answers with RefusalText and ends with ExpectUntouched.
 */
#include "testsupport/PlantedNames.h"

#include "testsupport/PlantedFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

void PlantedNames::Plant(const QString& folder)
{
    // Each folder comes before what lies in it. A failed assertion returns from here, so the later
    // names are then not planted.
    const auto at = [&folder](const char* name) { return folder + u'/' + QLatin1String(name); };
    ASSERT_TRUE(planted::folder(at("private"), 0700, kUser));
    ASSERT_TRUE(planted::file(at("private/secret"), kSecret, 0600, kUser));
    ASSERT_TRUE(planted::folder(at("shared"), 0777, 0));
    ASSERT_TRUE(planted::link(at("private"), at("shared/sub"), kOther));
    ASSERT_TRUE(planted::link(at("private/secret"), at("shared/theirs-link"), kOther));
    ASSERT_TRUE(planted::fifo(at("shared/theirs-fifo"), kOther));
    ASSERT_TRUE(planted::file(at("shared/theirs-file"), kTheirs, 0666, kOther));
    // The target does not exist yet: a symlink can be made without it.
    ASSERT_TRUE(planted::link(at("private/mine"), at("shared/mine-link"), kUser));
    ASSERT_TRUE(planted::fifo(at("shared/mine-fifo"), kUser));
}

bool PlantedNames::RanAsNobody()
{
    return UnprivilegedRun::RanAsNobody(&PlantedNames::Plant);
}

PlantedNames::PlantedNames() : m_folder(UnprivilegedRun::PreparedFolder())
{
    // O_NONBLOCK lets the open return although no writer is there yet. With this reader present, a
    // writer's own open of the pipe succeeds instead of waiting or failing, so wrongly written
    // bytes can be seen.
    if (!m_folder.isEmpty())
        m_theirReader = ::open(QFile::encodeName(Path("shared/theirs-fifo")).constData(),
                               O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

PlantedNames::~PlantedNames()
{
    if (m_theirReader >= 0)
        ::close(m_theirReader);
}

QString PlantedNames::Path(const char* name) const
{
    return m_folder + u'/' + QString::fromLatin1(name);
}

QByteArray PlantedNames::Read(const char* name) const
{
    // O_NOFOLLOW covers the last name only: "shared/theirs-link" gives "(cannot open)", while
    // "shared/sub/secret" still passes through the link at sub.
    const int fd = ::open(QFile::encodeName(Path(name)).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "(cannot open)";
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    ::close(fd);
    return bytes;
}

QStringList PlantedNames::Names(const char* folder) const
{
    // QDir::System is needed for the pipes and for a link whose target is missing, which the
    // listing would otherwise leave out.
    return QDir(Path(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                            | QDir::NoDotAndDotDot,
                                        QDir::Name);
}

const std::vector<PlantedNames::Refused>& PlantedNames::Refusals()
{
    static const std::vector<Refused> refusals = {
        {"another user's link at a folder of the path", "shared/sub/secret", "shared/sub",
         " is another user's link in a folder other users may write: it is not followed"},
        {"another user's link at the name", "shared/theirs-link", "shared/theirs-link",
         " is another user's link in a folder other users may write: it is not followed"},
        {"another user's pipe", "shared/theirs-fifo", "shared/theirs-fifo",
         " is another user's pipe or device in a folder other users may write: nothing is "
         "written into it"},
        {"another user's file", "shared/theirs-file", "shared/theirs-file",
         " is another user's file, or a file with other names, in a folder other users may "
         "write: it is not written"},
    };
    return refusals;
}

QString PlantedNames::RefusalText(const Refused& refused) const
{
    // For the path "shared/sub/secret" the text starts with the full path of "shared/sub", where
    // the refusal happens.
    return Path(refused.refusedName) + QString::fromLatin1(refused.text);
}

QByteArray PlantedNames::TheirsTaken()
{
    char buffer[4096];
    // Reading empties the pipe, so the bytes are gathered in the member and a later call still
    // returns them. The loop ends when no writer is left or nothing waits.
    for (ssize_t got; m_theirReader >= 0 && (got = ::read(m_theirReader, buffer, sizeof buffer)) > 0;)
        m_theirsTaken.append(buffer, got);
    return m_theirsTaken;
}

void PlantedNames::ExpectUntouched()
{
    EXPECT_EQ(Read("private/secret"), kSecret);
    EXPECT_EQ(Read("shared/theirs-file"), kTheirs);
    EXPECT_EQ(TheirsTaken(), QByteArray());
}

} // namespace testsupport
