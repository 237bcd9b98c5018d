#pragma once

#include "orvaneftp/engine/commands/FtpTransferWindow.h"
#include "orvaneftp/engine/transfer/FtpTransferRequest.h"

#include <QDialog>
#include <QString>
#include <QTimer>

#include <cstdint>

class CFtpQueue;
class QLabel;
class QProgressBar;
class QPushButton;

// "Copy Files": the modal progress dialog of a foreground transfer. The engine starts the
// session's queue with the dialog as its progress and shows it; it shows each file the worker
// takes, refreshes elapsed time, amounts, estimate and rate once a second and closes when the
// run ends (a cancel stops the queue). Every control is changed on the GUI thread: the worker's
// calls are handed over as queued calls.
class CCopyFilesDialog : public QDialog, public FtpTransferWindow
{
public:
    explicit CCopyFilesDialog(QWidget* parent = nullptr);
    ~CCopyFilesDialog() override;

    // The queue that runs the request with the dialog as its progress.
    void SetTransfer(CFtpQueue* queue, const FtpTransferRequest& request);
    // Modal until the run ended or was cancelled.
    void ShowUntilEnded() override;

    // FtpQueueProgress (worker thread)
    void ShowCurrentFile(const QString& name, const QString& sourceFolder,
                         const QString& targetFolder) override;
    void RunEnded() override;

    void UpdateProgress();

    QString Text(int control) const;
    bool Cancelled() const { return m_cancelled; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void SetItemText(QLabel* label, const QString& text);
    void OnCurrentFile(const QString& name, const QString& sourceFolder, const QString& targetFolder);

    CFtpQueue* m_queue = nullptr;
    FtpTransferRequest m_request;
    bool m_cancelled = false;
    bool m_started = false;
    int64_t m_lastEstimate = -1;
    QTimer m_timer;
    QLabel* m_action = nullptr;      // 1017
    QLabel* m_source = nullptr;      // 1018
    QLabel* m_elapsed = nullptr;     // 1019
    QLabel* m_rate = nullptr;        // 1020
    QLabel* m_targetText = nullptr;  // 1021
    QLabel* m_estimate = nullptr;    // 1022
    QLabel* m_percent = nullptr;     // 1124
    QProgressBar* m_bar = nullptr;   // 1029
    QPushButton* m_cancel = nullptr; // 2
};
