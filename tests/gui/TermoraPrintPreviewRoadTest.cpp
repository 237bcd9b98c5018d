// Print Preview's printer button on a desktop without a print queue (no print server answers), as
// a person walks it on the virtual X server: the program's print dialog offers no printer, and its
// Print is said to have printed nothing, in the program's own box and in the words Print Screen
// uses, instead of the preview closing as if the page had gone to a printer.
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "platform/QtMessageBox.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/MainMenuResource.h"
#include "termora/shell/tests/PreviewPrintedToPdf.h"
#include "tests/gui/GuiPatience.h"
#include "tests/gui/MessageBoxReader.h"
#include "tests/gui/RoadPerson.h"
#include "tests/gui/StoredVtSession.h"
#include "tests/gui/WindowAnswers.h"
#include "tests/gui/XdoTool.h"
#include "tests/peers/TermoraSandbox.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/LoopbackFarEnd.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace print_preview_road {

class TermoraPrintPreviewRoadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TermoraSandbox::InstallApplication(); }

    void TearDown() override
    {
        platform::setModalDialogHandler(nullptr);
        m_reader.reset();
        if (m_programBoxes)
            platform::setMessageBoxHandler(std::move(*m_programBoxes));
        m_sandbox.Restore();
    }

    // Termora started with a stored VT session to the host, with the program's own boxes, which a
    // person reads and closes with Return.
    void StartConnected(LoopbackFarEnd& host)
    {
        ASSERT_NO_FATAL_FAILURE(m_sandbox.Prepare());
        ASSERT_NO_FATAL_FAILURE(TermoraSandbox::NoConnectDialogAtStart());
        const QString data = m_sandbox.root("work") + u'/';
        ASSERT_NO_FATAL_FAILURE(StoreVtSession(data, QStringLiteral("Printed"), host.port(),
                                               [](CTermoraSessionProfile&) {}));
        ASSERT_NO_FATAL_FAILURE(m_sandbox.Start({QStringLiteral("Printed")}));
        m_programBoxes = platform::setMessageBoxHandler(platform::qtMessageBox);
        m_reader.emplace();
        ASSERT_TRUE(host.accept());
        ASSERT_TRUE(platform::pumpUntil([&] { return m_sandbox.frame->isVisible(); }, kHostWaitMs));
    }

    TermoraSandbox m_sandbox;
    std::optional<platform::MessageBoxHandler> m_programBoxes;
    std::optional<MessageBoxReader> m_reader;
};

TEST_F(TermoraPrintPreviewRoadTest, WithoutAPrinterThePrintDialogsPrintSaysNothingWasPrinted)
{
    if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
        GTEST_FAIL() << missing.toStdString();
    QTemporaryDir noServer;
    ASSERT_TRUE(noServer.isValid());
    const EnvironmentGuard cups("CUPS_SERVER", noServer.filePath(QStringLiteral("no-cupsd.sock")));
    LoopbackFarEnd host;
    ASSERT_NE(host.port(), 0u);
    ASSERT_NO_FATAL_FAILURE(StartConnected(host));
    CMainFrame& frame = *m_sandbox.frame;
    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowAnswers(host, HostLines(30)));

    bool printAsked = false;
    RoadPerson::PlayDialogs([&](QDialog& dialog) {
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(&dialog)) {
            QAction* print = frametest::PreviewPrintAction(*preview);
            auto* bar = preview->findChild<QToolBar*>();
            ASSERT_TRUE(print && bar);
            // Wide enough for the toolbar to show the button, as a person makes it.
            QWidget* button = bar->widgetForAction(print);
            dialog.resize(1000, 700);
            ASSERT_TRUE(platform::pumpUntil(
                [&] { return button && button->isVisible() && dialog.width() == 1000; },
                RoadPerson::kWindowWaitMs));
            RoadPerson::ClickOn(button);
            return;
        }
        if (qobject_cast<QPrintDialog*>(&dialog)) {
            printAsked = true;
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            RoadPerson::ClickOn(buttons->button(QDialogButtonBox::Ok));
            return;
        }
        ADD_FAILURE() << "unexpected dialog " << dialog.metaObject()->className();
        dialog.reject();
    });
    ASSERT_NO_FATAL_FAILURE(RoadPerson::ChooseFromMenu(frame, menuid::kHost, menuid::PrintPreview));
    EXPECT_TRUE(printAsked);
    EXPECT_TRUE(platform::pumpUntil(
        [&] { return !m_reader->Texts().isEmpty() && !QApplication::activeModalWidget(); }, kHostWaitMs))
        << "nothing was said " << m_reader->Failure().toStdString();
    EXPECT_EQ(m_reader->Texts(), QStringList{QStringLiteral("ERROR: Printing failed: printer not available")});
    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowAnswers(host));
}

} // namespace print_preview_road
