// The file transfer dialog and the progress window, offscreen: controls to profile values, the
// host-system rules, the arrow buttons' checks, Enter, and the progress texts and caption. With
// TERMORA_SCREENSHOT_DIR set, the dialog's picture goes there (make settings-screenshots).
#include "termora/dialogs/CFileTransferProgressDialog.h"
#include "termora/dialogs/CTermoraFileTransferDialog.h"
#include "termora/dialogs/tests/SettingsControls.h"

#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "termora/model/TransferProgressSource.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace settings_controls;

using TransferIds = CTermoraFileTransferDialog::Control;

namespace {

// Every test gets a fresh store in its own sandbox and one profile with all three names filled in:
// PC file, host file and program. A test that wants a check to fail clears the field itself.
class FileTransferDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = LoadedStore(sandbox.root() + u"/data/"_s);
        profile = std::make_unique<CTermoraSessionProfile>(*store);
        profile->SetName(*store, u"Host"_s);
        profile->FileTransferPCFile = u"/tmp/pc.txt"_s;
        profile->FileTransferHostFile = u"TEST DATA A"_s;
        profile->FileTransferProgram = u"IND$FILE"_s;
        // Comes last, so that filling in the profile does not count as a change. Tests read this
        // flag to tell whether the dialog wrote anything back.
        profile->Modified = false;
    }
    // Finds a control by the object name made from its id. findChild() gives null when either the
    // name or the class does not match, and callers use the result directly, so T must be the
    // control's real class or a base of it.
    template <class T> T* Control(QWidget& dialog, int id)
    {
        return dialog.findChild<T*>(ControlName(id));
    }

    ConfigSandbox sandbox;
    std::unique_ptr<CTermoraPersistentData> store;
    std::unique_ptr<CTermoraSessionProfile> profile;
};

TEST_F(FileTransferDialogTest, HostSystemRulesEnableAndResetTheControls)
{
    profile->FileTransferRecordFormat = 3; // Undefined, not offered for VM/CMS
    // The block size is refused for the same reason as the format: the host system in force at
    // opening takes none, so 800 in the profile shows as 0 in the spin box.
    profile->FileTransferBlksize = 800;
    CTermoraFileTransferDialog dialog(*profile, *store);
    EXPECT_TRUE(Control<QRadioButton>(dialog, TransferIds::DefaultFormat)->isChecked());
    EXPECT_EQ(Control<QSpinBox>(dialog, TransferIds::Blksize)->value(), 0);

    // What a click on one host system must lead to: which of three controls are enabled, and the
    // text of the NoTrunc box, which is reworded for CICS.
    struct Case
    {
        int system;
        bool blksize;
        bool fixed;
        bool undefined;
        const char* label;
    };
    // VM/CMS stands last on purpose for what follows the loop: it allows Fixed, and the later
    // click on CICS is then a real change of system.
    const Case cases[] = {
        {TransferIds::MvsTso, true, true, true, "NOTRUNC"},
        {TransferIds::Cics, false, false, false, "BLANK"},
        {TransferIds::VmCms, false, true, false, "NOTRUNC"},
    };
    for (const Case& c : cases) {
        // click() acts like a person's click and sends the clicked signal, which setChecked()
        // would not do.
        Control<QRadioButton>(dialog, c.system)->click();
        EXPECT_EQ(Control<QSpinBox>(dialog, TransferIds::Blksize)->isEnabled(), c.blksize)
            << c.system;
        EXPECT_EQ(Control<QRadioButton>(dialog, TransferIds::Fixed)->isEnabled(), c.fixed)
            << c.system;
        EXPECT_EQ(Control<QRadioButton>(dialog, TransferIds::Undefined)->isEnabled(), c.undefined)
            << c.system;
        EXPECT_EQ(Control<QCheckBox>(dialog, TransferIds::NoTrunc)->text(), QLatin1String(c.label))
            << c.system;
    }
    // CICS left the record format at Default.
    Control<QRadioButton>(dialog, TransferIds::Fixed)->setChecked(true);
    // Fixed is chosen but CICS does not offer it. The choice must fall back to Default instead of
    // staying on a disabled button.
    Control<QRadioButton>(dialog, TransferIds::Cics)->click();
    EXPECT_TRUE(Control<QRadioButton>(dialog, TransferIds::DefaultFormat)->isChecked());

    // With TERMORA_SCREENSHOT_DIR set, the manual's picture of the dialog (VM/CMS).
    const QString pictures = qEnvironmentVariable("TERMORA_SCREENSHOT_DIR");
    if (!pictures.isEmpty()) {
        Control<QRadioButton>(dialog, TransferIds::VmCms)->click();
        // The dialog has not been shown, so it is brought to its natural size before the picture
        // is taken.
        dialog.adjustSize();
        EXPECT_TRUE(dialog.grab().save(pictures + u"/file-transfer-dialog.png"_s));
    }
}

TEST_F(FileTransferDialogTest, ArrowsCheckTheFieldsAndStoreOnlyWhatChanged)
{
    testsupport::ScriptedMessageBoxes boxes;
    {
        // The inner block ends this dialog before the second one reads the profile, so the two
        // runs do not mix.
        CTermoraFileTransferDialog dialog(*profile, *store);
        // Without changes nothing is written.
        EXPECT_TRUE(dialog.StartTransfer(true));
        // StartTransfer(true) is the receiving direction and adds 0x80 to the 0x60 of the
        // untouched options, giving 0xE0. Sending with the same options gives 0x60 alone.
        EXPECT_EQ(dialog.Result(), 0x80 | 0x60);
        EXPECT_FALSE(profile->Modified);
    }
    CTermoraFileTransferDialog dialog(*profile, *store);
    // An empty host file name must stop the transfer with a message. The dialog stays usable: the
    // same object is corrected below and then starts.
    Control<QLineEdit>(dialog, TransferIds::HostFile)->clear();
    EXPECT_FALSE(dialog.StartTransfer(false));
    // ASSERT, because the next line reads the first request and must not do so on an empty list.
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, u"Please enter a Host File Name."_s);
    Control<QLineEdit>(dialog, TransferIds::HostFile)->setText(u"OTHER DATA A"_s);
    Control<QCheckBox>(dialog, TransferIds::Crlf)->setChecked(false);
    Control<QRadioButton>(dialog, TransferIds::ScreenImages)->setChecked(true);
    Control<QCheckBox>(dialog, TransferIds::CloseWhenComplete)->setChecked(false);
    Control<QRadioButton>(dialog, TransferIds::MvsTso)->click();
    Control<QSpinBox>(dialog, TransferIds::Lrecl)->setValue(255);
    EXPECT_TRUE(dialog.StartTransfer(false));
    // The three changed options turn 0x60 into 0x43. No 0x80 is added when sending, so the result
    // here equals the flags stored in the profile.
    EXPECT_EQ(dialog.Result(), 0x40 | 0x02 | 0x01);
    EXPECT_EQ(profile->FileTransferHostFile, u"OTHER DATA A"_s);
    EXPECT_EQ(profile->FileTransferFlags, 0x40 | 0x02 | 0x01);
    EXPECT_EQ(profile->FileTransferHostSystem, 1);
    EXPECT_EQ(profile->FileTransferLrecl, 255);
}

// Return and keypad Enter as typed: in a field they start nothing; on an arrow button they start
// that button's direction.
TEST_F(FileTransferDialogTest, ReturnInAFieldStartsNothingAndOnAnArrowStartsItsDirection)
{
    testsupport::ScriptedMessageBoxes boxes;
    // The two keys have different codes, and the keypad one carries its own modifier as a real key
    // press would. Both must behave alike.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        const Qt::KeyboardModifiers modifiers =
            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        // Made anew for each key, since the press on the Send button at the end of the pass closes
        // the dialog.
        CTermoraFileTransferDialog dialog(*profile, *store);
        dialog.show();
        for (int field : {TransferIds::HostFile, TransferIds::PcFile, TransferIds::Program,
                          TransferIds::Options, TransferIds::Lrecl, TransferIds::BufferSize}) {
            // Looked up as a plain QWidget because the list mixes text fields and spin boxes.
            QWidget* control = dialog.findChild<QWidget*>(ControlName(field));
            ASSERT_NE(control, nullptr) << field;
            control->setFocus();
            // The key goes to whichever widget holds the focus, as typing does, and not simply to
            // the control that was looked up.
            QTest::keyClick(dialog.focusWidget(), key, modifiers);
            // Visibility is the telling check. A dialog that was never closed and one that was
            // cancelled both have the result Rejected, so the result alone only rules out an
            // accepted start.
            EXPECT_TRUE(dialog.isVisible()) << field;
            EXPECT_EQ(dialog.result(), QDialog::Rejected) << field;
        }
        EXPECT_TRUE(boxes.requests().empty());
        EXPECT_FALSE(profile->Modified);
        Control<QPushButton>(dialog, TransferIds::Send)->setFocus();
        QTest::keyClick(Control<QPushButton>(dialog, TransferIds::Send), key, modifiers);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // Two different values: result() is Qt's accepted or rejected, while Result() holds the
        // transfer options, with 0x80 added for receiving.
        EXPECT_EQ(dialog.Result(), 0x60);
    }
    CTermoraFileTransferDialog dialog(*profile, *store);
    dialog.show();
    Control<QPushButton>(dialog, TransferIds::Receive)->setFocus();
    QTest::keyClick(Control<QPushButton>(dialog, TransferIds::Receive), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Result(), 0x80 | 0x60);
}

// The profile's transfer code page: a name without a folder is found in the data folder and stays
// as the profile names it; one that does not load is shown by its name and kept.
TEST_F(FileTransferDialogTest, TheProfilesCodePageIsFoundInTheDataFolderAndKeptWhenItDoesNotLoad)
{
    // Written into the store's data folder, because the profile names it without a folder. Its
    // Name line is the text the dialog is expected to show.
    QFile file(store->DataFolder() + u"austria.cpg"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Name \"German (Austria)\"\nCodePage 273\nBegin\n");
    file.close();
    struct Case
    {
        const char* name;
        const char* shown;
    };
    // The first name loads and is shown by its title, the second has no file and is shown as it
    // stands.
    const Case cases[] = {{"austria.cpg", "German (Austria)"}, {"missing.cpg", "missing.cpg"}};
    for (const Case& c : cases) {
        profile->FileTransferCodePage = QLatin1String(c.name);
        // Cleared again in each pass, so that a change from the pass before cannot hide or cause a
        // failure.
        profile->Modified = false;
        CTermoraFileTransferDialog dialog(*profile, *store);
        EXPECT_EQ(Control<QLineEdit>(dialog, TransferIds::CodePage)->text(), QLatin1String(c.shown))
            << c.name;
        EXPECT_TRUE(dialog.StartTransfer(true));
        // The field may show "German (Austria)" while the profile must still say "austria.cpg".
        // Writing the shown text back would lose the file name.
        EXPECT_EQ(profile->FileTransferCodePage, QLatin1String(c.name));
        EXPECT_FALSE(profile->Modified) << c.name;
    }
}

// Browse names the PC file with the file dialog, a new file too (a download makes it).
TEST_F(FileTransferDialogTest, BrowseNamesANewPcFile)
{
    QTemporaryDir folder;
    // Only the path is made, not the file, so the dialog is given a name that does not exist yet.
    const QString fresh = folder.filePath(u"new.txt"_s);
    QString caption;
    // Plays the person in the file dialog: it notes the caption, picks the new name and presses
    // OK. It uses locals by reference and is replaced again right after the click.
    const platform::ModalDialogHandler previous =
        platform::setModalDialogHandler([&](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            if (!files)
                return int(QDialog::Rejected);
            caption = files->windowTitle();
            // Set before the file is selected, so that Qt's own dialog is used and the calls below
            // act on it rather than on the platform's.
            files->setOption(QFileDialog::DontUseNativeDialog);
            files->selectFile(fresh);
            // The dialog's own check: a dialog for existing files only would ask about this one.
            if (files->fileMode() != QFileDialog::AnyFile)
                return int(QDialog::Rejected);
            // accept() is protected in QFileDialog but public in QDialog. The cast only gets past
            // that; the call is virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(files)->accept(); // the dialog's own OK check
            return files->result();
        });
    CTermoraFileTransferDialog dialog(*profile, *store);
    Control<QPushButton>(dialog, TransferIds::Browse)->click();
    platform::setModalDialogHandler(previous);
    // Stays empty if the click opened no file dialog, so this also proves that the handler was
    // reached with one.
    EXPECT_EQ(caption, u"Select PC File Name - Termora"_s);
    EXPECT_EQ(Control<QLineEdit>(dialog, TransferIds::PcFile)->text(), fresh);
}

// Help opens the transfer's help topic; without a help handler the button is disabled.
TEST_F(FileTransferDialogTest, HelpOpensTheTransferTopic)
{
    CTermoraFileTransferDialog dialog(*profile, *store);
    EXPECT_FALSE(Control<QPushButton>(dialog, TransferIds::Help)->isEnabled());
    std::vector<std::uint32_t> topics;
    // Setting the handler is what enables the button, so the disabled check has to come before
    // this line.
    dialog.SetHelp([&](std::uint32_t topic) { topics.push_back(topic); });
    ASSERT_TRUE(Control<QPushButton>(dialog, TransferIds::Help)->isEnabled());
    Control<QPushButton>(dialog, TransferIds::Help)->click();
    EXPECT_EQ(topics, std::vector<std::uint32_t> {901});
}

// A transfer as the progress window sees it.
class FakeProgressSource : public TransferProgressSource
{
public:
    bool Running() const override { return running; }
    bool Downloading() const override { return downloading; }
    QString PcFileName() const override { return u"/tmp/pc.bin"_s; }
    std::int64_t BytesTransferred() const override { return bytes; }
    std::int64_t PcFileSize() const override { return size; }
    bool KeepProgressOpen() const override { return keepOpen; }
    int SessionNumber() const override { return 2; }
    QString SessionName() const override { return u"Host"_s; }
    // Only counts. It leaves running alone, so the test itself decides when the transfer ends.
    void Cancel() override { ++cancels; }
    void SendClearKey() override { ++clears; }
    void ProgressWindowClosed() override { closed = true; }

    // Plain public fields: the test changes them between calls, and the window picks up the new
    // values at its next update.
    bool running = true;
    bool downloading = false;
    std::int64_t bytes = 0;
    std::int64_t size = 0;
    bool keepOpen = true;
    int cancels = 0;
    int clears = 0;
    bool closed = false;
};

TEST(FileTransferProgressTest, PercentOfTheUpload)
{
    struct Case
    {
        std::int64_t sent;
        std::int64_t size;
        int percent;
    };
    // A size of 0 gives 0 instead of a division by zero, and 2000 of 1000 is held at 100. 999 of
    // 1001 is about 99.8 and is cut to 99, so 100 does not appear before the last byte.
    const Case cases[] = {{500, 1000, 50}, {10000, 1000000, 1}, {5, 0, 0}, {2000, 1000, 100},
                          {999, 1001, 99}};
    for (const Case& c : cases)
        EXPECT_EQ(CFileTransferProgressDialog::Percent(c.sent, c.size), c.percent) << c.sent;
}

TEST_F(FileTransferDialogTest, ProgressWindowShowsTheTransferAndClosesAfterIt)
{
    // One scripted answer, No, for the single question this test expects.
    testsupport::ScriptedMessageBoxes boxes({platform::IDNO});
    FakeProgressSource source;
    source.size = 1000;
    // The window is made with new because it deletes itself after closing. The QPointer turns null
    // when that happens, which the end of the test checks.
    QPointer<CFileTransferProgressDialog> window = new CFileTransferProgressDialog(source);
    // The box is the reverse of the source's answer: KeepProgressOpen() is true, so closing when
    // complete is off.
    EXPECT_FALSE(window->CloseWhenComplete()->isChecked());
    source.bytes = 500;
    // A null message means that the text is made from the source's counts: 500 of 1000 bytes gives
    // 50% in the text, the bar and the caption.
    window->UpdateProgress(nullptr);
    EXPECT_EQ(window->Text()->text(),
              u"Sending PC file /tmp/pc.bin\nFile size = 1000, bytes sent = 500\n50% Complete"_s);
    EXPECT_EQ(window->Bar()->value(), 50);
    EXPECT_TRUE(window->windowTitle().startsWith(u"50% Complete - File Transfer Progress - "_s));
    // Escape while it runs asks; No changes nothing.
    window->reject();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text,
              u"Are you sure you want to cancel the file transfer for session 2, Host?"_s);
    EXPECT_EQ(source.cancels, 0);
    window->ClearButton()->click();
    EXPECT_EQ(source.clears, 1);
    // Unlike Escape, the button cancels at once. The count of message boxes is still 1 at the end
    // of the test.
    window->CancelButton()->click();
    EXPECT_EQ(source.cancels, 1);

    // The source must say it has stopped before the window is told, since whether closing asks a
    // question depends on the transfer still running.
    source.running = false;
    window->TransferComplete();
    EXPECT_EQ(window->CancelButton()->text(), u"&Close"_s);
    EXPECT_FALSE(window->ClearButton()->isVisible());
    // After the end Escape closes without a question.
    window->reject();
    EXPECT_EQ(boxes.requests().size(), 1u);
    // A deferred delete waits for an event loop, and none runs here. Sending those events by hand
    // lets the window be destroyed before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(source.closed);
}

TEST_F(FileTransferDialogTest, BlockProgressShowsOnceAFrameAndATextAtOnce)
{
    FakeProgressSource source;
    source.downloading = true;
    QPointer<CFileTransferProgressDialog> window = new CFileTransferProgressDialog(source);
    // Builds the text expected for a byte count. A download has no known total, so there is no
    // size line and no percentage.
    const auto received = [](int bytes) {
        return u"Receiving PC file /tmp/pc.bin\nBytes received = %1"_s.arg(bytes);
    };
    // Counts how often the visible text differs from the last one seen, which is the number of
    // redraws and not of updates.
    int changes = 0;
    QString shown;
    QElapsedTimer clock;
    clock.start();
    // One update a block, many blocks a frame.
    for (int block = 1; block <= 400; ++block) {
        // The count grows by 8000 a block, up to 400 * 8000 = 3200000, the value awaited after the
        // loop.
        source.bytes = block * 8000;
        window->UpdateProgress(nullptr);
        if (window->Text()->text() != shown) {
            shown = window->Text()->text();
            ++changes;
        }
    }
    // The first block shows at once, then at most one a frame.
    EXPECT_GE(changes, 1);
    // The time is read after the loop, so a slow machine is allowed more changes: a loop lasting
    // three frames may show four texts.
    EXPECT_LE(changes, 1 + clock.elapsed() / FramePacer::kFrameMilliseconds);
    // The last count shows when the frame is over.
    ASSERT_TRUE(platform::pumpUntil([&] { return window->Text()->text() == received(3200000); },
                                    5000));

    // A message drops the progress that waits for the frame's end.
    source.bytes += 8000;
    // This update comes within a frame of the last one shown, so it may be held back. That is the
    // pending text the message must replace.
    window->UpdateProgress(nullptr);
    const QString message = u"TRANS03 File transfer complete"_s;
    window->UpdateProgress(&message);
    EXPECT_EQ(window->Text()->text(), message);
    bool later = false;
    // Four frames are long enough for a held-back update to appear if it had not been dropped.
    // Events are pumped meanwhile, so its timer would get the chance to fire.
    QTimer::singleShot(4 * FramePacer::kFrameMilliseconds, [&] { later = true; });
    ASSERT_TRUE(platform::pumpUntil([&] { return later; }, 5000));
    EXPECT_EQ(window->Text()->text(), message);
    // This window is never closed, so it does not delete itself, and a QPointer does not own what
    // it points to.
    delete window.data();
}

} // namespace
