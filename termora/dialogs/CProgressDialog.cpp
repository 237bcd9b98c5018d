/*
 * Runs the copy from accept() as a small state machine: the first OK goes from Idle to Copying and
 * works through the whole list inside that call, and the next OK, in Finished, closes the dialog.
 * The event queue is pumped after each file, which is how a Cancel click reaches reject() and sets
 * StopRequested while accept() is still on the stack. SetFolders() has to come before the first
 * OK, since file names are simply appended to the two folder strings. The first error or refusal
 * ends the run, and files copied until then stay in the target.
 */
#include "termora/dialogs/CProgressDialog.h"

#include "common/DialogButtons.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/WriteFailureText.h"
#include "platform/KeptFile.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/WritePlace.h"
#include "termora/dialogs/DialogStringIds.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An empty folder stays empty, because a lone separator would mean the root: "/a" becomes "/a/",
// "/a/" and "" are returned as they are.
QString WithSeparator(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

// Closes the descriptor, keeping the errno of what failed before.
void CloseKeepingError(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

} // namespace

const QStringList CProgressDialog::kExtensions = {
    QStringLiteral("ini"), QStringLiteral("tsp"), QStringLiteral("tkm"), QStringLiteral("tcs"),
    QStringLiteral("ttb"), QStringLiteral("mac"), QStringLiteral("txt")};

CProgressDialog::CProgressDialog(QWidget* parent) : QDialog(parent)
{
    m_status = new QLabel(this);
    SetControlId(m_status, Control::Status);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setMinimumWidth(360);
    m_bar = new QProgressBar(this);
    SetControlId(m_bar, Control::Bar);
    // A range of 0 to 0 would make Qt show a busy indicator, so the idle bar stands at 0 of 1.
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    QDialogButtonBox* buttons = DialogButtons::OkCancel(*this);
    m_ok = DialogButtons::Ok(*buttons);
    m_cancel = DialogButtons::Cancel(*buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_bar);
    layout->addWidget(buttons);

    setWindowTitle(LoadResourceString(dialogtext::CopyProgressCaption) +
                   QStringLiteral(" - Termora"));
    SetStatus(LoadResourceString(dialogtext::CopyStatusStart));
}

void CProgressDialog::SetFolders(const QString& source, const QString& target)
{
    m_sourceFolder = WithSeparator(source);
    m_targetFolder = WithSeparator(target);
}

int CProgressDialog::DoModal()
{
    return platform::runModalDialog(*this);
}

void CProgressDialog::SetStatus(const QString& text)
{
    m_status->setText(FormatString(LoadResourceString(dialogtext::CopyStatus), text));
}

void CProgressDialog::accept()
{
    if (m_state == State::Finished) {
        QDialog::accept();
        return;
    }
    // An OK that arrives through the pumped event queue during a copy is dropped here, so a second
    // run cannot start inside the first.
    if (m_state != State::Idle)
        return;
    m_ok->setEnabled(false);
    m_cancel->setEnabled(true);
    if (CopyAll()) {
        SetStatus(LoadResourceString(dialogtext::CopyStatusFinished));
    } else {
        SetStatus(LoadResourceString(dialogtext::CopyStatusFailed));
        m_failed = true;
    }
    m_ok->setEnabled(true);
    m_cancel->setEnabled(false);
    // A failed or stopped run ends in this state too, so the next OK closes the dialog as accepted
    // either way; only Failed() tells the outcomes apart.
    m_state = State::Finished;
}

void CProgressDialog::reject()
{
    if (m_state == State::Copying) {
        const int answer =
            platform::messageBox(LoadResourceString(dialogtext::CopyConfirmStop), windowTitle(),
                                 platform::MB_YESNO | platform::MB_ICONQUESTION);
        // Only an explicit No lets the copy go on. The request is just noted here; CopyFiles()
        // looks at it between files, so the file in progress is never cut short.
        if (answer != platform::IDNO)
            m_state = State::StopRequested;
        return;
    }
    QDialog::reject();
}

QStringList CProgressDialog::CollectFiles(const QString& folder)
{
    QDir dir(folder);
    // Without QDir::Hidden this leaves out names that begin with a dot, as well as subfolders.
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name);
    const QStringList names = dir.entryList();
    QStringList files;
    for (const QString& extension : kExtensions) {
        // The dot belongs to the ending: "a.txt" matches, "atxt" does not. No name can end in two
        // of the kinds, so none is listed twice.
        const QString ending = u'.' + extension;
        // Another user's names in the folder Termora keeps are not Termora's to take along.
        for (const QString& name : names)
            if (name.endsWith(ending, Qt::CaseSensitive)
                && platform::KeptFile::Look(QFile::encodeName(dir.filePath(name)).constData()) == 0)
                files.append(name);
    }
    return files;
}

bool CProgressDialog::CopyAll()
{
    const QStringList files = CollectFiles(m_sourceFolder);
    if (files.isEmpty()) {
        platform::messageBox(LoadResourceString(dialogtext::CopyNoFiles), windowTitle(),
                             platform::MB_ICONERROR);
        return false;
    }
    m_bar->setRange(0, static_cast<int>(files.size()));
    m_bar->setValue(0);
    // Set before the loop starts, because reject() asks about stopping only in this state and
    // would otherwise close the dialog in the middle of the copy.
    m_state = State::Copying;
    return CopyFiles(files);
}

bool CProgressDialog::CopyFiles(const QStringList& files)
{
    bool askBeforeOverwriting = true;
    for (const QString& name : files) {
        SetStatus(FormatString(LoadResourceString(dialogtext::CopyStatusCopying), name));
        const QString source = m_sourceFolder + name;
        const QString target = m_targetFolder + name;
        if (askBeforeOverwriting && QFileInfo::exists(target)) {
            const int answer =
                platform::messageBox(LoadResourceString(dialogtext::CopyConfirmOverwrite),
                                     windowTitle(), platform::MB_YESNO | platform::MB_ICONQUESTION);
            if (answer == platform::IDNO)
                return false;
            // One Yes covers the rest of the run: later targets are neither looked up nor asked
            // about.
            askBeforeOverwriting = false;
        }
        int error = 0;
        // Until the user has agreed to overwrite, the target is opened with O_EXCL, so a file that
        // appears after the check above makes the copy fail instead of being replaced.
        if (!CopyFile(source, target, !askBeforeOverwriting, error)) {
            const QString what =
                FormatString(LoadResourceString(dialogtext::CopyError), name, m_targetFolder);
            platform::messageBox(FormatString(QStringLiteral("%s: %s"), what,
                                              WriteFailureText(target, error)),
                                 windowTitle(), platform::MB_ICONERROR);
            return false;
        }
        m_bar->setValue(m_bar->value() + 1);
        // Lets Cancel be clicked between two files.
        QCoreApplication::processEvents();
        // A stop requested after the last file still returns false, although everything has been
        // copied by then.
        if (m_state == State::StopRequested)
            return false;
    }
    return true;
}

bool CProgressDialog::CopyFile(const QString& source, const QString& target, bool overwrite,
                               int& error)
{
    int in = -1;
    if (const int failed = platform::KeptFile::Open(QFile::encodeName(source).constData(), in);
        failed != 0) {
        error = failed;
        return false;
    }
    struct stat info{};
    if (::fstat(in, &info) != 0) {
        error = errno;
        CloseKeepingError(in);
        return false;
    }
    // Keeps only the read, write and execute bits: 0100600 becomes 0600, and set-user-ID,
    // set-group-ID and sticky bits are dropped.
    const mode_t mode = info.st_mode & 0777;
    // Never truncated on opening: the target may be the source itself, spelt another way (a link,
    // "./"), and is emptied only once it is known to be another file. The target's name and the
    // folders above it are taken by the rule for names written for the user: another user's link
    // is not followed, another user's file or pipe not written.
    platform::WritePlace place;
    int out = -1;
    error = place.Open(QFile::encodeName(target).constData(), O_CREAT | (overwrite ? 0 : O_EXCL),
                       mode, out);
    if (error != 0) {
        CloseKeepingError(in);
        return false;
    }
    struct stat targetInfo{};
    if (::fstat(out, &targetInfo) != 0) {
        error = errno;
        CloseKeepingError(in);
        CloseKeepingError(out);
        return false;
    }

    // Inode numbers are unique only within one device, so both values must match. The test has to
    // precede ftruncate(), which would otherwise empty the source as well.
    if (targetInfo.st_dev == info.st_dev && targetInfo.st_ino == info.st_ino) {
        // Already in place: the file stays as it is.
        ::close(in);
        ::close(out);
        return true;
    }
    // An overwritten file takes the permissions of its source as well.
    bool ok = ::ftruncate(out, 0) == 0 && ::fchmod(out, mode) == 0;
    char buffer[64 * 1024];
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // write() may take less than it was given: if 40000 of 65536 bytes go out, the next round
        // sends the remaining 25536 from offset 40000. An interrupted call matches neither branch
        // and is simply repeated.
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno != EINTR)
                ok = false;
            else if (put > 0)
                done += put;
        }
    }
    if (!ok)
        error = errno;
    CloseKeepingError(in);
    // close() can be the first call to report a failed write, so its error turns an otherwise
    // complete copy into a failure; an error found earlier is kept.
    if (::close(out) != 0 && ok) {
        error = errno;
        ok = false;
    }
    return ok;
}
