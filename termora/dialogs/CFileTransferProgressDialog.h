#pragma once
// The progress window of a file transfer (modeless): three lines of status, a progress bar for
// uploads, "Close this dialog box when file transfer completes", "Send Clear key" and Cancel
// (which becomes "&Close" when the transfer has completed and the window stays open); Escape
// and the window's close button ask before they cancel a running transfer.
//
// Its transfer makes it on the first status and may delete it; it deletes itself when closed, and
// tells the transfer first, so that neither keeps a pointer to the other. Controls keep their
// dialog ids (Control below) as object names; the button "1" is Cancel, then Close.
//
// The transfer's progress (one update a block) shows at most once a display frame, the last one
// at the frame's end; a text shows at once and drops the progress waiting.

#include "common/FramePacer.h"
#include "common/ControlId.h"
#include "termora/model/TransferProgressWindow.h"

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TransferProgressSource;

class CFileTransferProgressDialog : public QDialog, public TransferProgressWindow
{
    Q_OBJECT

public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 325,
            Text = 1715,
            Bar = 1714,
            CloseWhenComplete = 1740,
            SendClear = 1716,
        };
    };

    CFileTransferProgressDialog(TransferProgressSource& source, QWidget* parent = nullptr);
    ~CFileTransferProgressDialog() override;

    // TransferProgressWindow
    void UpdateProgress(const QString* text) override;
    void TransferComplete() override;

    // The percentage of an upload: bytes sent of the file size, 0 to 100.
    static int Percent(std::int64_t sent, std::int64_t size);

    QLabel* Text() const { return m_text; }
    QProgressBar* Bar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* ClearButton() const { return m_clear; }
    QCheckBox* CloseWhenComplete() const { return m_closeWhenComplete; }
    bool Completed() const { return m_completed; }

    // Escape: while the transfer runs, asks before it cancels; afterwards closes the window.
    void reject() override;

private:
    // The transfer's progress as it stands now, when an update waits.
    void ShowProgress();
    void CancelOrClose();
    // Hidden now, deleted once control is back in the event loop (the window's own button may
    // be what runs this).
    void Destroy();

    TransferProgressSource* m_source;
    QLabel* m_text;
    QProgressBar* m_bar;
    QCheckBox* m_closeWhenComplete;
    QPushButton* m_cancel;
    QPushButton* m_clear;
    QString m_baseCaption;
    int m_lastPercent = -1;
    bool m_completed = false;
    bool m_progressWaiting = false;
    FramePacer m_progressPacer;
};
