// The job view: its list follows the application's jobs and their changes, sorts by a clicked
// column, keeps its column widths, deletes chosen jobs, and listens on the configured port.
#include "common/ResourceText.h"
#include "spoolex/CListenSocket.h"
#include "spoolex/SpoolexStrings.h"
#include "spoolex/ui/CSpoolexChildView.h"
#include "spoolex/ui/CSpoolexListCtrl.h"
#include "spoolex/ui/tests/SpoolexUiBed.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QTreeWidgetItem>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives a real job view over a test application and compares the rows, boxes and spool files with
// what each step should leave. A test puts jobs into queues first, then makes the view, which
// fills its list from them. Later changes go through the application, which posts messages to the
// view; the rows follow only once PumpMessages has delivered them. Some tests skip that path and
// call send, AddJobRow or RefreshJobList themselves, to fix the moment or the argument. The queues
// carry the hold option below, so a job added stays in the list as held instead of going to print.
constexpr std::uint32_t kHeld = CPrintQueue::kDefaultOptions | CPrintQueue::HoldWithoutPrinting;

class JobViewTest : public ::testing::Test
{
protected:
    // Jobs added before this call are in the list when it returns. EXPECT is used because gtest's
    // ASSERT macros need a function returning void. The caller owns the view, and as a local it
    // goes before the fixture's bed, whose application it refers to.
    std::unique_ptr<CSpoolexChildView> makeView()
    {
        auto view = std::make_unique<CSpoolexChildView>(*bed.app);
        view->resize(600, 200);
        // The application posts its job messages to this handle. Without it, changes made through
        // the application would not reach the list, and the tests that pump messages would see old
        // rows.
        bed.app->SetJobViewWindow(view->handle());
        EXPECT_TRUE(view->Initialise());
        return view;
    }

    // Reads the rows from top to bottom, so the result shows the sort order as well as the texts.
    // An empty list gives an empty result.
    static QStringList column(const CSpoolexListCtrl* list, int index)
    {
        QStringList texts;
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            texts.append(list->topLevelItem(row)->text(index));
        return texts;
    }

    // Selects by the text of the Job column and leaves rows already selected as they are. A number
    // in two queues would select both rows, and a number not shown selects nothing.
    static void select(CSpoolexListCtrl* list, const QString& number)
    {
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = list->topLevelItem(row);
            if (item->text(CSpoolexListCtrl::Job) == number)
                item->setSelected(true);
        }
    }

    SpoolexUiBed bed;
};

TEST_F(JobViewTest, ListShowsEveryJobWithItsColumns)
{
    CPrintQueue* queue = bed.queue(QStringLiteral("laser"), kHeld);
    ASSERT_TRUE(bed.addJob(queue, 7, "alice", 1234));
    auto view = makeView();
    const CSpoolexListCtrl* list = view->List();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = list->topLevelItem(0);
    EXPECT_EQ(row->text(CSpoolexListCtrl::Printer), QStringLiteral("laser"));
    EXPECT_EQ(row->text(CSpoolexListCtrl::Owner), QStringLiteral("alice"));
    EXPECT_EQ(row->text(CSpoolexListCtrl::Job), QStringLiteral("7"));
    // The source names of the data files (N lines), not their spool names.
    EXPECT_EQ(row->text(CSpoolexListCtrl::Files), QStringLiteral("report007.txt"));
    EXPECT_EQ(row->text(CSpoolexListCtrl::TotalSize), QStringLiteral("1234"));
    // Only the length of the creation time is compared, not the time itself.
    EXPECT_EQ(row->text(CSpoolexListCtrl::CreatedOn).size(), 19);
    EXPECT_EQ(row->text(CSpoolexListCtrl::Status), LoadResourceString(spoolex_strings::IDS_STATE_HELD));
    // The order before any column click: creation time, ascending.
    EXPECT_EQ(list->SortColumn(), CSpoolexListCtrl::CreatedOn);
    EXPECT_TRUE(list->Ascending());
}

TEST_F(JobViewTest, JobChangedRewritesTheRowAndJobRemovedDeletesIt)
{
    CPrintQueue* queue = bed.queue(QStringLiteral("laser"), kHeld);
    CPrintJob* job = bed.addJob(queue, 3);
    ASSERT_TRUE(job);
    ASSERT_TRUE(bed.addJob(queue, 4));
    auto view = makeView();
    const CSpoolexListCtrl* list = view->List();

    // The state change posts 1244 to the view; the row shows the new state once it arrives.
    bed.app->SetJobState(job, CPrintJob::Paused);
    EXPECT_EQ(list->FindRowOfNumber(3)->text(CSpoolexListCtrl::Status),
              LoadResourceString(spoolex_strings::IDS_STATE_HELD));
    bed.app->PumpMessages();
    EXPECT_EQ(list->FindRowOfNumber(3)->text(CSpoolexListCtrl::Status),
              LoadResourceString(spoolex_strings::IDS_STATE_PAUSED));

    // The last argument true has the view told of the removal. ANewJobTakesItsPlaceAsOneRow passes
    // false there, and the rows of the removed jobs stay in the list.
    ASSERT_TRUE(bed.app->RemoveJob(QStringLiteral("laser"), 3, nullptr, true));
    bed.app->PumpMessages();
    EXPECT_EQ(column(list, CSpoolexListCtrl::Job), QStringList{QStringLiteral("4")});

    // A number no row shows is not handled.
    EXPECT_EQ(view->send(CSpoolexApp::WM_JOB_REMOVED, 99), 0);
    EXPECT_EQ(view->send(CSpoolexApp::WM_JOB_CHANGED, 99), 0);
    // Job 4 still has its row, so the same message that gave 0 for job 99 gives 1 here: the result
    // tells whether a row was found.
    EXPECT_EQ(view->send(CSpoolexApp::WM_JOB_CHANGED, 4), 1);
}

// A message sent by hand carries a number but no queue, so the view takes the topmost row with
// that number. Both jobs still exist in their queues; only a row goes.
TEST_F(JobViewTest, SameNumberInTwoQueuesAddressesTheFirstRow)
{
    CPrintQueue* first = bed.queue(QStringLiteral("alpha"), kHeld);
    CPrintQueue* second = bed.queue(QStringLiteral("beta"), kHeld);
    ASSERT_TRUE(bed.addJob(first, 5));
    ASSERT_TRUE(bed.addJob(second, 5));
    auto view = makeView();
    CSpoolexListCtrl* list = view->List();
    // Sorted by printer, alpha stands above beta, which settles which of the two rows numbered 5
    // is the first. SetSortColumn chooses the order and SortRows then applies it.
    list->SetSortColumn(CSpoolexListCtrl::Printer);
    list->SortRows();
    EXPECT_EQ(view->send(CSpoolexApp::WM_JOB_REMOVED, 5), 1);
    EXPECT_EQ(column(list, CSpoolexListCtrl::Printer), QStringList{QStringLiteral("beta")});
}

// The application's messages name the job's queue: with a job of one number in each of two
// queues, a change or a removal reaches that queue's row, whichever row comes first. A list
// sorted by Status moves a row whose state changed to its place.
TEST_F(JobViewTest, AChangeReachesTheRowOfItsQueueAndKeepsTheSortOrder)
{
    CPrintQueue* alpha = bed.queue(QStringLiteral("alpha"), kHeld);
    CPrintQueue* beta = bed.queue(QStringLiteral("beta"), kHeld);
    ASSERT_TRUE(bed.addJob(alpha, 5));
    CPrintJob* betaJob = bed.addJob(beta, 5);
    ASSERT_TRUE(betaJob);
    CPrintJob* other = bed.addJob(beta, 6);
    ASSERT_TRUE(other);
    auto view = makeView();
    CSpoolexListCtrl* list = view->List();
    list->SetSortColumn(CSpoolexListCtrl::Status);
    list->SortRows();
    // Gives each row as printer, number and state in one text, such as "beta 5" and its state, so
    // one comparison checks both the place of a row and that the right one changed. The owner is
    // left out and is checked on its own at the end.
    const auto rows = [&] {
        QStringList texts;
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = list->topLevelItem(row);
            texts.append(item->text(CSpoolexListCtrl::Printer) + u' '
                         + item->text(CSpoolexListCtrl::Job) + u' '
                         + item->text(CSpoolexListCtrl::Status));
        }
        return texts;
    };
    const QString held = LoadResourceString(spoolex_strings::IDS_STATE_HELD);
    const QString paused = LoadResourceString(spoolex_strings::IDS_STATE_PAUSED);

    // beta's job 5 pauses: its row, not alpha's, changes, and moves before the held rows.
    list->topLevelItem(2)->setSelected(true);
    bed.app->SetJobState(betaJob, CPrintJob::Paused);
    bed.app->PumpMessages();
    EXPECT_EQ(rows(), (QStringList{"beta 5 " + paused, "alpha 5 " + held, "beta 6 " + held}));
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front()->text(CSpoolexListCtrl::Printer), u"beta");

    // alpha's job 5 goes: beta's stays.
    ASSERT_TRUE(bed.app->RemoveJob(QStringLiteral("alpha"), 5, nullptr, true));
    bed.app->PumpMessages();
    EXPECT_EQ(rows(), (QStringList{"beta 5 " + paused, "beta 6 " + held}));

    // Removed, and another job of that queue and number there before the message came: one row
    // for it.
    ASSERT_TRUE(bed.app->RemoveJob(QStringLiteral("beta"), 6, nullptr, true));
    ASSERT_TRUE(bed.addJob(beta, 6, "carol"));
    view->AddJobRow(*bed.app->FindJob(QStringLiteral("beta"), 6));
    // The removal message of the old job 6 arrives only now, when a new job has the same queue and
    // number. It must not take the new job's row away, and the old row must not stay beside it.
    bed.app->PumpMessages();
    EXPECT_EQ(rows(), (QStringList{"beta 5 " + paused, "beta 6 " + held}));
    // Queue, number and state are the same for the old and the new job 6, so only the owner shows
    // that the row belongs to the new one.
    EXPECT_EQ(list->topLevelItem(1)->text(CSpoolexListCtrl::Owner), u"carol");
}

TEST_F(JobViewTest, ColumnClicksSortAndReverse)
{
    CPrintQueue* queue = bed.queue(QStringLiteral("laser"), kHeld);
    // The numbers tell a numeric sort from a text sort: as text, "12" would come before "2". The
    // owners do the same for case: by character code, "Bob" would come before "alice".
    for (const auto& [number, user] : {std::pair{12, "carol"}, {2, "alice"}, {30, "Bob"}})
        ASSERT_TRUE(bed.addJob(queue, number, user));
    auto view = makeView();
    CSpoolexListCtrl* list = view->List();

    // The list starts sorted by creation time, so the first click on Job changes the column and
    // sorts ascending. The second click finds Job already chosen and only turns the direction
    // round.
    list->OnColumnClick(CSpoolexListCtrl::Job);
    EXPECT_EQ(column(list, CSpoolexListCtrl::Job),
              (QStringList{QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("30")}));
    list->OnColumnClick(CSpoolexListCtrl::Job);
    EXPECT_FALSE(list->Ascending());
    EXPECT_EQ(column(list, CSpoolexListCtrl::Job),
              (QStringList{QStringLiteral("30"), QStringLiteral("12"), QStringLiteral("2")}));
    // Another column sorts ascending again; names compare without regard to case.
    list->OnColumnClick(CSpoolexListCtrl::Owner);
    EXPECT_TRUE(list->Ascending());
    EXPECT_EQ(column(list, CSpoolexListCtrl::Owner),
              (QStringList{QStringLiteral("alice"), QStringLiteral("Bob"),
                           QStringLiteral("carol")}));
}

// A new job is one row more, in the place the sort gives it: the list is as a refill would make
// it, whichever column and direction it is sorted by, rows of equal keys in the order of the
// jobs; a row whose job has gone (its removal not shown yet) is passed over.
TEST_F(JobViewTest, ANewJobTakesItsPlaceAsOneRow)
{
    CPrintQueue* queue = bed.queue(QStringLiteral("laser"), kHeld);
    CPrintQueue* other = bed.queue(QStringLiteral("Alpha"), kHeld);
    // Job 50 stays through all the cases, so each new row has at least one other row to be placed
    // against.
    ASSERT_TRUE(bed.addJob(queue, 50, "mallory"));
    // Each case sets a column and a direction before any row is added. Printer has only two values
    // here, so that case depends mostly on how equal keys are ordered.
    const struct
    {
        int column;
        bool ascending;
    } cases[] = {{CSpoolexListCtrl::CreatedOn, true}, {CSpoolexListCtrl::Job, true},
                 {CSpoolexListCtrl::Job, false},      {CSpoolexListCtrl::Owner, true},
                 {CSpoolexListCtrl::Printer, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.column << (c.ascending ? " ascending" : " descending"));
        auto view = makeView();
        CSpoolexListCtrl* list = view->List();
        list->SetSortColumn(c.column, c.ascending);
        list->SortRows();
        // Odd numbers go to Alpha and even ones to laser. Sorted by owner, 2 and 7 are both alice
        // and 50 and 51 both mallory, each pair split over the two queues, so the order of equal
        // keys is tested across queues too.
        const std::pair<int, const char*> added[] = {{12, "carol"}, {2, "alice"}, {30, "Bob"},
                                                     {7, "alice"}, {51, "mallory"}};
        for (const auto& [number, user] : added) {
            CPrintJob* job = bed.addJob(number % 2 ? other : queue, number, user);
            ASSERT_TRUE(job);
            view->AddJobRow(*job);
        }
        const QStringList inserted = column(list, CSpoolexListCtrl::Job);
        // The refill supplies the expected order. This proves that inserting and refilling agree;
        // that the sort itself is right is the matter of ColumnClicksSortAndReverse.
        view->RefreshJobList();
        EXPECT_EQ(inserted, column(list, CSpoolexListCtrl::Job));

        // Jobs gone without their rows: the new job's row goes among the others where a refill
        // puts it.
        for (const int number : {12, 30})
            ASSERT_TRUE(bed.app->RemoveJob(QStringLiteral("laser"), number, nullptr, false));
        // Rows 12 and 30 now have no job behind them, and finding the place of job 14 has to get
        // past them.
        view->AddJobRow(*bed.addJob(queue, 14, "dave"));
        QStringList shown = column(list, CSpoolexListCtrl::Job);
        // Job 50, the five added and job 14 make seven rows, the two without a job included. Those
        // two are then struck from the copy, since the refill lists only the five jobs that still
        // exist.
        EXPECT_EQ(shown.size(), 7);
        shown.removeAll(QStringLiteral("12"));
        shown.removeAll(QStringLiteral("30"));
        view->RefreshJobList();
        EXPECT_EQ(shown, column(list, CSpoolexListCtrl::Job));
        // Leaves only job 50 for the next case; 12 and 30 went earlier. Without this the next case
        // would add numbers its queues already hold.
        for (const int number : {2, 7, 14, 51})
            bed.app->RemoveJob(number % 2 ? QStringLiteral("Alpha") : QStringLiteral("laser"),
                               number, nullptr, false);
    }
}

TEST_F(JobViewTest, StoredColumnWidthsAreAppliedAndKept)
{
    const QString section = CSpoolexApp::Section(QStringLiteral("Window size"));
    struct Case
    {
        const char* stored;
        QList<int> expected;
    };
    // A stored list shorter than the columns sets the first ones only: "11,22,33" gives columns 0
    // to 2 their widths, and columns 3 to 6 keep their defaults of 192, 64, 128 and 64.
    const Case cases[] = {
        {"10,20,30,40,50,60,70", {10, 20, 30, 40, 50, 60, 70}},
        {"11,22,33", {11, 22, 33, 192, 64, 128, 64}},
        {"", {96, 96, 32, 192, 64, 128, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Must come before makeView, as the stored widths are applied while the view is being
        // made.
        bed.app->WriteProfileStringEx(section, QStringLiteral("ColumnWidths"),
                                      QString::fromLatin1(c.stored));
        auto view = makeView();
        QList<int> widths;
        for (int index = 0; index < CSpoolexListCtrl::ColumnCount; ++index)
            widths.append(view->List()->columnWidth(index));
        EXPECT_EQ(widths, c.expected);
        view->List()->setColumnWidth(0, 123);
        // The widths are written when the view goes, so it is destroyed here, before the profile
        // is read back. Column 0 was set to 123, hence the text starting with "123,".
        view.reset();
        EXPECT_TRUE(bed.app->GetProfileStringEx(section, QStringLiteral("ColumnWidths"))
                        .startsWith(QStringLiteral("123,")));
    }
}

TEST_F(JobViewTest, DeleteAsksAndRemovesOnlyTheChosenJobsWithTheirFiles)
{
    CPrintQueue* queue = bed.queue(QStringLiteral("laser"), kHeld);
    ASSERT_TRUE(bed.addJob(queue, 1));
    ASSERT_TRUE(bed.addJob(queue, 2));
    auto view = makeView();
    select(view->List(), QStringLiteral("1"));

    {
        testsupport::ScriptedMessageBoxes boxes{platform::IDNO};
        // The command returns true although the answer is No: the result says that it was handled,
        // not that jobs were deleted.
        EXPECT_TRUE(view->onCommand(CSpoolexChildView::ID_DELETE_JOBS, 0, nullptr));
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text,
                  LoadResourceString(spoolex_strings::IDS_CONFIRM_DELETE_JOBS));
    }
    EXPECT_EQ(view->List()->topLevelItemCount(), 2);

    testsupport::ScriptedMessageBoxes boxes{platform::IDYES};
    // The selection is made again so that the second run does not depend on what a refused delete
    // leaves selected.
    select(view->List(), QStringLiteral("1"));
    EXPECT_TRUE(view->onCommand(CSpoolexChildView::ID_DELETE_JOBS, 0, nullptr));
    // No messages are pumped in between: the row is gone by the time the command returns.
    EXPECT_EQ(column(view->List(), CSpoolexListCtrl::Job), QStringList{QStringLiteral("2")});
    EXPECT_EQ(queue->FindJob(1), nullptr);
    // The spool file names carry the job number, so A001 belongs to job 1 and A002 to job 2. Both
    // files of job 1 must be gone, while job 2 keeps its data file.
    EXPECT_FALSE(SpoolTestBed::exists(queue->GetDataSpoolPath(QStringLiteral("dfA001h"))));
    EXPECT_FALSE(SpoolTestBed::exists(queue->GetControlSpoolPath(QStringLiteral("cfA001h"))));
    EXPECT_TRUE(SpoolTestBed::exists(queue->GetDataSpoolPath(QStringLiteral("dfA002h"))));
}

TEST_F(JobViewTest, SelectionCommandsFollowTheRows)
{
    CPrintQueue* queue = bed.queue(QStringLiteral("laser"), kHeld);
    ASSERT_TRUE(bed.addJob(queue, 1));
    ASSERT_TRUE(bed.addJob(queue, 2));
    auto view = makeView();
    bool enabled = true;
    // The result tells whether the view knows the command; the state comes back in the second
    // argument. That starts as true, so the false checked next was written by the call.
    ASSERT_TRUE(view->IsCommandEnabled(CSpoolexChildView::ID_FILE_PRINT, enabled));
    EXPECT_FALSE(enabled);
    view->onCommand(CSpoolexChildView::ID_SELECT_ALL, 0, nullptr);
    EXPECT_EQ(view->List()->selectedItems().size(), 2);
    // Two rows are selected now. Viewing a file needs a single job, while deleting takes several.
    view->IsCommandEnabled(CSpoolexChildView::ID_VIEW_CONTROL_FILE, enabled);
    EXPECT_FALSE(enabled);
    view->IsCommandEnabled(CSpoolexChildView::ID_DELETE_JOBS, enabled);
    EXPECT_TRUE(enabled);

    // Print sets each chosen job ready, which hands it to the printer thread.
    view->onCommand(CSpoolexChildView::ID_FILE_PRINT, 0, nullptr);
    // Both jobs were held by their queue; the Print command sends them on all the same, one
    // submission for each selected row.
    EXPECT_EQ(bed.app->submitted.size(), 2u);

    view->onCommand(CSpoolexChildView::ID_DESELECT, 0, nullptr);
    EXPECT_TRUE(view->List()->selectedItems().isEmpty());
}

TEST_F(JobViewTest, ViewingTheSpoolFilesOfTheOneChosenJob)
{
    CPrintQueue* queue = bed.queue(QStringLiteral("laser"), kHeld);
    ASSERT_TRUE(bed.addJob(queue, 9));
    auto view = makeView();
    QStringList opened;
    // Collects the paths instead of opening them, so no viewer starts. The order of the list is
    // the order of the two commands.
    view->openFile = [&](const QString& path) { opened.append(path); };
    select(view->List(), QStringLiteral("9"));
    view->onCommand(CSpoolexChildView::ID_VIEW_CONTROL_FILE, 0, nullptr);
    view->onCommand(CSpoolexChildView::ID_VIEW_DATA_FILE, 0, nullptr);
    EXPECT_EQ(opened, (QStringList{queue->GetControlSpoolPath(QStringLiteral("cfA009h")),
                                   queue->GetDataSpoolPath(QStringLiteral("dfA009h"))}));
}

TEST_F(JobViewTest, PortInUseIsReportedAndTheViewWorksOn)
{
    platform::CommandTarget sink;
    CListenSocket holder(&sink, CListenSocket::kListenNotifyId, bed.app.get());
    // The port must be taken before the view is made, because the view tries to listen while it
    // initialises. If this fails, the rest of the test would prove nothing, so it stops here.
    ASSERT_TRUE(holder.Listen(static_cast<unsigned>(bed.app->Port())));
    testsupport::ScriptedMessageBoxes boxes;
    auto view = makeView();
    // makeView has already checked that Initialise returned true, so a port in use costs the view
    // its listener but not its start. The same text must appear in one message box and in the log.
    EXPECT_EQ(view->Listener(), nullptr);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text,
              QStringLiteral("Port %1 is in use by another application.").arg(bed.app->Port()));
    EXPECT_TRUE(bed.logText().contains(boxes.requests()[0].text));
}

} // namespace
