/*
 * Turns a transfer's counters into a status text, a percentage bar and a caption, and turns clicks
 * and Escape into calls on the transfer. For progress, UpdateProgress just raises a flag;
 * ShowProgress, run at once or later by the pacer, reads the source afresh and paints. m_source is
 * the link between the two sides: Destroy empties it before it reports the closing, so code that
 * may run later tests it for null first.
 */
#include "termora/dialogs/CFileTransferProgressDialog.h"

#include "common/DialogButtons.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/MessageBox.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/model/TransferProgressSource.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// The source is held by a raw pointer, so it must outlive the window or delete it first.
CFileTransferProgressDialog::CFileTransferProgressDialog(TransferProgressSource& source,
                                                         QWidget* parent)
    : QDialog(parent), m_source(&source), m_progressPacer([this] { ShowProgress(); })
{
    SetControlId(this, Control::Dialog);
    setModal(false);
    m_text = new QLabel(this);
    SetControlId(m_text, Control::Text);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setMinimumWidth(360);
    m_text->setMinimumHeight(3 * m_text->fontMetrics().lineSpacing());
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_bar = new QProgressBar(this);
    SetControlId(m_bar, Control::Bar);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_closeWhenComplete =
        new QCheckBox(QStringLiteral("Close this dialog box when file transfer completes"), this);
    SetControlId(m_closeWhenComplete, Control::CloseWhenComplete);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    // The one button, Cancel and then Close, is the dialog's accepting one by its name.
    DialogButtons::NameOk(*m_cancel);
    m_clear = new QPushButton(QStringLiteral("Send Clear key"), this);
    SetControlId(m_clear, Control::SendClear);
    // Enter must not send the Clear key just because this button has the focus.
    m_clear->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_clear);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(m_closeWhenComplete);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &CFileTransferProgressDialog::CancelOrClose);
    connect(m_clear, &QPushButton::clicked, this, [this] {
        if (m_source && m_source->Running())
            m_source->SendClearKey();
    });

    m_closeWhenComplete->setChecked(!source.KeepProgressOpen());
    // A download's total is not known: no bar.
    m_bar->setVisible(!source.Downloading());
    // Kept without a percentage, so that each new caption is built from it and not from the last
    // one.
    m_baseCaption = FormatString(LoadResourceString(dialogtext::TransferProgressCaption),
                                 platform::programName());
    setWindowTitle(m_baseCaption);
    show();
}

// Covers deletion from outside; after Destroy m_source is null, so the source is not told twice.
CFileTransferProgressDialog::~CFileTransferProgressDialog()
{
    if (m_source)
        m_source->ProgressWindowClosed();
}

int CFileTransferProgressDialog::Percent(std::int64_t sent, std::int64_t size)
{
    if (size < 1)
        return 0;
    // Small sizes multiply first for precision: 3 of 8 bytes gives 300 / 8 = 37. Larger ones
    // divide first, so no product can overflow, but the rounding can pass 100: 1999 of 1999 gives
    // 1999 / 19 = 105, which the clamp brings back to 100.
    const std::int64_t percent = size <= 1000 ? sent * 100 / size : sent / (size / 100);
    return int(std::clamp<std::int64_t>(percent, 0, 100));
}

void CFileTransferProgressDialog::UpdateProgress(const QString* text)
{
    if (text) {
        // A repaint already asked for still runs, finds the flag down and leaves this text
        // standing.
        m_progressWaiting = false;
        m_text->setText(*text);
        return;
    }
    m_progressWaiting = true;
    if (m_progressPacer.Request())
        ShowProgress();
}

void CFileTransferProgressDialog::ShowProgress()
{
    // Comes before the early returns, so the pacer hears of each run, even one with nothing to
    // show.
    m_progressPacer.Painted();
    if (!std::exchange(m_progressWaiting, false))
        return;
    if (!m_source || !m_source->Running()) {
        m_text->clear();
        return;
    }
    if (m_source->Downloading()) {
        m_text->setText(FormatString(LoadResourceString(dialogtext::TransferReceiving),
                                     m_source->PcFileName(), m_source->BytesTransferred()));
        return;
    }
    const int percent = Percent(m_source->BytesTransferred(), m_source->PcFileSize());
    // m_lastPercent starts at -1, so a first 0 percent still sets the bar and the caption; after
    // that they change only when the percentage rises.
    if (percent > m_lastPercent) {
        m_lastPercent = percent;
        m_bar->setValue(percent);
        setWindowTitle(
            FormatString(LoadResourceString(dialogtext::TransferPercentCaption), percent) +
            m_baseCaption);
    }
    m_text->setText(FormatString(LoadResourceString(dialogtext::TransferSending),
                                 m_source->PcFileName(), m_source->PcFileSize(),
                                 m_source->BytesTransferred(), percent));
}

void CFileTransferProgressDialog::TransferComplete()
{
    if (m_closeWhenComplete->isChecked()) {
        Destroy();
        return;
    }
    // CancelOrClose chooses by Running, so the same connection closes the window once the transfer
    // has stopped; only the label has to change.
    m_cancel->setText(LoadResourceString(dialogtext::TransferClose));
    m_clear->setEnabled(false);
    m_clear->hide();
    m_completed = true;
}

void CFileTransferProgressDialog::CancelOrClose()
{
    if (m_source && m_source->Running())
        m_source->Cancel();
    else
        Destroy();
}

void CFileTransferProgressDialog::Destroy()
{
    // The transfer forgets the window now: a next transfer makes a new one.
    if (TransferProgressSource* source = std::exchange(m_source, nullptr))
        source->ProgressWindowClosed();
    hide();
    deleteLater();
}

void CFileTransferProgressDialog::reject()
{
    if (!m_source || !m_source->Running()) {
        Destroy();
        return;
    }
    const QString question = FormatString(LoadResourceString(dialogtext::TransferCancelQuestion),
                                          m_source->SessionNumber(), m_source->SessionName());
    // The transfer may end while the question is open, so the source is tested again before it is
    // cancelled.
    if (platform::messageBox(question, QString(), platform::MB_YESNO | platform::MB_ICONQUESTION)
        == platform::IDYES
        && m_source && m_source->Running())
        m_source->Cancel();
}
