// The view's edit and session commands: selection, copy, cut, paste and its continuation, undo and
// redo, the clipboard's file and the copy and paste options of the profile (EditOptions); saving,
// printing, previewing and logging the screen, starting the FTP client, closing the session; the
// screen font and its larger and smaller sizes. A command whose target is not built here stays
// with the main frame, which greys it.

#include "termora/shell/CTermoraView.h"

#include "common/ControlId.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/AppBase.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/TerminalFamilies.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/MainMenuResource.h"
#include "termora/shell/ScreenFontCommands.h"
#include "termora/shell/ShellMessages.h"
#include "termora/engine/printscreen/PaperTray.h"
#include "termora/engine/printscreen/ScreenFileWriter.h"
#include "termora/engine/printscreen/ScreenPrinter.h"
#include "termora/engine/presentation/ScreenUndo.h"
#include "termora/shell/ShellStringIds.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// Preferences: ask before closing a session; closing from the menu disabled.
constexpr std::uint32_t kConfirmClose = 0x8;
constexpr std::uint32_t kCloseDisabled = 0x2000;

// The option toggles: the EditOptions bits they flip and whether they need a 3270 or 5250 family.
struct EditToggle
{
    std::uint32_t id;
    std::uint32_t bits;
    bool recordFamilies;
    // For a bit that switches something off: CopyAppendNewline shows its check mark while
    // CopyAppendNoNewline is clear.
    bool checkedWhenClear;
};
// Read by ViewCommandState for the menu state and by ToggleEditOption for the flip, so a new
// toggle of this kind needs just a row here.
constexpr EditToggle kToggles[] = {
    {menuid::CopyAttributeAsTab, editopt::CopyAttributeAsTab, true, false},
    {menuid::CopySpacesAsTabs, editopt::CopySpacesAsTabs, false, false},
    {menuid::CopyAppendNewline, editopt::CopyAppendNoNewline, false, true},
    {menuid::AutoCopy, editopt::AutoCopy, false, false},
    {menuid::CopyTrimTrailingSpaces, editopt::CopyTrimTrailingSpaces, false, false},
    {menuid::CopyWholeScreen, editopt::CopyWholeScreen, false, false},
    {menuid::PasteMovesCursor, editopt::PasteMovesCursor, true, false},
    {menuid::PasteTabsAsSpaces, editopt::PasteTabsAsSpaces, true, false},
    {menuid::PasteErasesToFieldEnd, editopt::PasteErasesToFieldEnd, true, false},
};
// The paste modes: each sets its bit alone among the mode bits.
struct PasteMode
{
    std::uint32_t id;
    std::uint32_t mode;
};
// Each mode must lie inside editopt::PasteModeMask, because ToggleEditOption clears that mask
// before setting the new mode; a bit outside it would stay set beside the next one.
constexpr PasteMode kPasteModes[] = {
    {menuid::PasteBlock, editopt::PasteBlock},
    {menuid::PasteBlockWordWrap, editopt::PasteBlockWordWrap},
    {menuid::PasteOverlayBlock, editopt::PasteOverlayBlock},
    {menuid::PasteStream, editopt::PasteStream},
};

// Whether the clipboard holds text. The toolbar asks at every update; on X each answer is a round
// trip to the clipboard's owner and a copy of all its text, so the answer is kept until the
// clipboard changes.
bool hasClipboardText()
{
    QClipboard* board = QGuiApplication::clipboard();
    if (!board)
        return false;
    // The watch is tied to the clipboard object: the QPointer goes null when that object is
    // destroyed, so a later clipboard is connected anew and the old answer is dropped.
    static QPointer<QClipboard> watched;
    static std::optional<bool> known;
    if (watched != board) {
        watched = board;
        known.reset();
        // Only the ordinary clipboard counts; on X, marking text in a window changes the selection
        // clipboard and would otherwise drop the answer each time.
        QObject::connect(board, &QClipboard::changed, board, [](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                known.reset();
        });
    }
    if (!known)
        known = !board->text().isEmpty();
    return *known;
}

// "Text|*.txt|All|*.*||" as a Qt file-dialog filter.
QString qtFilter(const QString& filter)
{
    // Keeps each description and drops its pattern: "Text (*.txt)|*.txt|All (*.*)|*.*||" becomes
    // "Text (*.txt);;All (*.*)". Qt reads the patterns from the parentheses, so they must stand in
    // the description. A last part without a partner is ignored.
    const QStringList parts = filter.split(u'|', Qt::SkipEmptyParts);
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i];
    return entries.join(QStringLiteral(";;"));
}

// Marks the profile before saving the store. Without a frame there is no store to reach, and only
// the mark is left.
void saveProfile(CTermoraSessionProfile& profile, CMainFrame* frame)
{
    profile.Modified = true;
    if (frame)
        frame->Store().Save();
}

// The session's printer when the profile names one that exists (else the default printer), the
// document named after the session.
void selectSessionPrinter(QPrinter& printer, const CTermoraSession& session)
{
    const QString name = session.Profile().PrinterName;
    if (!name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull())
        printer.setPrinterName(name);
    printer.setDocName(session.GetName());
    PaperTray::Apply(printer, session.Profile().PaperTray);
}

} // namespace

bool CTermoraView::LoggingLocked() const
{
    return m_frame && m_frame->SessionChangesDisabled();
}

// Answers from the two tables first, then from the switch. A known command without a session comes
// back as a state, not as nullopt: RunViewCommand takes nullopt to mean that the id is not the
// view's and gives it up. An id that is to reach its switch therefore needs an entry here too.
std::optional<CTermoraView::CommandState> CTermoraView::ViewCommandState(std::uint32_t id) const
{
    CTermoraSession* session = GetActiveSession();
    const bool open = session != nullptr;
    const std::uint32_t options = open ? session->Profile().EditOptions : 0;
    // The toggles marked recordFamilies and all the paste modes are enabled only for families
    // below 256.
    const bool record = open && session->CurrentFamily() < 256;
    for (const EditToggle& toggle : kToggles) {
        // The comparison with checkedWhenClear turns the mark round: for CopyAppendNewline a set
        // bit gives true != true, unchecked, and a clear bit false != true, checked.
        if (toggle.id == id)
            return CommandState {open && (record || !toggle.recordFamilies), true,
                                 open && ((options & toggle.bits) != 0) != toggle.checkedWhenClear};
    }
    for (const PasteMode& mode : kPasteModes) {
        if (mode.id == id)
            return CommandState {record, true, open && (options & mode.mode) != 0};
    }
    switch (id) {
    // This and RubberBand are two faces of one bit, so with a session open exactly one of them is
    // checked.
    case menuid::ReverseVideo:
        return CommandState {open, true, open && !(options & editopt::RubberBandSelection)};
    case menuid::RubberBand:
        return CommandState {open, true, open && (options & editopt::RubberBandSelection)};
    case menuid::Undo:
        return CommandState {open && session->UndoHistory().UndoCount() > 0};
    case menuid::Redo:
        return CommandState {open && session->UndoHistory().RedoCount() > 0};
    case menuid::Cut:
    case menuid::CutAppend:
        // Appending needs text to append to, so only CutAppend asks about the clipboard, and last,
        // after the cheaper tests.
        return CommandState{open && session->Selection().Shown()
                            && session->Personality().EraseSelection
                            && (id == menuid::Cut || hasClipboardText())};
    case menuid::Copy:
    case menuid::CopyAppend:
    case menuid::CopyAsImage:
    case menuid::SelectAll:
    case menuid::Save:
    case menuid::SaveAs:
    case menuid::Print:
    case menuid::PrintDirect:
    case menuid::PrintPreview:
    case menuid::ScreenFont:
    case menuid::LargerFont:
    case menuid::SmallerFont:
        return CommandState {open};
    case menuid::Paste:
        return CommandState {open && session->Personality().PasteText && hasClipboardText()};
    // Needs the text's length, so it reads the whole clipboard instead of the kept answer. Asking
    // has a side effect: when the paste position lies at or past the end, as when it stands at 40
    // and the clipboard now holds 10 characters, the paste is reset, so a stale place does not
    // keep the command enabled.
    case menuid::PasteContinue: {
        if (!open || !session->Personality().PasteText)
            return CommandState {};
        const QString text = GetClipboardText();
        if (session->Selection().PastePosition() >= text.size())
            session->Selection().ResetPaste();
        return CommandState {session->Selection().PastePosition() > 0};
    }
    case menuid::Deselect:
        return CommandState {open && session->Selection().Shown()};
    case menuid::SaveClipboard:
    case menuid::SaveClipboardAs:
    case menuid::PrintClipboard:
        return CommandState {open && hasClipboardText()};
    case menuid::ClosePrintScreenFile:
        return CommandState {open && session->PrintScreens().SpooledScreens() > 0};
    case menuid::ClearClipboard:
    case menuid::StartFtp:
        return CommandState {true};
    case menuid::FileTransfer:
        // Without the family's transfer the command starts the FTP client.
        return CommandState {true};
    case menuid::CancelFileTransfer:
        return CommandState {open && session->Transfer().active};
    case menuid::Close:
        return CommandState {open && m_frame && !(m_frame->Preferences() & kCloseDisabled)};
    // Under the session-changes policy logging stays as the profile set it.
    case menuid::EnableLogging:
        return CommandState {open && !LoggingLocked() && !session->ScreenFiles().LogFile().isEmpty()
                             && !session->ScreenFiles().LoggingEnabled()};
    case menuid::DisableLogging:
        return CommandState {open && !LoggingLocked() && session->ScreenFiles().LoggingEnabled()};
    // Enabled when it can go either way: logging that runs can be stopped, and a known log file
    // lets it start.
    case menuid::ToggleLogging:
        return CommandState {open && !LoggingLocked()
                                 && (session->ScreenFiles().LoggingEnabled()
                                     || !session->ScreenFiles().LogFile().isEmpty()),
                             true, open && session->ScreenFiles().LoggingEnabled()};
    default:
        return std::nullopt;
    }
}

// Returns true when the id is the view's, even if the command was refused or had nothing to act
// on; false lets onCommand try the key ranges. The order matters: commands that can do without a
// session come before the session test, and the switch after it relies on having one.
bool CTermoraView::RunViewCommand(std::uint32_t id)
{
    if (id == menuid::ClearClipboard) {
        if (QClipboard* board = QGuiApplication::clipboard())
            board->clear();
        else
            platform::messageBox(LoadResourceString(sessiontext::CannotOpenClipboard));
        return true;
    }
    if (id == menuid::StartFtp) {
        StartFtpClient();
        return true;
    }
    // Only nullopt is tested, not `enabled`: a greyed command that arrives some other way still
    // gets through, which is why logging and closing check their conditions again below.
    if (!ViewCommandState(id))
        return false;
    CTermoraSession* session = GetActiveSession();
    if (id == menuid::CancelFileTransfer) {
        if (!session || !session->Transfer().active)
            return true;
        const QString question =
            FormatString(LoadResourceString(sessiontext::TransferCancelQuestion),
                         int(session->GetSessionNumber()), session->SessionName());
        if (platform::messageBox(question, QString(), platform::MB_YESNO | platform::MB_ICONQUESTION)
            == platform::IDYES)
            session->CancelTransfer();
        return true;
    }
    if (id == menuid::FileTransfer) {
        // A session busy with a transfer refuses another as it refuses keys meanwhile; without
        // the family's transfer the command starts the FTP client.
        if (session && session->Transfer().active)
            PlayAlert(platform::MB_ICONEXCLAMATION);
        else if (session && session->Personality().FileTransfer)
            session->Personality().FileTransfer(*session);
        else
            StartFtpClient();
        return true;
    }
    // Every other command acts on the shown session.
    if (!session)
        return true;
    SessionSelection& selection = session->Selection();
    switch (id) {
    case menuid::Undo:
        session->UndoHistory().Undo();
        return true;
    case menuid::Redo:
        session->UndoHistory().Redo();
        return true;
    case menuid::Cut:
    case menuid::CutAppend:
        selection.Cut(id == menuid::CutAppend);
        return true;
    case menuid::Copy:
    case menuid::CopyAppend:
        selection.Copy(id == menuid::CopyAppend, true);
        return true;
    case menuid::CopyAsImage:
        selection.CopyAsImage();
        return true;
    case menuid::Paste:
    case menuid::PasteContinue:
        PasteClipboard(*session, id == menuid::PasteContinue);
        return true;
    case menuid::SelectAll:
        selection.SelectAll();
        return true;
    case menuid::Deselect:
        selection.End();
        return true;
    case menuid::SaveClipboard:
    case menuid::SaveClipboardAs:
        SaveClipboard(*session, id == menuid::SaveClipboardAs);
        return true;
    case menuid::Save:
    case menuid::SaveAs:
        SaveScreen(*session, id == menuid::SaveAs);
        return true;
    case menuid::Print:
    case menuid::PrintDirect:
        PrintScreen(*session, id == menuid::Print);
        return true;
    case menuid::PrintPreview: {
        // The page can go three ways, told apart by `toFile` and `printing`: to the preview's own
        // display when both are unset, to the chosen file, or to the printer. The locals can be
        // captured by reference because the modal run lasts until the preview is finished.
        QPrinter printer(QPrinter::HighResolution);
        selectSessionPrinter(printer, *session);
        QPrintPreviewDialog preview(&printer, this);
        // The file "Print to File..." chose, while the preview prints into it.
        QString toFile;
        // The printer button's page, as against the preview's own.
        bool printing = false;
        // Raised for the preview's display and again for print() below. The file is tested first,
        // as `printing` is true for it as well; PrintOnPrinter gets the preview as parent so that
        // its message stands over it.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this,
                [this, session, &toFile, &printing, &preview](QPrinter* page) {
                    if (!toFile.isEmpty())
                        session->PrintScreens().PrintScreenToFile(*page, toFile);
                    else if (printing)
                        PrintOnPrinter(*session, *page, &preview);
                    else
                        session->PrintScreens().PrintScreenOn(*page);
                });
        // The preview's printer button asks with the program's print dialog, not the toolkit's
        // own (whose print to file opens the name itself).
        for (QAction* action : preview.findChildren<QAction*>()) {
            // Finds the print button by its connection: disconnect() returns true just for an
            // action wired to the dialog's _q_print slot, and removing that wire keeps the
            // toolkit's dialog away. This rests on the name of a private Qt slot; an action that
            // does not match keeps its own behaviour.
            if (!QObject::disconnect(action, SIGNAL(triggered(bool)), &preview, SLOT(_q_print())))
                continue;
            connect(action, &QAction::triggered, &preview, [&] {
                if (!AskPrintTarget(printer, &preview, *session, toFile))
                    return;
                // print() raises paintRequested before it returns, so the flag must be set before
                // it. Both marks are cleared afterwards, or a later redraw of the preview would go
                // to the printer or the file.
                printing = true;
                if (auto* pages = preview.findChild<QPrintPreviewWidget*>())
                    pages->print();
                printing = false;
                toFile.clear();
                preview.accept();
            });
        }
        platform::runModalDialog(preview);
        return true;
    }
    case menuid::ScreenFont:
        // The callback saves the profile first; then the settings go out through the frame, with
        // the profile's address as the last argument, or straight to the session when there is no
        // frame.
        ScreenFontCommands::Choose(*session, logicalDpiY(), this, [this, session] {
            CTermoraSessionProfile& profile = session->Profile();
            saveProfile(profile, m_frame);
            if (m_frame)
                m_frame->send(shellmsg::WM_APPLY_SETTINGS, 0, reinterpret_cast<std::intptr_t>(&profile));
            else
                session->OnSettingsChanged();
        });
        // The window sized itself to the font with the font's fitting held off; the fitting
        // decides the window's limits again.
        if (m_frame)
            m_frame->UpdateSizeLimits();
        return true;
    case menuid::LargerFont:
    case menuid::SmallerFont:
        if (ScreenFontCommands::Resize(*session,
                                       id == menuid::LargerFont ? ScreenFontCommands::Step::Larger
                                                                : ScreenFontCommands::Step::Smaller,
                                       logicalDpiY(), viewport(), [this] { UpdateLayout(); }))
            saveProfile(session->Profile(), m_frame);
        else
            PlayAlert(platform::MB_OK);
        if (m_frame)
            m_frame->UpdateSizeLimits();
        return true;
    case menuid::ClosePrintScreenFile:
        session->PrintScreens().FlushPrintScreens();
        return true;
    case menuid::PrintClipboard:
        session->PrintScreens().PrintText(GetClipboardText());
        return true;
    case menuid::EnableLogging:
        if (!LoggingLocked())
            session->ScreenFiles().StartLogging((session->Profile().HostOptions & hostopt::LogAppend) != 0);
        return true;
    case menuid::DisableLogging:
        if (!LoggingLocked())
            session->ScreenFiles().StopLogging();
        return true;
    case menuid::ToggleLogging:
        if (LoggingLocked())
            return true;
        if (session->ScreenFiles().LoggingEnabled())
            session->ScreenFiles().StopLogging();
        else
            session->ScreenFiles().StartLogging((session->Profile().HostOptions & hostopt::LogAppend) != 0);
        return true;
    case menuid::Close:
        // Under the preference sessions are not closed by the user, by any button or key.
        if (m_frame && (m_frame->Preferences() & kCloseDisabled))
            return true;
        // Asked only after the ban on closing, so that nobody confirms a close that is then
        // refused. Without a frame neither preference applies and nothing is closed.
        if (m_frame && (m_frame->Preferences() & kConfirmClose) &&
            platform::messageBox(FormatString(LoadResourceString(shelltext::ConfirmCloseSession),
                                              int(session->GetSessionNumber()), session->GetName()),
                                 QString(),
                                 platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
            return true;
        if (m_frame)
            m_frame->CloseSession(session);
        // The session may be gone after CloseSession, so nothing from here on may touch it or
        // `selection`.
        return true;
    default:
        // What remains are the ids of the two tables, ReverseVideo and RubberBand. An id added to
        // ViewCommandState without a case above would land here too, change no option and still
        // save the profile.
        ToggleEditOption(*session, id);
        return true;
    }
}

void CTermoraView::ToggleEditOption(CTermoraSession& session, std::uint32_t id)
{
    CTermoraSessionProfile& profile = session.Profile();
    std::uint32_t& options = profile.EditOptions;
    for (const EditToggle& toggle : kToggles) {
        if (toggle.id == id)
            options ^= toggle.bits;
    }
    for (const PasteMode& mode : kPasteModes) {
        // Clearing the whole mask first leaves one mode set. Choosing the mode already set gives
        // the same value back, so a paste mode cannot be switched off here, only exchanged.
        if (mode.id == id)
            options = (options & ~editopt::PasteModeMask) | mode.mode;
    }
    if (id == menuid::ReverseVideo || id == menuid::RubberBand) {
        if (id == menuid::RubberBand)
            options |= editopt::RubberBandSelection;
        else
            options &= ~editopt::RubberBandSelection;
        // The bit alters how a selection is drawn, so a shown one must be painted again; with none
        // shown no repaint is asked for.
        if (session.Selection().Shown())
            InvalidateAll();
    }
    saveProfile(profile, m_frame);
}

// A fresh paste starts from the beginning; a continuing one hands over what lies behind
// PastePosition, which the selection keeps between commands. The clipboard is read anew each time,
// so the position is checked against the present text. With position 40 and 100 characters, the 60
// from index 40 on are pasted.
void CTermoraView::PasteClipboard(CTermoraSession& session, bool continuing)
{
    SessionSelection& selection = session.Selection();
    QString text = GetClipboardText();
    if (!continuing) {
        selection.ResetPaste();
        if (session.Profile().KeyboardOptions & kbdopt::UpperCaseInput)
            text = text.toUpper();
        if (!text.isEmpty())
            selection.Paste(text);
    } else if (selection.PastePosition() > 0 && selection.PastePosition() < text.size()) {
        selection.Paste(text.mid(selection.PastePosition()));
    } else {
        // There is no place to go on from, or it is at or past the end of the present text: the
        // alert sounds and the old place is given up.
        PlayAlert(platform::MB_ICONEXCLAMATION);
        selection.ResetPaste();
        return;
    }
    // Nothing is left for PasteContinue once the position has reached the end; an empty clipboard
    // ends here too.
    if (selection.PastePosition() >= text.size())
        selection.ResetPaste();
}

// The file dialogs run as the program's modal dialogs: until the caller has the answer, the frame
// closes no session (a close asked meanwhile waits), even in the turn of the loop that hides them.
QString CTermoraView::AskSaveFileName(const QString& caption, const QString& proposed,
                                      const QString& filter)
{
    QFileDialog dialog(this, caption, proposed, qtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's overwrite question is turned off because the callers put their own: AcceptTargetFile
    // offers appending, AskPrintTarget replacing.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (platform::runModalDialog(dialog) != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

QString CTermoraView::AskProgramPath(const QString& caption, const QString& /*label*/)
{
    QFileDialog dialog(this, caption);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (platform::runModalDialog(dialog) != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

bool CTermoraView::AcceptTargetFile(const QString& path, bool& append)
{
    const QFileInfo file(path);
    if (!file.exists()) {
        append = false;
        return true;
    }
    // A directory, a device, a file without write permission and a hidden one are refused before
    // the question, so the user is not asked about a file that will not be used.
    if (!file.isFile() || !file.isWritable() || file.isHidden()) {
        platform::messageBox(FormatString(LoadResourceString(shelltext::CannotWriteFile), path),
                             QString(), platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    const int answer =
        platform::messageBox(FormatString(LoadResourceString(shelltext::FileExistsAppend), path),
                             QString(), platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
    if (answer == platform::IDCANCEL)
        return false;
    // Yes appends, No writes the file anew, and Cancel has already returned.
    append = answer == platform::IDYES;
    return true;
}

// With a log file known, plain Save writes to it without asking. Otherwise the file chosen becomes
// the session's log file, so the next Save goes straight there, and the logging commands, which
// need a log file to start, have one.
void CTermoraView::SaveScreen(CTermoraSession& session, bool choose)
{
    if (!choose && !session.ScreenFiles().LogFile().isEmpty()) {
        session.ScreenFiles().SaveScreenToFile(ScreenFileWriter::LogScreenFile, false);
        return;
    }
    QString extension;
    QString folder;
    if (m_frame) {
        extension = m_frame->Store().configuration.logExtension;
        folder = m_frame->Store().DataFolder();
    }
    if (extension.isEmpty())
        extension = QStringLiteral("log");
    // The folder is put before the name without a separator, so it has to end in one. Session 3
    // with the default extension proposes Session3.log.
    const QString proposed = folder + QStringLiteral("Session%1.%2").arg(session.GetSessionNumber()).arg(extension);
    const QString path = AskSaveFileName(
        FormatString(LoadResourceString(dialogtext::LogFileTitle), "Termora"), proposed,
        FormatString(LoadResourceString(dialogtext::LogFileFilter), extension, extension));
    bool append = false;
    if (path.isEmpty() || !AcceptTargetFile(path, append))
        return;
    session.ScreenFiles().SetLogFile(path, append);
    session.ScreenFiles().SaveScreenToFile(ScreenFileWriter::LogScreenFile, false);
}

// Follows the steps of SaveScreen with the session's clipboard file in place of its log file: a
// known file is written at once unless `choose` is set, and a newly chosen one is kept for the
// next time.
void CTermoraView::SaveClipboard(CTermoraSession& session, bool choose)
{
    if (!choose && !session.ScreenFiles().ClipboardFile().isEmpty()) {
        session.ScreenFiles().SaveScreenToFile(ScreenFileWriter::ClipboardScreenFile, false);
        return;
    }
    const QString folder = m_frame ? m_frame->Store().DataFolder() : QString();
    const QString proposed =
        folder + session.GetName() + u' ' + LoadResourceString(shelltext::ClipboardDataFileName);
    const QString path =
        AskSaveFileName(QString(), proposed, LoadResourceString(dialogtext::TextFileFilter));
    bool append = false;
    if (path.isEmpty() || !AcceptTargetFile(path, append))
        return;
    session.ScreenFiles().SetClipboardFile(path, append);
    session.ScreenFiles().SaveScreenToFile(ScreenFileWriter::ClipboardScreenFile, false);
}

void CTermoraView::PrintScreen(CTermoraSession& session, bool printCommand)
{
    // A session that prints into a file adds the screen to it; raw printing sends the screen's
    // text as it is; spooling collects screens into one job.
    const CTermoraSessionProfile& profile = session.Profile();
    // The print file comes before the print options, so a session that has one uses neither raw
    // printing nor spooling here.
    if (!session.ScreenFiles().PrintFile().isEmpty()) {
        session.ScreenFiles().SaveScreenToFile(ScreenFileWriter::PrintScreenFile, false);
        return;
    }
    if (profile.PrintOptions & printopt::RawData) {
        session.PrintScreens().PrintScreenRaw();
        return;
    }
    // Spooling needs a positive count as well; with the flag set and a count of 0 the screen goes
    // on to the printer.
    if ((profile.PrintOptions & printopt::SpoolPrintScreens) && profile.PrintScreensToSpool > 0) {
        session.PrintScreens().SpoolPrintScreen();
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    selectSessionPrinter(printer, session);
    // PrintOptions 0x20: the Print command asks with the print dialog first (Print Screen itself
    // prints at once); Cancel prints nothing. The dialog's own paper source choice stays.
    QString toFile;
    // PrintDirect arrives with printCommand false and so skips the dialog even with the option
    // set.
    if (printCommand && (profile.PrintOptions & printopt::AbortDialog)) {
        if (!AskPrintTarget(printer, this, session, toFile))
            return;
        PaperTray::Apply(printer, profile.PaperTray);
    }
    // A file chosen with "Print to File..." is written by the session, which says a failure
    // itself.
    if (!toFile.isEmpty()) {
        session.PrintScreens().PrintScreenToFile(printer, toFile);
        return;
    }
    PrintOnPrinter(session, printer, this);
}

void CTermoraView::PrintOnPrinter(CTermoraSession& session, QPrinter& printer, QWidget* parent)
{
    // No printer: the user is told, as a failed start.
    const bool noPrinter = QPrinterInfo::printerInfo(printer.printerName()).isNull();
    // The existence test comes first, so PrintScreenOn is not called for a printer that is not
    // there. StartFailureText is told which of the two failures it was.
    if (noPrinter || !session.PrintScreens().PrintScreenOn(printer))
        platform::messageBox(ScreenPrinter::StartFailureText(noPrinter), QString(),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION, parent);
}

// There are three outcomes: false with `file` empty, true with `file` empty for the printer, and
// true with a path for a file. The caller must look at `file` after a true.
bool CTermoraView::AskPrintTarget(QPrinter& printer, QWidget* parent, const CTermoraSession& session,
                                  QString& file)
{
    // The preview passes the same string for each click; a name from before must not survive into
    // this choice.
    file.clear();
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    QDialogButtonBox* buttons = dialog.findChild<QDialogButtonBox*>();
    // Without a button box the extra button has no place, so the dialog runs as it is and `file`
    // stays empty.
    if (!buttons)
        return platform::runModalDialog(dialog) == QDialog::Accepted;
    // ActionRole keeps the click from closing the dialog by itself; the handler below accepts it
    // only once a file is settled.
    QPushButton* toFile = SetControlId(
        buttons->addButton(LoadResourceString(shelltext::PrintToFileButton), QDialogButtonBox::ActionRole),
        kPrintToFileButton);
    // Cancelling the file dialog or answering anything but Yes returns with the print dialog still
    // open, so the user can choose a printer instead.
    connect(toFile, &QPushButton::clicked, &dialog, [&] {
        const QString folder = m_frame ? m_frame->Store().DataFolder() : QString();
        const QString chosen = AskSaveFileName(
            FormatString(LoadResourceString(dialogtext::PrinterFileTitle), "Termora"),
            folder + session.GetName() + QStringLiteral(".pdf"),
            LoadResourceString(dialogtext::AllFilesFilter));
        // The page replaces what is there, on Yes.
        if (chosen.isEmpty()
            || (QFileInfo::exists(chosen)
                && platform::messageBox(
                       FormatString(LoadResourceString(sessiontext::TransferReplaceQuestion), chosen),
                       QString(), platform::MB_YESNO | platform::MB_ICONQUESTION, &dialog)
                       != platform::IDYES))
            return;
        file = chosen;
        dialog.accept();
    });
    if (platform::runModalDialog(dialog) == QDialog::Accepted)
        return true;
    file.clear();
    return false;
}

// Takes the folder from the setting Bin, else from the places beside this program, else from the
// user. The loop ends when the program starts or the user cancels; a failed start forgets the
// folder and asks again.
void CTermoraView::StartFtpClient()
{
    const QString section = QStringLiteral("FTP\\Folders");
    platform::AppBase* app = platform::AppBase::instance();
    QString folder = app ? app->GetProfileStringEx(section, QStringLiteral("Bin")) : QString();
    const QString program = QStringLiteral("orvaneftp");
    if (folder.isEmpty()) {
        // Beside this program (the build's layout or an installation's bin folder).
        const QDir own(QCoreApplication::applicationDirPath());
        // The first candidate that is executable wins. A folder found this way is not written to
        // the settings, unlike one the user names, so it is looked for anew the next time.
        for (const QString& candidate :
             {own.filePath(program), own.filePath(QStringLiteral("../../orvaneftp/ui/") + program)}) {
            if (QFileInfo(candidate).isExecutable()) {
                folder = QFileInfo(candidate).absolutePath();
                break;
            }
        }
    }
    for (;;) {
        if (folder.isEmpty()) {
            const QString path =
                AskProgramPath(FormatString(LoadResourceString(shelltext::SpecifyPath), "Termora"),
                               FormatString(LoadResourceString(shelltext::EnterPath), program));
            if (path.isEmpty())
                return;
            // Only the folder of the chosen file counts: picking /opt/tools/readme makes the loop
            // try /opt/tools/orvaneftp.
            folder = QFileInfo(path).absolutePath();
            if (app)
                app->WriteProfileStringEx(section, QStringLiteral("Bin"), folder);
        }
        // An argument list: nothing of the folder's name reaches a shell.
        if (QProcess::startDetached(QDir(folder).filePath(program), {}))
            return;
        // An empty folder sends the next round to the question, even when the failed one came from
        // the settings; keeping it would try the same path for ever.
        folder.clear();
    }
}
