#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <ctime>

class QLabel;
class QPushButton;

// "Confirm file replace" of a transfer: the file that exists and the one that would replace it,
// each with its size and modification time. Results: 6 Yes, 1021 Yes to All, 7 No, 1022 No to
// All, Rejected for Cancel; the reduced form offers only Yes and No.
class CFileOverwriteDialog : public QDialog
{
public:
    static constexpr int kYes = 6;
    static constexpr int kYesToAll = 1021;
    static constexpr int kNo = 7;
    static constexpr int kNoToAll = 1022;

    explicit CFileOverwriteDialog(QWidget* parent = nullptr);

    // Times are seconds since 1970 (0: unknown, no date shown).
    void SetFiles(const QString& name, uint64_t newSize, std::time_t newTime,
                  const QString& targetPath, uint64_t existingSize, std::time_t existingTime,
                  bool reduced);
    int DoModal();

    // "812 bytes" below 1024 bytes, else whole kilobytes rounded up without digit grouping ("2KB"
    // for 1025 bytes, "1500KB"): this dialog's own form, not the transfer windows' amounts
    // (TransferAmountText), which group the thousands and never show bytes.
    static QString SizeText(uint64_t size);
    // "modified on March 05 2024, 14:03:22" in local time; empty for 0.
    static QString DateText(std::time_t time);

private:
    QString m_name;
    QString m_target;
    uint64_t m_newSize = 0;
    uint64_t m_existingSize = 0;
    std::time_t m_newTime = 0;
    std::time_t m_existingTime = 0;
    bool m_reduced = false;
    QLabel* m_text = nullptr;
    QLabel* m_existingIcon = nullptr;
    QLabel* m_newIcon = nullptr;
    QLabel* m_existingSizeLabel = nullptr;
    QLabel* m_existingDate = nullptr;
    QLabel* m_newSizeLabel = nullptr;
    QLabel* m_newDate = nullptr;
    QPushButton* m_yesToAll = nullptr;
    QPushButton* m_noToAll = nullptr;
    QPushButton* m_cancel = nullptr;
};
