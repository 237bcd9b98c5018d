#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// "Copy Error" of a transfer: what could not be done, to which file and why. Results: Accepted
// skips the file (unless skipping is disabled), 4 retries, Rejected cancels.
class CSkipFileDialog : public QDialog
{
public:
    static constexpr int kRetry = 4;

    explicit CSkipFileDialog(QWidget* parent = nullptr);

    void SetError(bool skipDisabled, const QString& firstLine, const QString& fileName,
                  const QString& reason);
    int DoModal();

private:
    bool m_skipDisabled = false;
    QString m_firstLine;
    QString m_fileName;
    QString m_reason;
    QLabel* m_first = nullptr;
    QLabel* m_file = nullptr;
    QLabel* m_why = nullptr;
    QPushButton* m_skip = nullptr;
};
