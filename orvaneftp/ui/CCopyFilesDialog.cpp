/*
 * Shows how a queue's run goes and lets the user stop it. The worker's calls, passed to the GUI
 * thread, set the file names and close the dialog, while a one-second timer asks the queue for the
 * amounts. SetTransfer has to come before the dialog is shown, as showEvent starts the timer only
 * when a queue is set. Once m_cancelled is set, the texts and the bar stay as they are and the end
 * of the run closes the dialog as Rejected.
 */
#include "orvaneftp/ui/CCopyFilesDialog.h"

#include "orvaneftp/engine/transfer/CFtpDataSource.h"
#include "orvaneftp/engine/transfer/CFtpQueue.h"
#include "orvaneftp/engine/transfer/TransferAmountText.h"

#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

CCopyFilesDialog::CCopyFilesDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Copy Files"));
    auto* layout = new QGridLayout(this);
    m_action = new QLabel(QStringLiteral("Scanning files and folders....."), this);
    m_source = new QLabel(this);
    m_targetText = new QLabel(this);
    m_elapsed = new QLabel(QStringLiteral("Elapsed"), this);
    m_estimate = new QLabel(QStringLiteral("Estimated time left:"), this);
    m_rate = new QLabel(QStringLiteral("Transfer rate"), this);
    m_percent = new QLabel(this);
    // These three show file and folder names; as plain text, a name that looks like markup is
    // shown letter for letter.
    for (QLabel* label : {m_action, m_source, m_targetText})
        label->setTextFormat(Qt::PlainText);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    layout->addWidget(m_action, 0, 0, 1, 2);
    layout->addWidget(m_source, 1, 0, 1, 2);
    layout->addWidget(m_targetText, 2, 0, 1, 2);
    layout->addWidget(m_bar, 3, 0);
    layout->addWidget(m_percent, 3, 1);
    layout->addWidget(m_elapsed, 4, 0, 1, 2);
    layout->addWidget(m_estimate, 5, 0, 1, 2);
    layout->addWidget(m_rate, 6, 0, 1, 2);
    layout->addWidget(m_cancel, 7, 1);
    connect(m_cancel, &QPushButton::clicked, this, &CCopyFilesDialog::reject);
    connect(&m_timer, &QTimer::timeout, this, &CCopyFilesDialog::UpdateProgress);
}

// The queue is not owned here, so it is detached and stopped but not deleted. Detaching comes
// first because the worker reports through a pointer to this dialog, which is about to go.
CCopyFilesDialog::~CCopyFilesDialog()
{
    m_cancelled = true;
    if (m_queue != nullptr) {
        m_queue->DetachProgress(this);
        if (m_queue->IsRunning())
            m_queue->Stop();
    }
}

void CCopyFilesDialog::SetTransfer(CFtpQueue* queue, const FtpTransferRequest& request)
{
    m_queue = queue;
    m_request = request;
}

void CCopyFilesDialog::ShowUntilEnded()
{
    exec();
}

// A dialog can get more than one show event; m_started lets only the first with a queue start the
// timer.
void CCopyFilesDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_started || m_queue == nullptr)
        return;
    m_started = true;
    m_timer.start(1000);
}

// Reached by the button, Escape and closing. The first cancel of a running queue only asks it to
// stop and leaves the dialog open for RunEnded to close; a second one, or one with nothing
// running, closes it at once.
void CCopyFilesDialog::reject()
{
    if (!m_cancelled && m_queue != nullptr && m_queue->IsRunning()) {
        // Set before the stop, so a run that ends because of it is already counted as cancelled.
        m_cancelled = true;
        m_queue->Stop();
        return;
    }
    m_cancelled = true;
    done(QDialog::Rejected);
}

void CCopyFilesDialog::SetItemText(QLabel* label, const QString& text)
{
    if (!m_cancelled)
        label->setText(text);
}

void CCopyFilesDialog::ShowCurrentFile(const QString& name, const QString& sourceFolder,
                                       const QString& targetFolder)
{
    // The lambda holds its own copies of the strings, as it runs later, when the worker's may be
    // gone. Qt drops the call if the dialog is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, name, sourceFolder, targetFolder] { OnCurrentFile(name, sourceFolder, targetFolder); },
        Qt::QueuedConnection);
}

void CCopyFilesDialog::OnCurrentFile(const QString& name, const QString& sourceFolder,
                                     const QString& targetFolder)
{
    QString action = QStringLiteral("Copying: ");
    QString to = QStringLiteral("Copy to: ");
    if (m_request.upload) {
        action = QStringLiteral("Uploading:");
        to = QStringLiteral("Upload to: ");
    } else if (m_request.format == CFtpDataSource::kFtpDropFiles) {
        action = QStringLiteral("Saving: ");
        to = QStringLiteral("Download to: ");
    }
    SetItemText(m_action, action + name);
    SetItemText(m_targetText, to + targetFolder);
    SetItemText(m_source, QStringLiteral("from ") + sourceFolder);
}

void CCopyFilesDialog::RunEnded()
{
    // m_cancelled is read when the call runs on the GUI thread, so a cancel made after the worker
    // posted it still gives Rejected.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_timer.stop();
            done(m_cancelled ? QDialog::Rejected : QDialog::Accepted);
        },
        Qt::QueuedConnection);
}

void CCopyFilesDialog::UpdateProgress()
{
    if (m_queue == nullptr)
        return;
    uint64_t done = 0, total = 0;
    int64_t elapsed = 0;
    m_queue->GetAmounts(done, total, elapsed);
    // A total of 0 means there is nothing to divide by yet, so the bar and the percentage wait.
    if (total != 0) {
        const int percent = int(done * 100 / total);
        if (!m_cancelled)
            m_bar->setValue(percent);
        SetItemText(m_percent, QStringLiteral("%1%").arg(percent));
    }
    SetItemText(m_elapsed, QStringLiteral("Elapsed: %1 (%2 of %3 copied)")
                               .arg(TransferAmountText::Duration(elapsed), TransferAmountText::Kilobytes(done),
                                    TransferAmountText::Kilobytes(total)));
    // No estimate in the first 6 seconds. Requiring done < total keeps the unsigned subtraction
    // below from wrapping when the amounts meet or pass each other.
    if (elapsed >= 6 && total != 0 && done != 0 && done < total) {
        const uint64_t rate = done / uint64_t(elapsed);
        // Fewer bytes than seconds give a rate of 0, which must not be divided by. With 6000 of
        // 16000 bytes in 6 seconds the rate is 1000 and the estimate 10 seconds.
        if (rate >= 1) {
            const int64_t estimate = int64_t((total - done) / rate);
            // The label is set only when the figure changes; the initial -1 matches no estimate,
            // so the first one is shown.
            if (estimate != m_lastEstimate) {
                m_lastEstimate = estimate;
                SetItemText(m_estimate, QStringLiteral("Estimated time left: ")
                                           + TransferAmountText::Duration(estimate));
            }
        }
    }
    // Hundredths of a kilobyte a second: 3072 bytes in 2 seconds give 307200 / 2 / 1024 = 150,
    // shown as 1.50KB/Sec. In the first second the rate is 0.
    const uint64_t hundredths = elapsed != 0 ? (done * 100 / uint64_t(elapsed)) / 1024 : 0;
    SetItemText(m_rate, QString::asprintf("Transfer rate: %d.%02dKB/Sec", int(hundredths / 100),
                                          int(hundredths % 100)));
}

// Reads a label back by its control number; a number that belongs to no label gives a null string.
QString CCopyFilesDialog::Text(int control) const
{
    switch (control) {
    case 1017: return m_action->text();
    case 1018: return m_source->text();
    case 1019: return m_elapsed->text();
    case 1020: return m_rate->text();
    case 1021: return m_targetText->text();
    case 1022: return m_estimate->text();
    case 1124: return m_percent->text();
    default: return QString();
    }
}
