// Orvaneftp's window on a first start (nothing stored), on a virtual X server: it opens in the
// middle of the screen, large enough for the local list to show the names of a home folder's
// usual folders whole.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/ui/CLocalFileListCtrl.h"
#include "orvaneftp/ui/CLocalFileListView.h"
#include "orvaneftp/ui/CMainFrame.h"
#include "orvaneftp/ui/FtpUiStrings.h"
#include "platform/MessagePump.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr std::uint32_t kFirstWindowWaitMs = 5000;

class OrvaneftpFirstWindowTest : public ::testing::Test, protected FtpAppSandbox
{
};

TEST_F(OrvaneftpFirstWindowTest, OpensInTheMiddleShowingTheFolderNamesWhole)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const char* folder : {"Desktop", "Documents", "Downloads"})
        ASSERT_TRUE(QDir(home.path()).mkdir(QString::fromLatin1(folder)));
    InstallFtpUiStringTables();
    ASSERT_TRUE(app.InitInstance({}, 0));
    CFtpDoc doc(app);
    ASSERT_TRUE(doc.SetLocalFolder(home.path()));
    CFtpDocWindow window(app, doc);
    CMainFrame frame(app, doc);
    frame.show();
    QTreeView* names = frame.LocalList().List().ReportView();
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return frame.isVisible() && names->model()->rowCount() == 3; }, kFirstWindowWaitMs));

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((frame.frameGeometry().center() - area.center()).manhattanLength(), 40);
    // What the names want (the view's own measure: icon, text and margins).
    const int wanted = static_cast<QAbstractItemView*>(names)->sizeHintForColumn(0);
    EXPECT_GE(names->columnWidth(0), wanted)
        << "names cut: the column is " << names->columnWidth(0) << " wide, the names want "
        << wanted << " on a screen of " << area.width() << "x"
        << area.height();
}

} // namespace
