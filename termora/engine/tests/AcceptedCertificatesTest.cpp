// The certificates the user accepted: one fingerprint per host and port, the file private to the
// user, and lines that cannot be read ignored.
#include "termora/engine/connection/AcceptedCertificates.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Builds a fingerprint of 32 equal bytes, so that another fill character gives another
// fingerprint. In hex it has 64 digits.
QByteArray AcceptedDigest(char fill)
{
    return QByteArray(32, fill);
}

TEST(AcceptedCertificates, OneFingerprintPerHostAndPort)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("accepted_certificates"));
    const AcceptedCertificates accepted(path);
    // The file does not exist yet, which must count as nothing accepted rather than as an error.
    EXPECT_FALSE(accepted.IsAccepted(QStringLiteral("host.example"), 992, AcceptedDigest('a')));

    // Remembered with capitals and looked up in lower case below: the spelling of the host name
    // must not matter.
    ASSERT_TRUE(accepted.Remember(QStringLiteral("Host.Example"), 992, AcceptedDigest('a')));
    // The port is part of the key, so this entry must leave the one for port 992 alone.
    ASSERT_TRUE(accepted.Remember(QStringLiteral("host.example"), 23, AcceptedDigest('b')));
    EXPECT_TRUE(accepted.IsAccepted(QStringLiteral("host.example"), 992, AcceptedDigest('a')));
    EXPECT_FALSE(accepted.IsAccepted(QStringLiteral("host.example"), 992, AcceptedDigest('b')));
    EXPECT_FALSE(accepted.IsAccepted(QStringLiteral("other.example"), 992, AcceptedDigest('a')));
    EXPECT_TRUE(accepted.IsAccepted(QStringLiteral("host.example"), 23, AcceptedDigest('b')));
    // An empty fingerprint must not match an entry that exists.
    EXPECT_FALSE(accepted.IsAccepted(QStringLiteral("host.example"), 992, QByteArray()));

    // A newly accepted certificate takes the place of the old one.
    ASSERT_TRUE(accepted.Remember(QStringLiteral("host.example"), 992, AcceptedDigest('c')));
    EXPECT_FALSE(accepted.IsAccepted(QStringLiteral("host.example"), 992, AcceptedDigest('a')));
    EXPECT_TRUE(accepted.IsAccepted(QStringLiteral("host.example"), 992, AcceptedDigest('c')));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask leaves the permission bits: only the owner may read and write, even after the file
    // has been written several times.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(AcceptedCertificates, LinesThatCannotBeReadAreIgnored)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("accepted_certificates"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray good = AcceptedDigest('d').toHex();
    // The first four lines each have one fault and must be skipped without ending the reading,
    // since the good entry comes last. Its %20 stands for the space in the host name "a b".
    file.write("host.example 992\n"                       // no fingerprint
               "host.example x " + good + "\n"            // no port
               "host.example 70000 " + good + "\n"        // no such port
               "host.example 992 abcd\n"                  // too short
               "a%20b 23 " + good + "\n");                // encoded host
    // QFile buffers its writes; closing puts the lines on disk before the file is read by its
    // path.
    file.close();
    const AcceptedCertificates accepted(path);
    EXPECT_FALSE(accepted.IsAccepted(QStringLiteral("host.example"), 992, AcceptedDigest('d')));
    EXPECT_TRUE(accepted.IsAccepted(QStringLiteral("a b"), 23, AcceptedDigest('d')));
    // Adding an entry to a file with unreadable lines must work and must keep the good entry of
    // the other host.
    ASSERT_TRUE(accepted.Remember(QStringLiteral("host.example"), 992, AcceptedDigest('e')));
    EXPECT_TRUE(accepted.IsAccepted(QStringLiteral("host.example"), 992, AcceptedDigest('e')));
    EXPECT_TRUE(accepted.IsAccepted(QStringLiteral("a b"), 23, AcceptedDigest('d')));
}

} // namespace
