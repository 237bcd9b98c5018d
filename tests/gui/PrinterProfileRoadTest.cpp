// A person's road to a printer profile made from a shown display profile, on a virtual X server
// (bare and under openbox): Host > Connect with the pointer, a new name typed over the 3270
// profile whose print screens carry a header, "3270 Printer" chosen, Advanced..., OK. The printer
// session sends no init string without raw output, so the copied header, greyed out there, is not
// checked and the settings are taken. With "Send raw data to printer" ticked the line is the init
// string, in use, and its text is refused by a box that names the field; unticked again, OK takes
// the settings.
#include "common/ControlId.h"
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/CTermoraConnectDialog.h"
#include "termora/dialogs/CTermoraEditSessionDialog.h"
#include "termora/dialogs/CTermoraPrinterDialog.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/TerminalFamilies.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/MainMenuResource.h"
#include "tests/gui/DesktopRoadTest.h"
#include "tests/gui/RoadPerson.h"
#include "tests/gui/ShownOnServer.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/TermoraSandbox.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <string>

namespace printer_profile_road {

using ConnectIds = CTermoraConnectDialog::Control;
using SettingsIds = CTermoraEditSessionDialog::Control;
using PrinterIds = CTermoraPrinterDialog::Control;

constexpr std::uint32_t kWindowWaitMs = RoadPerson::kWindowWaitMs;
const QString kHeader = QStringLiteral("Page &p of &n");
const QString kInitRefused =
    QStringLiteral("Printer init. string does not contain a valid hex. string.");

class PrinterProfileRoadTest : public DesktopRoadTest
{
protected:
    void SetUp() override
    {
        DesktopRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(m_termora.Start({}));
        ASSERT_TRUE(ShowOnServer(*m_termora.frame, kWindowWaitMs));
    }

    CTermoraPersistentData& store() const { return *m_termora.app->GetPersistentData(); }

    // The person's 3270 profile "Mainframe", whose print screens carry a header.
    void addMainframe()
    {
        auto profile = std::make_shared<CTermoraSessionProfile>(store());
        profile->SetName(store(), QStringLiteral("Mainframe"));
        profile->SetTerminalType(store(), kFamily3279, 24, 80);
        profile->Host = QStringLiteral("127.0.0.1:23");
        profile->PrintScreenHeader = kHeader;
        store().AddSessionProfile(profile, false);
    }

    // The Connect dialog on "Mainframe": a new name typed over it, "3270 Printer" clicked.
    static void makePrinterProfile(QDialog& dialog)
    {
        auto* session = dialog.findChild<QComboBox*>(ControlName(ConnectIds::Session));
        ASSERT_NE(session, nullptr);
        ASSERT_EQ(session->currentText(), QStringLiteral("Mainframe"));
        ASSERT_NO_FATAL_FAILURE(
            RoadPerson::Retype(session->lineEdit(), QStringLiteral("Mainframe Printer")));
        auto* types = dialog.findChild<QListWidget*>(ControlName(ConnectIds::TerminalTypes));
        ASSERT_NE(types, nullptr);
        const QList<QListWidgetItem*> printer =
            types->findItems(QStringLiteral("3270 Printer"), Qt::MatchExactly);
        ASSERT_EQ(printer.size(), 1);
        types->scrollToItem(printer[0]);
        ASSERT_NO_FATAL_FAILURE(RoadPerson::ClickAt(
            types->viewport()->mapToGlobal(types->visualItemRect(printer[0]).center())));
        ASSERT_TRUE(platform::pumpUntil([&] { return types->currentItem() == printer[0]; },
                                        kWindowWaitMs));
    }

    // Advanced... clicked; the settings dialog it opens is played by `settings` (in the
    // dialogs' player) before this returns.
    static void runAdvanced(QDialog& dialog, bool& played)
    {
        played = false;
        ASSERT_NO_FATAL_FAILURE(RoadPerson::ClickOn(
            dialog.findChild<QAbstractButton*>(ControlName(ConnectIds::Advanced))));
        ASSERT_TRUE(platform::pumpUntil([&] { return played; }, 4 * kWindowWaitMs))
            << "the session settings dialog did not come and go" << RoadPerson::Focus();
    }

    // The Printer page of the settings dialog, shown by a click on its name.
    static QWidget* showPrinterPage(QDialog& dialog)
    {
        auto* pages = dialog.findChild<QListWidget*>(ControlName(SettingsIds::Pages));
        EXPECT_NE(pages, nullptr);
        if (!pages)
            return nullptr;
        const QList<QListWidgetItem*> printer =
            pages->findItems(QStringLiteral("Printer"), Qt::MatchExactly);
        EXPECT_EQ(printer.size(), 1);
        if (printer.size() != 1)
            return nullptr;
        RoadPerson::ClickAt(
            pages->viewport()->mapToGlobal(pages->visualItemRect(printer[0]).center()));
        QWidget* page = dialog.findChild<QWidget*>(ControlName(PrinterIds::Dialog));
        EXPECT_TRUE(platform::pumpUntil([&] { return page && page->isVisible(); }, kWindowWaitMs))
            << "the Printer page is not shown";
        return page;
    }

    // A check box clicked on its square until it shows the state.
    static void setBox(QDialog& dialog, int id, bool checked)
    {
        auto* box = dialog.findChild<QAbstractButton*>(ControlName(id));
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isEnabled());
        ASSERT_NO_FATAL_FAILURE(
            RoadPerson::ClickAt(box->mapToGlobal(QPoint(8, box->height() / 2))));
        ASSERT_TRUE(platform::pumpUntil([&] { return box->isChecked() == checked; },
                                        kWindowWaitMs));
    }

};

TEST_P(PrinterProfileRoadTest, APrinterProfileMadeFromAShownOneIsTaken)
{
    addMainframe();
    testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
    int advancedRuns = 0;
    bool settingsPlayed = false;
    QString pageOfTheBox;
    QString focusAfterTheBox;
    RoadPerson::PlayDialogs([&](QDialog& dialog) {
        if (dialog.objectName() == ControlName(ConnectIds::Dialog)) {
            ASSERT_NO_FATAL_FAILURE(makePrinterProfile(dialog));
            // First OK at once, then with raw output.
            for (advancedRuns = 1; advancedRuns <= 2; ++advancedRuns)
                ASSERT_NO_FATAL_FAILURE(runAdvanced(dialog, settingsPlayed));
            ASSERT_NO_FATAL_FAILURE(RoadPerson::FocusWindow(dialog));
            ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("Escape")));
        } else if (dialog.objectName() == ControlName(SettingsIds::Dialog)) {
            auto* sessions = dialog.findChild<QComboBox*>(ControlName(SettingsIds::Sessions));
            ASSERT_NE(sessions, nullptr);
            EXPECT_EQ(sessions->currentText(), QStringLiteral("Mainframe Printer"));
            if (advancedRuns == 2) {
                ASSERT_NE(showPrinterPage(dialog), nullptr);
                auto* init = dialog.findChild<QLineEdit*>(ControlName(PrinterIds::First));
                ASSERT_NE(init, nullptr);
                EXPECT_FALSE(init->isEnabled());
                EXPECT_EQ(init->text(), kHeader);
                ASSERT_NO_FATAL_FAILURE(setBox(dialog, PrinterIds::RawData, true));
                EXPECT_TRUE(init->isEnabled());
                const auto refused = [&] {
                    return !boxes.requests().empty()
                        && boxes.requests().back().text == kInitRefused;
                };
                ASSERT_FALSE(refused());
                ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("Return")));
                ASSERT_TRUE(platform::pumpUntil(refused, kWindowWaitMs))
                    << "no box refused the init string";
                ASSERT_TRUE(platform::pumpUntil([&] { return init->hasFocus(); }, kWindowWaitMs))
                    << RoadPerson::Focus();
                EXPECT_TRUE(dialog.isVisible());
                ASSERT_NO_FATAL_FAILURE(setBox(dialog, PrinterIds::RawData, false));
                EXPECT_FALSE(init->isEnabled());
            }
            ASSERT_NO_FATAL_FAILURE(RoadPerson::FocusWindow(dialog));
            ASSERT_NO_FATAL_FAILURE(RoadPerson::Key(QStringLiteral("Return")));
            ASSERT_TRUE(platform::pumpUntil([&] { return !dialog.isVisible(); }, kWindowWaitMs))
                << "the settings were not taken" << RoadPerson::Focus();
            settingsPlayed = true;
        } else {
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            dialog.reject();
        }
    });
    ASSERT_NO_FATAL_FAILURE(
        RoadPerson::ChooseFromMenu(*m_termora.frame, menuid::kHost, menuid::Connect));
    ASSERT_TRUE(platform::pumpUntil([&] { return advancedRuns > 2 || HasFailure(); },
                                    8 * kWindowWaitMs));
    platform::setModalDialogHandler(nullptr);

    // One refusal, the one with raw output, and it names the field (a machine without a print
    // scheduler is told so besides, when the Printer page lists the printers).
    QStringList refusals;
    for (const auto& request : boxes.requests())
        if (request.text.contains(QLatin1String("hex")))
            refusals.append(request.text);
    EXPECT_EQ(refusals, QStringList{kInitRefused});
    // The printer profile, with the header it took along kept as it was.
    const auto made = store().FindSessionProfile(QStringLiteral("Mainframe Printer"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Family, std::uint32_t(kFamily3287));
    EXPECT_EQ(made->PrintScreenHeader, kHeader);
    const auto shown = store().FindSessionProfile(QStringLiteral("Mainframe"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Family, std::uint32_t(kFamily3279));
}

INSTANTIATE_TEST_SUITE_P(Desktop, PrinterProfileRoadTest,
                         ::testing::Values(Manager::None, Manager::Openbox),
                         DesktopRoadTest::WalkName);

} // namespace printer_profile_road
