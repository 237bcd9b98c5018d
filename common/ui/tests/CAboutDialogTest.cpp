// The about box names its own program and the maker's links, and a link opens only web and mail
// addresses, through the desktop's handler.
#include "common/ui/CAboutDialog.h"
#include "common/ui/CHyperLink.h"
#include "testsupport/FakeUrlHandler.h"

#include <QLabel>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using AboutIds = CAboutDialog::Control;

// Finds the controls by object name and checks what each shows against what it would open.
TEST(AboutDialogTest, ShowsTheProductReleaseAndLinks)
{
    CAboutDialog dialog(QStringLiteral("Spoolex"), QStringLiteral("4.0.8"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About Spoolex"));
    const QStringList lines =
        dialog.findChild<QLabel*>(ControlName(AboutIds::Text))->text().split(u'\n');
    // Stops the test here on a wrong count, since the lines are indexed next.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Spoolex release 4.0.8"));
    // Only the prefix is compared, because the date depends on the build.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Build date: "))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QString::fromLatin1(CAboutDialog::kNotice));
    auto* home = dialog.findChild<CHyperLink*>(ControlName(AboutIds::HomePage));
    auto* mail = dialog.findChild<CHyperLink*>(ControlName(AboutIds::Mail));
    ASSERT_TRUE(home && mail);
    // Text and target differ: the link shows the bare address, while the target carries the scheme
    // that opening needs.
    EXPECT_EQ(home->text(), QStringLiteral("www.orvane.com"));
    EXPECT_EQ(home->Target(), QStringLiteral("https://www.orvane.com"));
    EXPECT_EQ(mail->text(), QStringLiteral("support@orvane.example"));
    EXPECT_EQ(mail->Target(), QStringLiteral("mailto:support@orvane.example"));
}

TEST(HyperLinkTest, OpensWebAndMailAddressesOnly)
{
    // The handler also takes the schemes that must be refused. A link that wrongly opened one
    // would then show up in its list and fail the row.
    FakeUrlHandler handler({QStringLiteral("http"), QStringLiteral("https"),
                            QStringLiteral("mailto"), QStringLiteral("ftp"), QStringLiteral("file"),
                            QStringLiteral("javascript")});
    // One link: its shown text, its target, and the address expected to reach the handler.
    struct Case
    {
        const char* text;
        const char* target;
        const char* opened; // nullptr: nothing opened
    };
    const Case cases[] = {
        {"www.orvane.com", "https://www.orvane.com", "https://www.orvane.com"},
        {"home", "http://host.example/page", "http://host.example/page"},
        {"support@orvane.example", "mailto:support@orvane.example",
         "mailto:support@orvane.example"},
        // An empty target opens the shown text.
        {"https://shown.example/", "", "https://shown.example/"},
        {"file", "file:///etc/passwd", nullptr},
        {"ftp", "ftp://host.example/", nullptr},
        {"script", "javascript:alert(1)", nullptr},
        {"/usr/bin/xterm", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The handler outlives the rows, so addresses from the previous one must go before this
        // one is counted.
        handler.opened.clear();
        CHyperLink link;
        link.SetLink(QString::fromLatin1(c.text));
        link.SetTarget(QString::fromLatin1(c.target));
        EXPECT_EQ(link.text(), QString::fromLatin1(c.text));
        // Open reports whether it opened anything, and the handler's list is checked as well, so a
        // refusal has to be both reported and real.
        EXPECT_EQ(link.Open(), c.opened != nullptr);
        if (c.opened) {
            ASSERT_EQ(handler.opened.size(), 1);
            EXPECT_EQ(handler.opened[0], QUrl(QString::fromLatin1(c.opened)));
        } else {
            EXPECT_TRUE(handler.opened.isEmpty());
        }
    }
    // A left click opens it.
    handler.opened.clear();
    CHyperLink link;
    // No target is set, so the click also goes through the fallback to the shown text.
    link.SetLink(QStringLiteral("https://clicked.example/"));
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(handler.opened, QList<QUrl>{QUrl(QStringLiteral("https://clicked.example/"))});
}

} // namespace
