// What a clicked word opens, as a table: addresses opened at once, file addresses and paths only
// after asking, and the plain file names a script hotspot may name.
#include "termora/engine/selection/HotspotTarget.h"

#include <gtest/gtest.h>

namespace {

using Kind = HotspotTarget::Kind;

TEST(HotspotTarget, ClassifiesTheWordsOfTheScreen)
{
    struct Case
    {
        const char* word;
        Kind kind;
        const char* url;
    } cases[] = {
        {"http://example.com/a?b=1", Kind::Open, "http://example.com/a?b=1"},
        {"HTTPS://Example.com", Kind::Open, "https://example.com"},
        {"mailto:ops@example.com", Kind::Open, "mailto:ops@example.com"},
        {"www.example.com", Kind::Open, "http://www.example.com"},
        {"ops@example.com", Kind::Open, "mailto:ops@example.com"},
        {"http://example.com/a%20b", Kind::Open, "http://example.com/a%20b"},
        // A mail address keeps the fields of a message; fields that could attach a file go.
        {"mailto:ops@example.com?attach=/etc/passwd", Kind::Open, "mailto:ops@example.com"},
        {"ops@example.com?Attachment=~/.ssh/id_rsa", Kind::Open, "mailto:ops@example.com"},
        {"mailto:ops@example.com?subject=Hi%20there&%61ttach=/etc/shadow&cc=a@example.com",
         Kind::Open, "mailto:ops@example.com?subject=Hi%20there&cc=a@example.com"},
        {"MAILTO:ops@example.com?Body=x&BCC=b@example.com&to=c@example.com", Kind::Open,
         "mailto:ops@example.com?Body=x&BCC=b@example.com&to=c@example.com"},
        // Fields after a "#" are filtered as well; the fragment itself goes.
        {"a@b.example?subject=x#&attach=/path", Kind::Open, "mailto:a@b.example?subject=x"},
        {"mailto:a@b.example#attach=/path&body=y", Kind::Open, "mailto:a@b.example?body=y"},
        {"a@b.example#top", Kind::Open, "mailto:a@b.example"},
        // Files, network paths and "//" names are asked about first.
        {"file:///etc/passwd", Kind::AskOpen, "file:///etc/passwd"},
        {"FILE:/tmp/x.txt", Kind::AskOpen, "file:///tmp/x.txt"},
        {"\\\\server\\share\\doc.txt", Kind::AskOpen, "file://server/share/doc.txt"},
        {"//server/share", Kind::AskOpen, "file://server/share"},
        // Nothing to open: an AID name, a script or nothing.
        {"PF3", Kind::None, ""},
        {"F3=Exit", Kind::None, ""},
        {"@example.com", Kind::None, ""},
        {"a@b", Kind::None, ""},
        {"javascript:alert(1)", Kind::None, ""},
        {"/bin/sh", Kind::None, ""},
        {"", Kind::None, ""},
    };
    for (const Case& c : cases) {
        const HotspotTarget target = HotspotTarget::Classify(QString::fromLatin1(c.word));
        EXPECT_EQ(target.kind, c.kind) << c.word;
        if (c.kind != Kind::None) {
            EXPECT_EQ(target.url.toString(QUrl::FullyEncoded), QString::fromLatin1(c.url)) << c.word;
        }
    }
}

TEST(HotspotTarget, LeadingNameAndPlainFileNames)
{
    EXPECT_EQ(HotspotTarget::LeadingName(QStringLiteral("F3=Exit")), QStringLiteral("F3"));
    EXPECT_EQ(HotspotTarget::LeadingName(QStringLiteral("=x")), QString());
    for (const char* good : {"logon", "pay-roll", "F3=Exit"})
        EXPECT_TRUE(HotspotTarget::IsPlainFileName(QString::fromLatin1(good))) << good;
    for (const char* bad : {"", "..", ".hidden", "../x", "a/b", "a\\b", "c:x", "a\tb"})
        EXPECT_FALSE(HotspotTarget::IsPlainFileName(QString::fromLatin1(bad))) << bad;
}

} // namespace
