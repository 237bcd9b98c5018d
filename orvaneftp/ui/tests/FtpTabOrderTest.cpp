// Every dialog of the FTP client, as it opens: Tab goes through its controls in the order they are
// drawn (top to bottom, left to right, a group's controls together, the closing buttons last), on
// every page of the property sheets.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/ui/CChangeFolderDialog.h"
#include "orvaneftp/ui/CCopyFilesDialog.h"
#include "orvaneftp/ui/CDefaultAppDialog.h"
#include "orvaneftp/ui/CDeleteDialog.h"
#include "orvaneftp/ui/CEditLogFile.h"
#include "orvaneftp/ui/CFileOverwriteDialog.h"
#include "orvaneftp/ui/CFilePropertiesDialog.h"
#include "orvaneftp/ui/CHostPropertySheet.h"
#include "orvaneftp/ui/CInitialHostDialog.h"
#include "orvaneftp/ui/CPasswordDialog.h"
#include "orvaneftp/ui/CProgramPropertiesSheet.h"
#include "orvaneftp/ui/CSendCmd.h"
#include "orvaneftp/ui/CSkipFileDialog.h"
#include "orvaneftp/ui/CViewLogFiles.h"
#include "orvaneftp/ui/CViewQueuesDialog.h"
#include "orvaneftp/ui/tests/FtpUiTestSupport.h"
#include "testsupport/DrawnTabOrder.h"

#include <functional>

namespace {

class FtpTabOrderTest : public ::testing::Test, protected FtpUiSandbox
{
protected:
    // A stored session with a value in every field, so that every control the dialogs offer
    // for it is there.
    void StoreSession()
    {
        CFtpPersistentSession stored(&app);
        stored.ResetToDefaults();
        stored.Profile().name = "alpha";
        stored.Profile().host = "ftp.example.net";
        stored.Profile().user = "jane";
        stored.SetPassword("s3cret");
        stored.SetOptionFlags(0, CFtpPersistentSession::kOptionSavePassword);
        ASSERT_TRUE(stored.Save());
    }
};

TEST_F(FtpTabOrderTest, EveryDialogTabsInTheOrderItIsDrawn)
{
    ASSERT_NO_FATAL_FAILURE(StoreSession());
    CFtpDoc doc(app);
    CFtpPersistentSession session(&app);
    const struct
    {
        const char* dialog;
        std::function<void()> run;
    } rows[] = {
        {"Connect", [&] { CInitialHostDialog(app, session, "alpha", 60446).DoModal(); }},
        {"New Session Setup", [&] { CInitialHostDialog(app, session, {}, 60475).DoModal(); }},
        {"Session properties",
         [&] {
             ASSERT_TRUE(session.Load("alpha"));
             CHostPropertySheet("Properties - alpha", app, &session).DoModal();
         }},
        {"Program options", [&] { CProgramPropertiesSheet(app, {}).DoModal(); }},
        {"Change folder", [] { CChangeFolderDialog().DoModal(); }},
        {"Default client", [] { CDefaultAppDialog().DoModal(); }},
        {"Delete", [] { CDeleteDialog({"a.txt"}).DoModal(); }},
        {"Edit log file",
         [] {
             CEditLogFile dialog;
             dialog.SetText("Log", "text");
             dialog.DoModal();
         }},
        {"Replace file",
         [] {
             CFileOverwriteDialog dialog;
             dialog.SetFiles("a.txt", 10, 0, "/tmp/a.txt", 20, 0, false);
             dialog.DoModal();
         }},
        {"File properties", [] { CFilePropertiesDialog().DoModal(); }},
        {"Password", [] { CPasswordDialog().DoModal(); }},
        {"Send command", [&] { CSendCmd(app).DoModal(); }},
        {"Copy error",
         [] {
             CSkipFileDialog dialog;
             dialog.SetError(false, "Could not open source file:", "a.txt", "denied");
             dialog.DoModal();
         }},
        {"Log files", [&] { CViewLogFiles(app, {}).DoModal(); }},
        {"Queues",
         [&] {
             CViewQueuesDialog().ShowModal(doc, [](int, int& files, uint64_t& bytes) {
                 files = 1;
                 bytes = 10;
             });
         }},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DrawnTabOrder::FaultsWhenRun(row.run).toStdString(), "") << row.dialog;
}

// The copy progress is shown while a transfer runs, not as a modal dialog.
TEST_F(FtpTabOrderTest, CopyProgressTabsInTheOrderItIsDrawn)
{
    CCopyFilesDialog dialog;
    EXPECT_EQ(DrawnTabOrder::Faults(dialog).toStdString(), "");
}

} // namespace
