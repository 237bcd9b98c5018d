#pragma once
// The FTP client's windows in a sandbox: the application object started with its settings and
// data folders private to the test, message boxes answered by script, and the window texts
// installed.

#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/ui/FtpUiStrings.h"
#include "platform/ModalDialog.h"

#include <QAbstractButton>
#include <QDialog>

#include <gtest/gtest.h>

struct FtpUiSandbox : FtpAppSandbox
{
    // passwords: the setting that lets session files keep passwords.
    explicit FtpUiSandbox(bool passwords = true)
    {
        InstallFtpUiStringTables();
        if (!passwords)
            app.WriteFtpInt(QStringLiteral("Settings"), QStringLiteral("SavePasswordAllowed"), 0);
        EXPECT_TRUE(app.InitInstance({}, 0));
    }
};

// Answers every modal dialog by clicking its button of that object name, as a user's click.
class ClickButton
{
public:
    explicit ClickButton(const QString& name)
    {
        m_previous = platform::setModalDialogHandler([name](QDialog& dialog) {
            dialog.setResult(-1);
            auto* button = dialog.findChild<QAbstractButton*>(name);
            EXPECT_NE(button, nullptr) << name.toStdString();
            if (button != nullptr)
                button->click();
            return dialog.result();
        });
    }
    ~ClickButton() { platform::setModalDialogHandler(m_previous); }
    ClickButton(const ClickButton&) = delete;
    ClickButton& operator=(const ClickButton&) = delete;

private:
    platform::ModalDialogHandler m_previous;
};
