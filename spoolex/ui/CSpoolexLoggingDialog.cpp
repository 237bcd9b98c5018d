/*
 * Edits the logging options and manages the log files found beside the log's location. The
 * constructor loads the options and FillFileList lists the files; each list item carries an index
 * into m_listed, so the two are rebuilt together. Viewing and deleting act at once and are not
 * undone by Cancel, while the options reach the application only through accept, after the days
 * and the location have passed their checks.
 */
#include "spoolex/ui/CSpoolexLoggingDialog.h"

#include "common/DialogButtons.h"
#include "common/ErrorText.h"
#include "common/FileErrorCause.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/WriteFailureText.h"
#include "common/ui/TabChain.h"
#include "spoolex/ui/PlainTextOpener.h"
#include "platform/MessageBox.h"
#include "platform/WritePlace.h"
#include "spoolex/CSpoolexApp.h"
#include "spoolex/SpoolexStrings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace spoolex_strings;

namespace {

// Holds an index into m_listed, not a path; PathOf makes the path from it.
constexpr int kPathRole = Qt::UserRole;

QPushButton* namedButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // Delete instead of OK.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CSpoolexLoggingDialog::CSpoolexLoggingDialog(CSpoolexApp& app, QWidget* parent)
    : QDialog(parent),
      m_app(app),
      m_location(new QLineEdit(this)),
      m_days(new QLineEdit(this)),
      m_disabled(new QCheckBox(QStringLiteral("Disable logging"), this)),
      m_deleteOld(new QCheckBox(QStringLiteral("Automatically delete log files older than "), this)),
      m_files(new QListWidget(this)),
      m_view(namedButton(QStringLiteral("&View"), "1755", this)),
      m_delete(namedButton(QStringLiteral("&Delete"), "1754", this)),
      m_deleteAll(namedButton(QStringLiteral("Delete &All"), "1756", this))
{
    setObjectName(QStringLiteral("208"));
    setWindowTitle(FormatString(u"%s - %s", QStringLiteral("Logging Setup"),
                                LoadResourceString(IDS_PRODUCT_NAME)));
    m_location->setObjectName(QStringLiteral("1749"));
    m_days->setObjectName(QStringLiteral("1750"));
    // The validator does not stop OK with an empty field, so accept checks again; the limits in
    // both places must agree.
    m_days->setValidator(new QIntValidator(0, 65535, m_days));
    m_disabled->setObjectName(QStringLiteral("1751"));
    m_deleteOld->setObjectName(QStringLiteral("1757"));
    m_files->setObjectName(QStringLiteral("1753"));
    // Rows are sorted by name and need not follow m_listed, which is why each item keeps its own
    // index.
    m_files->setSortingEnabled(true);
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    openFile = [](const QString& path) {
        PlainTextOpener::Open(path);
    };

    auto* locationLabel = new QLabel(QStringLiteral("&Log file location:"), this);
    locationLabel->setBuddy(m_location);
    auto* daysRow = new QHBoxLayout;
    daysRow->addWidget(m_deleteOld);
    daysRow->addWidget(m_days);
    daysRow->addWidget(new QLabel(QStringLiteral("days"), this));
    daysRow->addStretch();
    auto* fileButtons = new QVBoxLayout;
    fileButtons->addWidget(m_view);
    fileButtons->addWidget(m_delete);
    fileButtons->addWidget(m_deleteAll);
    fileButtons->addStretch();
    auto* filesRow = new QHBoxLayout;
    filesRow->addWidget(m_files, 1);
    filesRow->addLayout(fileButtons);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    DialogButtons::NameStandard(*buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(locationLabel);
    layout->addWidget(m_location);
    layout->addWidget(m_disabled);
    layout->addLayout(daysRow);
    layout->addLayout(filesRow);
    layout->addWidget(buttons);
    // The days after the box they belong to, as drawn.
    TabChain::Order({m_location, m_disabled, m_deleteOld, m_days});

    // QDialog::accept is virtual, so OK runs the checks in this class's accept. Cancel goes
    // straight to reject and stores nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_files, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_view, &QPushButton::clicked, this, [this] { OnView(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(false); });
    connect(m_deleteAll, &QPushButton::clicked, this, [this] { OnDelete(true); });

    const CSpoolexApp::LoggingOptions options = m_app.GetLoggingOptions();
    m_location->setText(options.fileName);
    m_days->setText(QString::number(options.retentionDays));
    m_disabled->setChecked(options.disabled);
    m_deleteOld->setChecked(options.deleteOld);
    // Only after the location is set, since the list is made from that field. Typing in the field
    // does not refill the list.
    FillFileList();
}

// Uses the folder of the last fill, not what the location field says now: "/tmp/logs" and
// "print.log" give "/tmp/logs/print.log". An index out of range gives an empty path.
QString CSpoolexLoggingDialog::PathOf(int index) const
{
    return index >= 0 && std::size_t(index) < m_listed.size()
               ? m_folder + u'/' + m_listed[std::size_t(index)].name
               : QString();
}

// In the order shown, which sorting by name may make different from that of m_listed.
QStringList CSpoolexLoggingDialog::ListedFiles() const
{
    QStringList paths;
    for (int row = 0; row < m_files->count(); ++row)
        paths.append(PathOf(m_files->item(row)->data(kPathRole).toInt()));
    return paths;
}

void CSpoolexLoggingDialog::FillFileList()
{
    // Cleared together: an item left over would point at whatever file takes its index next.
    m_files->clear();
    m_listed.clear();
    // The daily files ("<name> <date><ext>") and the plain name itself, of the user's own.
    const QString location = m_location->text();
    const QFileInfo info(location);
    m_folder = info.absolutePath();
    // With no location, or a folder that cannot be reached, the list stays empty and UpdateButtons
    // turns the three file buttons off.
    if (!location.isEmpty() && m_logs.Reach(location)) {
        // The base runs to the last dot: "spool.day.log" gives "spool.day" and ".log". Without an
        // extension the suffix is empty and matches any ending.
        const QString base = info.completeBaseName();
        const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
        m_listed = m_logs.List([&](const QString& name) {
            // The length keeps start and end from overlapping. For "x.log.log" the base is "x.log"
            // and the suffix ".log"; the name "x.log" passes both text tests, but its 5 characters
            // are fewer than 9.
            return name.size() >= base.size() + suffix.size()
                   && name.startsWith(base, Qt::CaseInsensitive)
                   && name.endsWith(suffix, Qt::CaseInsensitive);
        });
        for (std::size_t index = 0; index < m_listed.size(); ++index) {
            auto* item = new QListWidgetItem(m_listed[index].name);
            item->setData(kPathRole, static_cast<int>(index));
            m_files->addItem(item);
        }
    }
    // Adding items changes the count without a selection signal, so Delete All would otherwise
    // keep its old state.
    UpdateButtons();
}

void CSpoolexLoggingDialog::UpdateButtons()
{
    const qsizetype selected = m_files->selectedItems().size();
    m_view->setEnabled(selected == 1);
    m_delete->setEnabled(selected > 0);
    m_deleteAll->setEnabled(m_files->count() > 0);
}

void CSpoolexLoggingDialog::OnView()
{
    const QList<QListWidgetItem*> selected = m_files->selectedItems();
    if (selected.size() != 1)
        return;
    const QString path = PathOf(selected.front()->data(kPathRole).toInt());
    // The file may have gone since the list was filled; then nothing is opened.
    if (QFileInfo::exists(path))
        openFile(path);
}

// Serves both delete buttons: all takes every row, otherwise the selected ones. Nothing is removed
// unless the question is answered with Yes.
void CSpoolexLoggingDialog::OnDelete(bool all)
{
    QList<QListWidgetItem*> chosen;
    for (int row = 0; row < m_files->count(); ++row) {
        if (all || m_files->item(row)->isSelected())
            chosen.append(m_files->item(row));
    }
    if (chosen.isEmpty())
        return;
    const QString which = LoadResourceString(all ? IDS_LOGS_ALL : IDS_LOGS_SELECTED);
    if (platform::messageBox(FormatString(LoadResourceString(IDS_CONFIRM_DELETE_LOGS), which),
                             windowTitle(), platform::MB_YESNO | platform::MB_ICONQUESTION, this)
        != platform::IDYES)
        return;
    for (const QListWidgetItem* item : chosen) {
        // Used below without a range check, so it relies on item and m_listed coming from the same
        // fill.
        const int index = item->data(kPathRole).toInt();
        const QString path = PathOf(index);
        // Through the folder listed, and only while the name is still the file listed.
        if (const int error = m_logs.Remove(m_listed[std::size_t(index)]); error != 0) {
            // The first file that cannot go ends the deletion; the list stays as it was.
            const QString cause =
                error == ESTALE ? LoadResourceString(IDS_LOG_FILE_REPLACED)
                                : FileExceptionText(FileErrorCauseFromErrno(error, path));
            platform::messageBox(path + QStringLiteral(": ") + cause, windowTitle(),
                                 platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
            return;
        }
    }
    // Only after the loop, because refilling deletes the items that chosen points to.
    FillFileList();
}

// Checks the days, then the location, and stores nothing until both pass. Each early return skips
// QDialog::accept, which keeps the dialog open with the focus on the field to correct.
void CSpoolexLoggingDialog::accept()
{
    bool daysOk = false;
    const int days = m_days->text().trimmed().toInt(&daysOk);
    if (!daysOk || days < 0 || days > 65535) {
        m_days->setFocus();
        m_days->selectAll();
        return;
    }
    QString location = m_location->text();
    // No location names no file: logging would stop without a word.
    const bool none = location.trimmed().isEmpty();
    // A bare name goes into the data folder; a name with a slash is taken as typed. The two parts
    // are simply joined, so DataFolder has to end with a slash.
    if (!none && !location.contains(u'/'))
        location = m_app.DataFolder() + location;

    // Opened for writing without being created, as the log's lines are (by the rule for written
    // names, never waiting on a pipe): a missing file is fine, any other failure (missing folder,
    // no permission, a folder of that name, another user's link or pipe where others may write)
    // is not.
    const QByteArray encoded = QFile::encodeName(location);
    platform::WritePlace place;
    int fd = -1;
    // Without a location nothing is opened, and ENOENT only supplies the cause for the message.
    const int error = none ? ENOENT : place.Open(encoded.constData(), O_APPEND, 0, fd);
    // Only the outcome of the opening matters; the descriptor is not used to write.
    if (fd >= 0)
        ::close(fd);
    // ENOENT can mean a missing file or a missing folder, so the folder is looked at as well. A
    // new name in an existing folder passes; the same name in a folder that does not exist is
    // refused, as is any other error.
    if (none || (error != 0 && !(error == ENOENT && QFileInfo(location).absoluteDir().exists()))) {
        // The reason WritePlace gives comes first; the general text for the error number is used
        // only when there is none.
        const QString refused = WriteRefusalText(place);
        platform::messageBox(FormatString(LoadResourceString(IDS_INVALID_LOG_LOCATION), location,
                                          refused.isEmpty()
                                              ? FileExceptionText(
                                                    FileErrorCauseFromErrno(error, location))
                                              : refused),
                             windowTitle(), platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
        m_location->setFocus();
        return;
    }
    m_location->setText(location);

    // Starts from a new value, not from the application's present options: a field added to
    // LoggingOptions must be set here too, or its present setting is lost.
    CSpoolexApp::LoggingOptions options;
    options.fileName = location;
    options.retentionDays = days;
    options.disabled = m_disabled->isChecked();
    options.deleteOld = m_deleteOld->isChecked();
    // Before the dialog closes, so that code waiting for its result finds the new options already
    // set.
    m_app.SetLoggingOptions(options);
    QDialog::accept();
}
