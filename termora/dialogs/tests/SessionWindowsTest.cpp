// The SSH login as the main frame asks it of the user for a session: the dialog set up for the
// password, the key's pass phrase or the user name alone, and what was typed handed back.
#include "termora/dialogs/SessionWindows.h"

#include "platform/StringTable.h"
#include "termora/dialogs/CSSHLoginDialog.h"
#include "common/ControlId.h"
#include "termora/dialogs/DialogStrings.h"
#include "testsupport/ScriptedDialogs.h"

#include <QDialog>
#include <gtest/gtest.h>

using LoginIds = CSSHLoginDialog::Control;

namespace {

TEST(SessionWindowsTest, TheSshLoginAsksWhatItsModeNeedsAndHandsBackWhatWasTyped)
{
    platform::StringTable::install(kDialogStrings, kDialogStringCount);
    struct Case
    {
        const char* what;
        QString secondLabel;
        bool userNameOnly;
        // The second label shown (null: the user name alone), the secret handed back.
        const char* labelShown;
        const char* secret;
    };
    const Case cases[] = {
        {"password", QString(), false, "Password:", "typed secret"},
        {"pass phrase", QStringLiteral("Private key file passphrase:"), false,
         "Private key file passphrase:", "typed secret"},
        {"user name only", QString(), true, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScriptedDialogs dialogs;
        dialogs.push(QDialog::Accepted,
                     {{ControlName(LoginIds::FirstBox), QStringLiteral("typed user")},
                      {ControlName(LoginIds::SecondBox), QStringLiteral("typed secret")}});
        QString userName = QStringLiteral("preset");
        QString secret;
        ASSERT_TRUE(SessionWindows::AskSshLogon(userName, secret, c.secondLabel, c.userNameOnly));
        ASSERT_EQ(dialogs.shown().size(), 1u);
        const auto& fields = dialogs.shown()[0].fields;
        if (c.labelShown) {
            EXPECT_EQ(fields.value(ControlName(LoginIds::SecondLabel)),
                      QString::fromUtf8(c.labelShown));
        }
        EXPECT_EQ(userName, QStringLiteral("typed user"));
        EXPECT_EQ(secret, QString::fromUtf8(c.secret));

        // Cancel leaves the values as they were.
        testsupport::ScriptedDialogs cancelled {QDialog::Rejected};
        EXPECT_FALSE(SessionWindows::AskSshLogon(userName, secret, c.secondLabel, c.userNameOnly));
        EXPECT_EQ(userName, QStringLiteral("typed user"));
    }
}

} // namespace
