// The offer at start-up to make the program the desktop's handler of ftp: links, through the real
// dialog and the desktop's own tool (xdg-mime) on a configuration and data folder of the test's
// own: asked only when another program (or none) handles the links and the option is on; Yes
// writes the program's desktop file and makes it the default; "Do not show this warning again"
// turns the option off whatever the answer. With TERMORA_SCREENSHOT_DIR set, the dialog's picture
// goes there (make ftp-dialog-screenshots).

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/ui/CDefaultAppDialog.h"
#include "orvaneftp/ui/CFtpWindowServices.h"
#include "orvaneftp/ui/tests/FtpUiTestSupport.h"
#include "platform/DesktopEntry.h"
#include "testsupport/EnvironmentGuard.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

const QString kScheme = QStringLiteral("x-scheme-handler/ftp");

class FtpDefaultClientTest : public ::testing::Test, protected FtpUiSandbox
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(QStandardPaths::findExecutable("xdg-mime").isEmpty())
            << "xdg-mime (package xdg-utils) is not installed";
        ASSERT_TRUE(m_system.isValid());
        // The desktop is a plain one, and the system's own applications are out of sight.
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID"})
            m_guards.push_back(std::make_unique<EnvironmentGuard>(name, std::nullopt));
        m_guards.push_back(std::make_unique<EnvironmentGuard>("XDG_DATA_DIRS", m_system.path()));
        app.SetUserInterface(&m_services);
    }
    void TearDown() override { app.SetUserInterface(&windows); }

    QString applications() const { return dataHome.path() + QStringLiteral("/applications"); }

    // Another program's desktop file, made the handler of ftp: links.
    void InstallOtherHandler()
    {
        ASSERT_TRUE(QDir().mkpath(applications()));
        QFile file(applications() + QStringLiteral("/other-ftp.desktop"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %u\n"
                   "MimeType=x-scheme-handler/ftp;\n");
        file.close();
        ASSERT_TRUE(platform::DesktopEntry::SetDefaultApplication("other-ftp.desktop", kScheme));
        ASSERT_EQ(platform::DesktopEntry::DefaultApplication(kScheme), QString("other-ftp.desktop"));
    }

    // Runs the check with every dialog answered by a click on the button, the check box ticked
    // first when asked; whether the dialog was shown.
    bool Check(const char* button, bool tick)
    {
        bool shown = false;
        platform::ModalDialogHandler previous =
            platform::setModalDialogHandler([&](QDialog& dialog) {
                shown = true;
                EXPECT_NE(dynamic_cast<CDefaultAppDialog*>(&dialog), nullptr);
                // With TERMORA_SCREENSHOT_DIR set, the README's picture of the offer.
                const QString pictures = qEnvironmentVariable("TERMORA_SCREENSHOT_DIR");
                if (!pictures.isEmpty()) {
                    dialog.adjustSize();
                    EXPECT_TRUE(dialog.grab().save(pictures + "/ftp-default-client.png"));
                }
                if (tick)
                    dialog.findChild<QCheckBox*>("1092")->setChecked(true);
                dialog.setResult(-1);
                auto* pressed = dialog.findChild<QAbstractButton*>(button);
                EXPECT_NE(pressed, nullptr) << button;
                if (pressed != nullptr)
                    pressed->click();
                return dialog.result();
            });
        app.CheckDefaultClient();
        platform::setModalDialogHandler(previous);
        return shown;
    }

    int StoredOption()
    {
        return app.FtpInt("Options", "Show default FTP App Dialog", -1);
    }

    QTemporaryDir m_system;
    std::vector<std::unique_ptr<EnvironmentGuard>> m_guards;
    CFtpWindowServices m_services{nullptr};
};

TEST_F(FtpDefaultClientTest, YesMakesTheProgramTheHandlerAndAsksNoMore)
{
    ASSERT_EQ(platform::DesktopEntry::DefaultApplication(kScheme), QString());
    EXPECT_TRUE(Check("1", false));
    EXPECT_EQ(platform::DesktopEntry::DefaultApplication(kScheme), QString("orvaneftp.desktop"));
    // The entry starts this program with the link, its path quoted.
    QFile entry(applications() + QStringLiteral("/orvaneftp.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(
        "\nExec=\"" + QCoreApplication::applicationFilePath() + "\" %u\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\nMimeType=x-scheme-handler/ftp;\n")) << text.toStdString();
    EXPECT_EQ(app.GetOption(COrvaneftpApp::kShowDefaultClientDialog), "1");
    // The program handles the links now: nothing is asked.
    EXPECT_FALSE(Check("1", false));
}

TEST_F(FtpDefaultClientTest, NoKeepsTheOtherHandlerAndTheTickTurnsTheOfferOff)
{
    const struct
    {
        const char* button;
        bool tick;
        bool askedAgain;
    } rows[] = {{"2", false, true}, {"2", true, false}, {"1", true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.button) + (row.tick ? " ticked" : ""));
        app.SetOption(COrvaneftpApp::kShowDefaultClientDialog, "1");
        app.SaveOptions();
        QDir(applications()).removeRecursively();
        ASSERT_NO_FATAL_FAILURE(InstallOtherHandler());
        EXPECT_TRUE(Check(row.button, row.tick));
        EXPECT_EQ(StoredOption(), row.tick ? 0 : 1);
        const QString expected = row.button == std::string("1") ? "orvaneftp.desktop" : "other-ftp.desktop";
        EXPECT_EQ(platform::DesktopEntry::DefaultApplication(kScheme), expected);
        if (row.button == std::string("1")) {
            ASSERT_NO_FATAL_FAILURE(InstallOtherHandler());
        }
        EXPECT_EQ(Check("2", false), row.askedAgain);
    }
}

// Nothing is asked, and nothing written, when the option is off or the desktop's handler cannot
// be learnt (no xdg-mime on the path).
TEST_F(FtpDefaultClientTest, NothingIsAskedWhenTheOptionIsOffOrTheDesktopCannotSay)
{
    app.SetOption(COrvaneftpApp::kShowDefaultClientDialog, "0");
    EXPECT_FALSE(Check("1", false));
    app.SetOption(COrvaneftpApp::kShowDefaultClientDialog, "1");
    QTemporaryDir empty;
    {
        EnvironmentGuard path("PATH", empty.path());
        EXPECT_FALSE(Check("1", false));
    }
    EXPECT_FALSE(QFileInfo::exists(applications() + QStringLiteral("/orvaneftp.desktop")));
    EXPECT_EQ(platform::DesktopEntry::DefaultApplication(kScheme), QString());
}

} // namespace
