// One file pane built alone, against a host that records what the pane asks of the window
// around it: the context menu on a right click, the focus ring on Tab and Shift+Tab, the ring's
// position when a control gets the focus, and a remote pane's ring control when its slot changes.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/ui/CFtpButton.h"
#include "orvaneftp/ui/CFtpEdit.h"
#include "orvaneftp/ui/CLocalFileListCtrl.h"
#include "orvaneftp/ui/CLocalFileListView.h"
#include "orvaneftp/ui/CRemoteFileListCtrl.h"
#include "orvaneftp/ui/CRemoteFileListView.h"
#include "orvaneftp/ui/tests/FtpUiTestSupport.h"
#include "orvaneftp/ui/tests/RecordingFilePaneHost.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeView>

#include <functional>
#include <memory>

namespace {

class FtpFilePaneHostTest : public ::testing::Test, protected FtpUiSandbox
{
protected:
    void SetUp() override { doc = std::make_unique<CFtpDoc>(app); }

    static void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &press);
    }
    static void FocusIn(QWidget* target)
    {
        QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(target, &focus);
    }

    RecordingFilePaneHost host;
    std::unique_ptr<CFtpDoc> doc;
};

TEST_F(FtpFilePaneHostTest, LocalListAsksItsHostForTheRingAndTheMenu)
{
    CLocalFileListView view(app, *doc, host, nullptr);
    QWidget* list = view.List().ReportView();
    struct Case
    {
        const char* what;
        std::function<void()> act;
        QStringList calls;
    };
    const Case cases[] = {
        {"Tab", [&] { Key(list, Qt::Key_Tab); }, {"cycle"}},
        {"Shift+Tab", [&] { Key(list, Qt::Key_Backtab, Qt::ShiftModifier); }, {"cycle back"}},
        {"focus into the list", [&] { FocusIn(list); }, {"focused 1", "captions"}},
        {"focus into the filter", [&] { FocusIn(&view.Filter()); }, {"focused 1", "captions"}},
        {"Tab in the caption", [&] { Key(&view.Caption(), Qt::Key_Tab); }, {"cycle"}},
        {"right click",
         [&] {
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                               QPointF(105, 205), Qt::RightButton, Qt::RightButton,
                               Qt::NoModifier);
             QApplication::sendEvent(view.List().ReportView()->viewport(), &press);
         },
         {"menu 1"}},
    };
    for (const Case& entry : cases) {
        host.calls.clear();
        entry.act();
        // A focus change may repaint the captions once more; the first calls are the pane's.
        EXPECT_EQ(host.calls.mid(0, entry.calls.size()), entry.calls) << entry.what;
    }
}

TEST_F(FtpFilePaneHostTest, RemoteListRegistersTheShownSlotsListInTheRing)
{
    CRemoteFileListView view(app, *doc, host, nullptr);
    host.calls.clear();
    doc->SetActiveSession(3);
    view.OnUpdate(CFtpDoc::kHintShowSlot, 3);
    EXPECT_EQ(host.calls, QStringList{"ring 3"});
    EXPECT_EQ(host.ring[FilePaneHost::kRemoteList], view.RingControl());
    // The same slot again changes nothing; another slot's page registers its own control.
    host.calls.clear();
    view.OnUpdate(CFtpDoc::kHintShowSlot, 3);
    EXPECT_TRUE(host.calls.isEmpty());
    view.OnUpdate(CFtpDoc::kHintShowSlot, 5);
    EXPECT_EQ(host.calls, QStringList{"ring 3"});
    EXPECT_EQ(host.ring[FilePaneHost::kRemoteList], view.RingControl());
    // Tab on the slot's up button goes along the ring too.
    host.calls.clear();
    Key(&view.UpButton(5), Qt::Key_Tab);
    EXPECT_EQ(host.calls, QStringList{"cycle"});
}

} // namespace
