// The queue setup dialog: the checks of a new queue's name, the working copy written back by
// Apply and OK, the printer list's disk-file choices, the printer set-up dialog and the default
// queue.
#include "common/ResourceText.h"
#include "common/printing/PrinterDevMode.h"
#include "common/printing/Printers.h"
#include "common/printing/PrintSetupPrompt.h"
#include "common/ControlId.h"
#include "platform/ModalDialog.h"
#include "spoolex/SpoolexStrings.h"
#include "spoolex/ui/CSetupDialog.h"
#include "termora/dialogs/PrinterFontDialog.h"
#include "spoolex/ui/QueueNames.h"
#include "spoolex/ui/tests/SpoolexUiBed.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cerrno>

using namespace spoolex_strings;

namespace {

// Replaces the dialog's static printer lister with one that gives two fixed names and success, so
// the tests depend on no print server. The hook is static and would outlive the test, so the
// destructor puts the original back; a test may therefore assign its own lister without restoring
// it.
class SetupDialogTest : public ::testing::Test
{
protected:
    SetupDialogTest()
    {
        m_previousLister = CSetupDialog::printerLister;
        CSetupDialog::printerLister = [](QStringList& names) {
            names = {QStringLiteral("Laser"), QStringLiteral("Inkjet")};
            return 0;
        };
        // With no queues the dialog proposes one named after this printer; tests that need the
        // opposite case clear it first.
        bed.app->defaultPrinter = QStringLiteral("Laser");
    }
    ~SetupDialogTest() override
    {
        CSetupDialog::printerLister = m_previousLister;
        // Filled only by fakePrinterSettings, so a test that never calls it leaves the reader
        // untouched.
        if (m_previousReader)
            CSetupDialog::deviceModeReader = m_previousReader;
    }

    // The printers' current settings, as CUPS would give them; each look-up is recorded.
    void fakePrinterSettings()
    {
        // Call this once per test: a second call would save the fake itself as the previous
        // reader. The lambda records into the fixture, so it must not be called once the fixture
        // is gone.
        m_previousReader = CSetupDialog::deviceModeReader;
        CSetupDialog::deviceModeReader = [this](const QString& name,
                                                PrinterDeviceSettings& settings) {
            lookedUp.append(name);
            // Only the two names of the fake lister have settings. Any other name reports failure,
            // though its look-up is still recorded.
            if (name != QStringLiteral("Laser") && name != QStringLiteral("Inkjet"))
                return false;
            settings = PrinterDeviceSettings();
            settings.printerName = name;
            settings.paperSource = QStringLiteral("Tray1");
            // The lower-case "collate" is deliberate input: the print set-up test expects it to be
            // replaced by the stored "Collate", not kept beside it.
            settings.options = {{QStringLiteral("media"), QStringLiteral("iso_a4_210x297mm")},
                                {QStringLiteral("collate"), QStringLiteral("false")}};
            return true;
        };
    }

    // Finds a control by its object name, which is a number as text for the controls used here
    // except the label "printerNote". The result is null when the name or the type does not match,
    // so T must be the control's real class or a base of it.
    template <typename T> static T* child(CSetupDialog& dialog, const char* name)
    {
        return dialog.findChild<T*>(QString::fromLatin1(name));
    }

    SpoolexUiBed bed;
    // The printer names passed to the fake reader, in call order. Empty means that the dialog
    // never asked for a printer's settings.
    QStringList lookedUp;

private:
    std::function<int(QStringList&)> m_previousLister;
    std::function<bool(const QString&, PrinterDeviceSettings&)> m_previousReader;
};

// Answers the printer set-up dialog as the user would: looks at what it offers, changes the
// printer's settings and gives the answer.
class PrintSetupAnswer
{
public:
    // Installs the handler for the lifetime of this object and keeps the previous one for the
    // destructor. The handler captures this, so the object must stay where it is while dialogs may
    // run.
    explicit PrintSetupAnswer(std::function<int(QPrintDialog&)> answer)
    {
        m_previous = platform::setModalDialogHandler([this, answer](QDialog& dialog) {
            auto* print = qobject_cast<QPrintDialog*>(&dialog);
            // Dialogs of other types are cancelled and not counted, so shown is the number of
            // print dialogs alone.
            if (!print)
                return int(QDialog::Rejected);
            ++shown;
            // The name and options are copied out here because the tests look at them after the
            // dialog has closed.
            name = print->objectName();
            options = print->options();
            return answer(*print);
        });
    }
    ~PrintSetupAnswer() { platform::setModalDialogHandler(m_previous); }

    int shown = 0;
    QString name;
    QAbstractPrintDialog::PrintDialogOptions options;

private:
    platform::ModalDialogHandler m_previous;
};

// Runs the check with one queue, "laser", present. Each row holds the typed text, the expected
// message number (0 for accepted) and the name as the call leaves it, since the argument is
// changed in place.
TEST_F(SetupDialogTest, NewQueueNameChecks)
{
    bed.queue(QStringLiteral("laser"));
    struct Case
    {
        const char* typed;
        std::uint16_t refusal;
        const char* name;
    };
    // "LASER" passes beside "laser" because names are compared with case. "x..y" is refused
    // because ".." counts anywhere in the name, not just alone. Three blanks are trimmed to
    // nothing first, so they are refused as no file name and not for white space.
    const Case cases[] = {
        {"office", 0, "office"},
        {"office  \t", 0, "office"},
        {"LASER", 0, "LASER"},
        {"laser", IDS_QUEUE_EXISTS, "laser"},
        {"my queue", IDS_QUEUE_NAME_WHITE_SPACE, "my queue"},
        {" lead", IDS_QUEUE_NAME_WHITE_SPACE, " lead"},
        {"a:b", IDS_QUEUE_NAME_NOT_FILE_NAME, "a:b"},
        {"a/b", IDS_QUEUE_NAME_NOT_FILE_NAME, "a/b"},
        {"a\\b", IDS_QUEUE_NAME_NOT_FILE_NAME, "a\\b"},
        {"..", IDS_QUEUE_NAME_NOT_FILE_NAME, ".."},
        {"x..y", IDS_QUEUE_NAME_NOT_FILE_NAME, "x..y"},
        {"", IDS_QUEUE_NAME_NOT_FILE_NAME, ""},
        {"   ", IDS_QUEUE_NAME_NOT_FILE_NAME, ""},
        {"tab\x01", IDS_QUEUE_NAME_NOT_FILE_NAME, "tab\x01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QString name = QString::fromLatin1(c.typed);
        EXPECT_EQ(queue_names::CheckNewQueueName(*bed.app, name), c.refusal);
        EXPECT_EQ(name, QString::fromLatin1(c.name));
    }
}

// Queues three answers: the first two are refused for different reasons and the third passes, so
// two message boxes and three dialogs are expected, in that order.
TEST_F(SetupDialogTest, NameDialogAsksAgainUntilTheNameIsUsable)
{
    bed.queue(QStringLiteral("laser"));
    testsupport::ScriptedDialogs dialogs;
    dialogs.push(QDialog::Accepted, {{QStringLiteral("name"), QStringLiteral("../etc")}});
    dialogs.push(QDialog::Accepted, {{QStringLiteral("name"), QStringLiteral("laser")}});
    dialogs.push(QDialog::Accepted, {{QStringLiteral("name"), QStringLiteral("office")}});
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_EQ(queue_names::AskNewQueueName(*bed.app, nullptr), QStringLiteral("office"));
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[0].text, LoadResourceString(IDS_QUEUE_NAME_NOT_FILE_NAME));
    // The refusal text is formatted with the name, which shows in this message; the text for a bad
    // file name comes through the formatting unchanged.
    EXPECT_EQ(boxes.requests()[1].text,
              QStringLiteral("Queue 'laser' already exists. Please choose another name."));
    ASSERT_EQ(dialogs.shown().size(), 3u);
    // The refused text is offered again.
    EXPECT_EQ(dialogs.shown()[1].fields.value(QStringLiteral("name")), QStringLiteral("../etc"));

    // The empty string can stand for a cancel because the check never accepts an empty name.
    testsupport::ScriptedDialogs cancelled{QDialog::Rejected};
    EXPECT_TRUE(queue_names::AskNewQueueName(*bed.app, nullptr).isEmpty());
}

// Without queues the dialog opens already modified, holding a proposal named after the default
// printer, so OK creates that queue with no edit by the user.
TEST_F(SetupDialogTest, WithoutQueuesOkCreatesTheDefaultQueue)
{
    ASSERT_TRUE(bed.app->Queues().empty());
    CSetupDialog dialog(*bed.app, QString());
    EXPECT_TRUE(dialog.IsModified());
    EXPECT_TRUE(child<QPushButton>(dialog, "1001")->isEnabled());
    EXPECT_EQ(child<QComboBox>(dialog, "1002")->currentText(), QStringLiteral("Laser"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_NE(bed.app->FindQueue(QStringLiteral("Laser")), nullptr);
    // The new name must also be in the stored list of queues, not only among the queues in memory.
    EXPECT_EQ(bed.app->GetProfileStringEx(CSpoolexApp::Section(QStringLiteral("Queues")),
                                          QStringLiteral("Names")),
              QStringLiteral("Laser"));
}

// With neither a queue nor a default printer there is no name to propose, so OK has to ask for
// one. The disk-file choice and its file name are filled in first, which leaves the queue's name
// as the only thing missing.
TEST_F(SetupDialogTest, WithoutQueuesAndPrintersOkAsksForTheName)
{
    bed.app->defaultPrinter.clear();
    ASSERT_TRUE(bed.app->Queues().empty());
    CSetupDialog dialog(*bed.app, QString());
    dialog.OnPrinterSelected(LoadResourceString(IDS_DISK_FILE_CREATE));
    child<QLineEdit>(dialog, "1741")->setText(QStringLiteral("/tmp/$JOBNO.txt"));
    {
        // Without a name nothing is created and the dialog stays.
        testsupport::ScriptedDialogs cancelled{QDialog::Rejected};
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(bed.app->Queues().empty());
    }
    // The same dialog object is accepted a second time: the cancelled question must have left it
    // usable, with the disk-file choice still in place.
    testsupport::ScriptedDialogs dialogs;
    dialogs.push(QDialog::Accepted, {{QStringLiteral("name"), QStringLiteral("files")}});
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const CPrintQueue* queue = bed.app->FindQueue(QStringLiteral("files"));
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(bed.app->Queues().size(), 1u);
    // Its own spool folder, not the data folder.
    EXPECT_EQ(queue->SpoolFolder(), bed.dataFolder() + QStringLiteral("files/"));
    EXPECT_NE(queue->Options() & CPrintQueue::DiskFile, 0u);
    EXPECT_EQ(child<QComboBox>(dialog, "1002")->currentText(), QStringLiteral("files"));
}

// No print server: the dialog says so beside the printer list, without a message box, each time
// it opens, and the disk-file choices still make a queue.
TEST_F(SetupDialogTest, WithoutPrintServerTheListSaysOnlyDiskFilesCanBeMade)
{
    // Points the CUPS client at a local port where no server is expected. The next line swaps the
    // fixture's fake for the real lister, so that the failed connection itself is what the dialog
    // has to handle.
    EnvironmentGuard server("CUPS_SERVER", QByteArray("127.0.0.1:1"));
    CSetupDialog::printerLister = &EnumPrinterNames;
    bed.queue(QStringLiteral("laser"));
    testsupport::ScriptedMessageBoxes boxes;
    // Two rounds, because a note given only at the first opening would pass a single one.
    for (int opened = 0; opened < 2; ++opened) {
        CSetupDialog dialog(*bed.app, QStringLiteral("laser"));
        // In Qt a child of a window that is not shown never counts as visible, so the dialog must
        // be shown before the note is checked.
        dialog.show();
        auto* note = child<QLabel>(dialog, "printerNote");
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text(),
                  QStringLiteral("No print server answers: only disk-file queues can be made."));
        // The disk-file choices, and the queue's own printer: no error text among them.
        auto* printers = child<QComboBox>(dialog, "1017");
        EXPECT_EQ(printers->itemText(0), LoadResourceString(IDS_DISK_FILE_CREATE));
        EXPECT_EQ(printers->itemText(1), LoadResourceString(IDS_DISK_FILE_APPEND));
        // findText gives -1 when no entry contains the text, so an error message added to the list
        // as if it were a printer would fail here.
        EXPECT_EQ(printers->findText(QStringLiteral("EnumPrinters"), Qt::MatchContains), -1);
    }
    EXPECT_TRUE(boxes.requests().empty());
}

// Any other refusal is named in the same place; with printers the note is hidden.
TEST_F(SetupDialogTest, PrinterListNoteNamesOtherErrorsAndHidesWithPrinters)
{
    bed.queue(QStringLiteral("laser"));
    {
        // The fixture's lister is still in place here and returns two printers without an error,
        // so the note has to stay hidden.
        CSetupDialog dialog(*bed.app, QStringLiteral("laser"));
        dialog.show();
        EXPECT_FALSE(child<QLabel>(dialog, "printerNote")->isVisible());
    }
    // Reports failure with a non-zero errno and the message as the list's only entry. The dialog
    // has to go by the return value: the entry belongs in the note and not among the printers.
    CSetupDialog::printerLister = [](QStringList& names) {
        names = {QStringLiteral("EnumPrinters error: Input/output error")};
        return EIO;
    };
    testsupport::ScriptedMessageBoxes boxes;
    CSetupDialog dialog(*bed.app, QStringLiteral("laser"));
    dialog.show();
    EXPECT_EQ(child<QLabel>(dialog, "printerNote")->text(),
              QStringLiteral("EnumPrinters error: Input/output error"));
    EXPECT_EQ(child<QComboBox>(dialog, "1017")->findText(QStringLiteral("EnumPrinters"),
                                                         Qt::MatchContains),
              -1);
    EXPECT_TRUE(boxes.requests().empty());
}

// Walks through the three kinds of target in one dialog, so that each choice also has to undo the
// bits and the field state left by the one before.
TEST_F(SetupDialogTest, DiskFileChoicesSetTheirBitsAndTheFileName)
{
    bed.queue(QStringLiteral("laser"));
    CSetupDialog dialog(*bed.app, QStringLiteral("laser"));
    auto* fileName = child<QLineEdit>(dialog, "1741");
    EXPECT_FALSE(fileName->isEnabled());

    dialog.OnPrinterSelected(LoadResourceString(IDS_DISK_FILE_CREATE));
    // Two bits hold three states: create sets both, append sets DiskFile alone, and a real printer
    // sets neither. Masking with both is what shows a CreateDiskFile bit left over when the choice
    // goes from create to append.
    const std::uint32_t both = CPrintQueue::DiskFile | CPrintQueue::CreateDiskFile;
    EXPECT_EQ(dialog.WorkingCopy().Options() & both, both);
    EXPECT_TRUE(fileName->isEnabled());

    dialog.OnPrinterSelected(LoadResourceString(IDS_DISK_FILE_APPEND));
    EXPECT_EQ(dialog.WorkingCopy().Options() & both, std::uint32_t(CPrintQueue::DiskFile));

    dialog.OnPrinterSelected(QStringLiteral("Inkjet"));
    EXPECT_EQ(dialog.WorkingCopy().Options() & both, 0u);
    EXPECT_EQ(dialog.WorkingCopy().PrinterName(), QStringLiteral("Inkjet"));
    EXPECT_FALSE(fileName->isEnabled());
}

// OK has to check the file name before it touches the queue, and the refusal must leave the dialog
// usable: the same object is accepted again once the name is there.
TEST_F(SetupDialogTest, DiskFileWithoutFileNameStaysOpenAndWritesNothing)
{
    CPrintQueue* queue = bed.queue(QStringLiteral("laser"));
    queue->Save();
    CSetupDialog dialog(*bed.app, QStringLiteral("laser"));
    dialog.OnPrinterSelected(LoadResourceString(IDS_DISK_FILE_CREATE));
    testsupport::ScriptedMessageBoxes boxes;
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, LoadResourceString(IDS_ENTER_FILE_NAME));
    // This reads the app's queue and not the working copy, which already has the bit from the
    // choice above.
    EXPECT_EQ(queue->Options() & CPrintQueue::DiskFile, 0u);

    // With a name the queue takes the settings.
    child<QLineEdit>(dialog, "1741")->setText(QStringLiteral("/tmp/out.txt"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_NE(queue->Options() & CPrintQueue::DiskFile, 0u);
    EXPECT_EQ(queue->PrinterFileName(), QStringLiteral("/tmp/out.txt"));
}

// DefaultQueue belongs to one queue at a time, so applying it to "fresh" has to change "old" as
// well, a queue that the dialog is not showing.
TEST_F(SetupDialogTest, ApplyingTheDefaultBitClearsItOnTheOtherQueue)
{
    CPrintQueue* old = bed.queue(QStringLiteral("old"),
                                 CPrintQueue::kDefaultOptions | CPrintQueue::DefaultQueue);
    CPrintQueue* fresh = bed.queue(QStringLiteral("fresh"));
    CSetupDialog dialog(*bed.app, QStringLiteral("fresh"));
    // click() acts as the user does and emits clicked; setChecked would change the box without
    // that signal.
    child<QCheckBox>(dialog, "1747")->click();
    ASSERT_TRUE(dialog.ApplyChanges());
    EXPECT_NE(fresh->Options() & CPrintQueue::DefaultQueue, 0u);
    EXPECT_EQ(old->Options() & CPrintQueue::DefaultQueue, 0u);
    EXPECT_EQ(bed.app->GetDefaultQueue(), fresh);
}

// Leaving a changed queue asks first. The scripted yes must write the change to the first queue
// before the working copy is replaced by the second, or the edit would be lost.
TEST_F(SetupDialogTest, SwitchingQueuesOffersToSaveTheChanges)
{
    CPrintQueue* first = bed.queue(QStringLiteral("first"));
    bed.queue(QStringLiteral("second"));
    CSetupDialog dialog(*bed.app, QStringLiteral("first"));
    // This box changes PausePrinting, as the check on the first queue shows; any edit would do to
    // make the dialog ask.
    child<QCheckBox>(dialog, "1020")->click();
    testsupport::ScriptedMessageBoxes boxes{platform::IDYES};
    dialog.OnQueueSelected(QStringLiteral("second"));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, QStringLiteral("Save changes to first?"));
    EXPECT_NE(first->Options() & CPrintQueue::PausePrinting, 0u);
    EXPECT_EQ(dialog.WorkingCopy().GetName(), QStringLiteral("second"));
}

// The queue holds lines per inch in hundredths: a typed 8 is stored as 800, and the untouched
// value reads 600. Of the refused texts, 0 and 21 lie outside the range and "x" is no number; each
// gives one message and leaves 600 in place.
TEST_F(SetupDialogTest, LinesPerInchOutOfRangeChangesNothing)
{
    // UseLinesPerInch is set from the start so that the field is enabled and its text counts.
    CPrintQueue* queue = bed.queue(QStringLiteral("laser"),
                                   CPrintQueue::kDefaultOptions | CPrintQueue::UseLinesPerInch);
    CSetupDialog dialog(*bed.app, QStringLiteral("laser"));
    auto* value = child<QLineEdit>(dialog, "1745");
    ASSERT_TRUE(value->isEnabled());
    for (const char* text : {"0", "21", "x"}) {
        SCOPED_TRACE(text);
        value->setText(QString::fromLatin1(text));
        testsupport::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(dialog.ApplyChanges());
        EXPECT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(queue->LinesPerInch(), 600);
    }
    value->setText(QStringLiteral("8"));
    // Qt emits textEdited for typing but not for setText, so the test emits it to let the dialog
    // take the new value as an edit.
    value->textEdited(value->text());
    ASSERT_TRUE(dialog.ApplyChanges());
    EXPECT_EQ(queue->LinesPerInch(), 800);
}

// A spool folder belongs to one queue: the folder of another queue, given to a queue or to a new
// one, is refused with the reason, the dialog stays open, and the queue keeps its own folder.
TEST_F(SetupDialogTest, AnotherQueuesSpoolFolderIsRefused)
{
    // The folder is taken from a real queue, so the refusal has to come from comparing queues and
    // not from a path that is bad in itself.
    const QString taken = bed.queue(QStringLiteral("first"))->SpoolFolder();
    CPrintQueue* second = bed.queue(QStringLiteral("second"));
    second->Save();
    // Kept to show at the end that neither refused attempt changed the second queue's folder.
    const QString own = second->SpoolFolder();
    const QString refusal = QStringLiteral("The folder %1 is the spool folder of queue first. A "
                                           "spool folder belongs to one queue: choose another "
                                           "folder for queue %2.");
    // Both rounds open the dialog on "second". In the new-queue round OnNewQueue then turns the
    // working copy into "third", so the expected message names "third" instead.
    for (const bool newQueue : {false, true}) {
        SCOPED_TRACE(newQueue ? "a new queue" : "a queue");
        CSetupDialog dialog(*bed.app, QStringLiteral("second"));
        if (newQueue) {
            testsupport::ScriptedDialogs dialogs;
            dialogs.push(QDialog::Accepted, {{QStringLiteral("name"), QStringLiteral("third")}});
            dialog.OnNewQueue();
        }
        child<QLineEdit>(dialog, "1019")->setText(taken);
        // Created after OnNewQueue, so the count covers only what OK shows.
        testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text,
                  refusal.arg(taken, newQueue ? QStringLiteral("third") : QStringLiteral("second")));
    }
    EXPECT_EQ(second->SpoolFolder(), own);
    // A refused new queue must not be left behind among the app's queues.
    EXPECT_EQ(bed.app->FindQueue(QStringLiteral("third")), nullptr);
}

// OnNewQueue changes only the working copy; the app gets the queue when the changes are applied.
// The look-up before Apply is the one that matters, since a queue created at once would pass the
// later look-up too.
TEST_F(SetupDialogTest, NewQueueIsCreatedOnlyAtApply)
{
    bed.queue(QStringLiteral("laser"));
    CSetupDialog dialog(*bed.app, QStringLiteral("laser"));
    testsupport::ScriptedDialogs dialogs;
    dialogs.push(QDialog::Accepted, {{QStringLiteral("name"), QStringLiteral("office")}});
    dialog.OnNewQueue();
    EXPECT_EQ(dialog.WorkingCopy().GetName(), QStringLiteral("office"));
    EXPECT_EQ(bed.app->FindQueue(QStringLiteral("office")), nullptr);
    ASSERT_TRUE(dialog.ApplyChanges());
    EXPECT_NE(bed.app->FindQueue(QStringLiteral("office")), nullptr);
}

// Follows printer settings along their whole path: the printer's current ones fill the dialog, the
// accepted ones go to the working copy, OK moves them to the queue, and a second queue object
// reads them back from the profile.
TEST_F(SetupDialogTest, PrintSetupStartsFromThePrinterAndStoresTheChoice)
{
    fakePrinterSettings();
    CPrintQueue* queue = bed.queue(QStringLiteral("laser"));
    queue->Save();
    CSetupDialog dialog(*bed.app, QStringLiteral("laser"));
    // If the dialog were modified from the start, the later check that the set-up marks it as
    // modified would prove nothing.
    ASSERT_FALSE(dialog.IsModified());
    // Both start at values that the dialog is not expected to offer, 0 copies and landscape, so an
    // answer that never ran cannot pass for a correct start.
    int initialCopies = 0;
    bool initialLandscape = true;
    PrintSetupAnswer answer([&](QPrintDialog& print) {
        QPrinter& printer = *print.printer();
        // The start values are read before the setters run, because the same QPrinter carries both
        // the offer and the user's answer.
        initialCopies = printer.copyCount();
        initialLandscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setCopyCount(3);
        printer.setCollateCopies(true);
        return int(QDialog::Accepted);
    });
    auto* button = child<QPushButton>(dialog, "1746");
    ASSERT_TRUE(button && button->isEnabled());
    // The checks that follow rely on click() running the scripted dialog to its end before it
    // returns.
    button->click();

    ASSERT_EQ(answer.shown, 1);
    EXPECT_EQ(answer.name, ControlName(kPrintSetupDialogId));
    // Set-up only: no print to file, selection or pages; copies and collation stay.
    EXPECT_FALSE(answer.options & QAbstractPrintDialog::PrintToFile);
    EXPECT_FALSE(answer.options & QAbstractPrintDialog::PrintSelection);
    EXPECT_FALSE(answer.options & QAbstractPrintDialog::PrintPageRange);
    EXPECT_FALSE(answer.options & QAbstractPrintDialog::PrintCurrentPage);
    EXPECT_TRUE(answer.options & QAbstractPrintDialog::PrintCollateCopies);
    // The queue had no settings of its own: the dialog started from the printer's.
    EXPECT_EQ(lookedUp, QStringList{QStringLiteral("Laser")});
    EXPECT_EQ(initialCopies, 1);
    EXPECT_FALSE(initialLandscape);

    EXPECT_TRUE(dialog.IsModified());
    EXPECT_TRUE(child<QPushButton>(dialog, "1001")->isEnabled());
    EXPECT_EQ(child<QComboBox>(dialog, "1017")->currentText(), QStringLiteral("Laser"));
    EXPECT_TRUE(dialog.WorkingCopy().Landscape());
    // Nothing reaches the queue before Apply.
    EXPECT_FALSE(queue->DeviceSettings());

    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // Built afresh under the same name, so it shows what was saved and not what the first object
    // merely holds in memory.
    CPrintQueue reloaded(bed.app.get(), QStringLiteral("laser"));
    for (const CPrintQueue* stored : {static_cast<const CPrintQueue*>(queue),
                                      static_cast<const CPrintQueue*>(&reloaded)}) {
        const std::optional<PrinterDeviceSettings> settings = stored->DeviceSettings();
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->printerName, QStringLiteral("Laser"));
        EXPECT_EQ(settings->orientation, PrinterDeviceSettings::Orientation::Landscape);
        EXPECT_EQ(settings->copies, 3);
        // The tray came from the printer's settings and the scripted answer never touched it, so
        // storing the choice must carry it over.
        EXPECT_EQ(settings->paperSource, QStringLiteral("Tray1"));
        // Collation is stored as "Collate" with "True" in place of the printer's "collate" with
        // "false", while media stays as it was. Comparing the whole list also catches a second
        // collate entry or a changed order.
        const QList<QPair<QString, QString>> options{
            {QStringLiteral("media"), QStringLiteral("iso_a4_210x297mm")},
            {QStringLiteral("Collate"), QStringLiteral("True")}};
        EXPECT_EQ(settings->options, options);
        EXPECT_TRUE(stored->Landscape());
    }
}

// The queue's own settings win over the printer's. Landscape, 2 copies and collation all differ
// from what the fake printer leads to in the test above, so the values offered tell which source
// was used.
TEST_F(SetupDialogTest, PrintSetupStartsFromTheQueueSettingsAndCancelKeepsThem)
{
    fakePrinterSettings();
    CPrintQueue* queue = bed.queue(QStringLiteral("laser"));
    PrinterDeviceSettings stored;
    stored.printerName = QStringLiteral("Laser");
    stored.orientation = PrinterDeviceSettings::Orientation::Landscape;
    stored.copies = 2;
    stored.options = {{QStringLiteral("Collate"), QStringLiteral("True")}};
    queue->SetPrinter(QStringLiteral("Laser"), PrinterDevModeToBytes(stored));
    queue->Save();
    // Kept as bytes, so that the comparison after the cancel covers the complete settings and not
    // just the fields looked at here.
    const QByteArray before = queue->DevMode();

    CSetupDialog dialog(*bed.app, QStringLiteral("laser"));
    int copies = 0;
    bool landscape = false;
    bool collate = false;
    PrintSetupAnswer answer([&](QPrintDialog& print) {
        QPrinter& printer = *print.printer();
        copies = printer.copyCount();
        landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
        collate = printer.collateCopies();
        // Changed and then rejected: the 9 must not reach the working copy.
        printer.setCopyCount(9);
        return int(QDialog::Rejected);
    });
    dialog.OnPrintSetup();
    ASSERT_EQ(answer.shown, 1);
    // No look-up was recorded, so the printer was not asked once the queue had settings of its
    // own.
    EXPECT_TRUE(lookedUp.isEmpty());
    EXPECT_EQ(copies, 2);
    EXPECT_TRUE(landscape);
    EXPECT_TRUE(collate);
    EXPECT_FALSE(dialog.IsModified());
    EXPECT_EQ(dialog.WorkingCopy().DevMode(), before);

    // Another printer from the list drops the settings; a disk file has no printer to set up.
    dialog.OnPrinterSelected(QStringLiteral("Inkjet"));
    EXPECT_FALSE(dialog.WorkingCopy().DeviceSettings());
    EXPECT_TRUE(child<QPushButton>(dialog, "1746")->isEnabled());
    dialog.OnPrinterSelected(LoadResourceString(IDS_DISK_FILE_CREATE));
    EXPECT_FALSE(child<QPushButton>(dialog, "1746")->isEnabled());
}

// The font step offers the text's colour beside the font, starts from the queue's, and keeps
// the one chosen.
TEST_F(SetupDialogTest, FontChangeOffersAndKeepsTheColour)
{
    CPrintQueue* queue = bed.queue(QStringLiteral("laser"));
    // SetFont takes font, size and colour together, so the first two are passed back as they are.
    queue->SetFont(queue->GetFont(), queue->PointSize(), 0x008000); // green
    queue->Save();
    CSetupDialog dialog(*bed.app, QStringLiteral("laser"));
    // A value that is neither the queue's colour nor the chosen one, so a handler that never ran
    // fails the comparison below.
    std::uint32_t offered = 0xFFFFFFFF;
    const platform::ModalDialogHandler previous =
        platform::setModalDialogHandler([&](QDialog& shown) {
            auto* font = dynamic_cast<PrinterFontDialog*>(&shown);
            // Another kind of dialog is cancelled, which leaves offered at its start value and so
            // fails the test.
            if (!font)
                return int(QDialog::Rejected);
            offered = font->SelectedColour();
            font->ColourList()->setCurrentIndex(font->ColourList()->findText(QStringLiteral("Red")));
            return int(QDialog::Accepted);
        });
    auto* button = child<QPushButton>(dialog, "1015");
    ASSERT_TRUE(button && button->isEnabled());
    button->click();
    // The handler refers to locals of this test, so it is taken out as soon as the click is done.
    // This must come before the ASSERT below, which may leave the function early.
    platform::setModalDialogHandler(previous);
    EXPECT_EQ(offered, 0x008000u);
    EXPECT_TRUE(dialog.IsModified());
    ASSERT_TRUE(dialog.ApplyChanges());
    // Red sits in the low byte of the colour value, so the list's "Red" is 0x0000FF and not
    // 0xFF0000.
    EXPECT_EQ(bed.app->FindQueue(QStringLiteral("laser"))->FontColour(), 0x0000FFu);
}

// A queue of text (neither SCS nor raw) names the code page its senders write in: UTF-8 is
// offered beside Windows-1252, and the choice is kept. A raw queue has none.
TEST_F(SetupDialogTest, TextQueueChoosesTheCodePageOfItsText)
{
    CPrintQueue* queue = bed.queue(QStringLiteral("laser"));
    // Set to something other than UTF-8, so that the later choice is a real change and is seen in
    // the field, the dialog and the queue.
    queue->SetTextCodePage(CPrintQueue::kWindows1252);
    queue->Save();
    CSetupDialog dialog(*bed.app, QStringLiteral("laser"));
    auto* shown = child<QLineEdit>(dialog, "1012");
    auto* change = child<QPushButton>(dialog, "1013");
    ASSERT_TRUE(shown && change);
    EXPECT_TRUE(shown->isEnabled());
    EXPECT_EQ(shown->text(), QStringLiteral("Windows-1252"));
    QStringList offered;
    const platform::ModalDialogHandler previous =
        platform::setModalDialogHandler([&](QDialog& open) {
            auto* choice = qobject_cast<QInputDialog*>(&open);
            if (!choice)
                return int(QDialog::Rejected);
            offered = choice->comboBoxItems();
            // Chooses by text, so the test does not depend on where UTF-8 stands in the list.
            choice->setTextValue(QStringLiteral("UTF-8"));
            return int(QDialog::Accepted);
        });
    ASSERT_TRUE(change->isEnabled());
    change->click();
    platform::setModalDialogHandler(previous);
    // The answer above sets UTF-8 whether or not it was on offer, so its presence among the
    // choices is checked separately; the list is printed on failure.
    EXPECT_TRUE(offered.contains(QStringLiteral("UTF-8"))) << offered.join(u',').toStdString();
    EXPECT_EQ(shown->text(), QStringLiteral("UTF-8"));
    ASSERT_TRUE(dialog.ApplyChanges());
    EXPECT_EQ(bed.app->FindQueue(QStringLiteral("laser"))->TextCodePage(), CPrintQueue::kUtf8);

    // Clicked after Apply, so the code page has already been checked on the queue when the raw
    // choice disables the button.
    child<QCheckBox>(dialog, "1702")->click(); // raw
    EXPECT_FALSE(change->isEnabled());
}

// A queue whose spool folder the settings name was refused at its load (others may write it): the
// dialog shows that folder, opening it makes no folder in the data folder, and OK with the field as
// it was keeps the folder as the user set it and leaves it as it is; the queue still spools nowhere.
TEST_F(SetupDialogTest, ASpoolFolderRefusedStaysAsTheUserSetIt)
{
    const QString open = bed.root() + QStringLiteral("/open/");
    ASSERT_TRUE(QDir().mkpath(open));
    // Qt's flags have one digit each for owner, user, group and other, so 0x7777 grants everything
    // to everyone and becomes mode 0777 on disk, the value expected again at the end.
    ASSERT_TRUE(QFile::setPermissions(open, QFileDevice::Permissions(0x7777)));
    const QString section = CPrintQueue::SectionOf(QStringLiteral("lp"));
    // Written before the queue exists, because the folder is read and refused while the queue
    // loads.
    bed.app->WriteProfileStringEx(section, QStringLiteral("SpoolFolder"), open);
    CPrintQueue* queue = nullptr;
    {
        // Has its own scope so that the one message of the load is counted apart from those of the
        // dialog, of which there must be none.
        testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
        queue = bed.queue(QStringLiteral("lp"));
        EXPECT_EQ(boxes.requests().size(), 1u);
    }
    // The queue itself reports no folder, so the path that the field shows below cannot come from
    // SpoolFolder().
    ASSERT_EQ(queue->SpoolFolder(), QString());
    testsupport::ScriptedMessageBoxes boxes;
    CSetupDialog dialog(*bed.app, QStringLiteral("lp"));
    EXPECT_EQ(child<QLineEdit>(dialog, "1019")->text(), open);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(queue->SpoolFolder(), QString());
    // An OK that wrote the queue's empty folder back would wipe out the user's setting here.
    EXPECT_EQ(bed.app->GetProfileStringEx(section, QStringLiteral("SpoolFolder")), open);
    EXPECT_FALSE(QFileInfo::exists(bed.dataFolder() + QStringLiteral("lp")));
    EXPECT_EQ(testfiles::modeOf(open), 0777u);
}

// One box is toggled and the dialog is cancelled. Both the app's queue and a copy read from the
// profile are checked, since either could have been written without the other.
TEST_F(SetupDialogTest, CancelWritesNothing)
{
    CPrintQueue* queue = bed.queue(QStringLiteral("laser"));
    // Saved first, so that the reloaded queue reads stored options and not merely defaults.
    queue->Save();
    {
        // The dialog is destroyed before the checks, so a write on closing or in its destructor
        // would show up too.
        CSetupDialog dialog(*bed.app, QStringLiteral("laser"));
        child<QCheckBox>(dialog, "1020")->click();
        dialog.reject();
    }
    EXPECT_EQ(queue->Options() & CPrintQueue::PausePrinting, 0u);
    CPrintQueue reloaded(bed.app.get(), QStringLiteral("laser"));
    EXPECT_EQ(reloaded.Options() & CPrintQueue::PausePrinting, 0u);
}

} // namespace
