/*
 * Asks whether an existing file may be replaced and returns the answer as a number. The
 * constructor builds the widgets once, SetFiles only stores the two files' values, and DoModal
 * copies them into the labels and runs the dialog. SetFiles therefore has to come before DoModal,
 * and the labels don't follow it until then. The two static formatters turn sizes and times into
 * the label texts.
 */
#include "orvaneftp/ui/CFileOverwriteDialog.h"

#include "common/DialogButtons.h"
#include "common/ResourceText.h"
#include "platform/ModalDialog.h"
#include "orvaneftp/ui/CShellImageLists.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <ctime>

namespace {

// Plain text is forced because a QLabel otherwise guesses the format, and a file name containing
// something like <b> would be shown as markup.
QLabel* NamedLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

CFileOverwriteDialog::CFileOverwriteDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CFileOverwriteDialog"));
    setWindowTitle(QStringLiteral("Confirm file replace"));
    auto* layout = new QVBoxLayout(this);
    m_text = NamedLabel(QStringLiteral("This folder already contains a file called "), "1024", this);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
    layout->addWidget(new QLabel(QStringLiteral("Would you like to replace the existing file "), this));
    auto* grid = new QGridLayout;
    m_existingSizeLabel = NamedLabel(QStringLiteral("0KB"), "1025", this);
    m_existingDate = NamedLabel(QString(), "1026", this);
    m_newSizeLabel = NamedLabel(QStringLiteral("0KB"), "1027", this);
    m_newDate = NamedLabel(QString(), "1028", this);
    // The file type's picture beside each file.
    m_existingIcon = NamedLabel(QString(), "1022", this);
    m_newIcon = NamedLabel(QString(), "1023", this);
    // Each picture spans the two grid rows that hold its file's size and date.
    grid->addWidget(m_existingIcon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(m_existingSizeLabel, 0, 1);
    grid->addWidget(m_existingDate, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("with this one?"), this), 2, 0, 1, 2);
    grid->addWidget(m_newIcon, 3, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(m_newSizeLabel, 3, 1);
    grid->addWidget(m_newDate, 4, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // The button's id serves both as its object name and as the dialog's result through done(). It
    // is captured by value, since the click comes long after this lambda has returned.
    auto addButton = [this, row](const QString& text, int id) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::number(id));
        connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
        row->addWidget(button);
        return button;
    };
    // As the default button, Yes is also what Enter answers.
    addButton(QStringLiteral("&Yes"), kYes)->setDefault(true);
    m_yesToAll = addButton(QStringLiteral("Yes to &All"), kYesToAll);
    addButton(QStringLiteral("&No"), kNo);
    m_noToAll = addButton(QStringLiteral("N&o to All"), kNoToAll);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    DialogButtons::NameCancel(*m_cancel);
    // reject() ends with QDialog::Rejected, which is 0 and so differs from the four button ids.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_cancel);
    layout->addLayout(row);
}

void CFileOverwriteDialog::SetFiles(const QString& name, uint64_t newSize, std::time_t newTime,
                                    const QString& targetPath, uint64_t existingSize,
                                    std::time_t existingTime, bool reduced)
{
    m_name = name;
    m_newSize = newSize;
    m_newTime = newTime;
    m_target = targetPath;
    m_existingSize = existingSize;
    m_existingTime = existingTime;
    m_reduced = reduced;
}

QString CFileOverwriteDialog::SizeText(uint64_t size)
{
    if (size < 1024)
        return QStringLiteral("%1 ").arg(size) + LoadResourceString(ftpuitext::Bytes);
    // Adding 1023 before the integer division rounds up: 1024 gives 2047 / 1024 = 1, and 2049
    // gives 3072 / 1024 = 3. The smallest size that gets here shows as 1, never 0.
    return QString::number((size + 1023) / 1024) + LoadResourceString(ftpuitext::Kilobytes);
}

QString CFileOverwriteDialog::DateText(std::time_t time)
{
    if (time == 0)
        return QString();
    std::tm local{};
    // localtime_r fails when the year doesn't fit its field. The date is then left blank, as for
    // an unknown time.
    if (localtime_r(&time, &local) == nullptr)
        return QString();
    char buffer[128];
    // The month's name in English, as the text around it.
    const QString month = QLocale::c().monthName(local.tm_mon + 1);
    // The month is left out of the format because strftime would name it in the process locale.
    // tm_mon counts from 0 and monthName from 1, so March is 2 in the one and 3 in the other. A
    // result of 0 means the text didn't fit the buffer.
    if (std::strftime(buffer, sizeof buffer, " %d %Y, %H:%M:%S", &local) == 0)
        return QString();
    return LoadResourceString(ftpuitext::ModifiedOn) + u' ' + month + QString::fromLatin1(buffer);
}

int CFileOverwriteDialog::DoModal()
{
    m_text->setText(LoadResourceString(ftpuitext::FileExistsIntro) + m_name);
    // Both files get the same picture, looked up once by the target path.
    const QPixmap picture = CShellImageLists::Instance().DialogPicture(m_target, 0);
    m_existingIcon->setPixmap(picture);
    m_newIcon->setPixmap(picture);
    m_existingSizeLabel->setText(SizeText(m_existingSize));
    m_existingDate->setText(DateText(m_existingTime));
    m_newSizeLabel->setText(SizeText(m_newSize));
    m_newDate->setText(DateText(m_newTime));
    // The reduced form: only Yes and No, at the right.
    m_yesToAll->setVisible(!m_reduced);
    // Visibility is set in both directions, so a full run after a reduced one gets its buttons
    // back. Escape still rejects the dialog when Cancel is hidden, so callers of the reduced form
    // have to expect Rejected too.
    m_noToAll->setVisible(!m_reduced);
    m_cancel->setVisible(!m_reduced);
    return platform::runModalDialog(*this);
}
