#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

class CFtpDoc;
class QTableWidget;

// "Queues": the sessions whose transfer queue holds files, with the number of files and bytes.
class CViewQueuesDialog : public QDialog
{
public:
    // The files and bytes waiting in a slot's queue.
    using QueueProgress = std::function<void(int slot, int& files, uint64_t& bytes)>;

    explicit CViewQueuesDialog(QWidget* parent = nullptr);

    int ShowModal(CFtpDoc& doc, const QueueProgress& progress);
    QTableWidget& List() { return *m_list; }

private:
    QTableWidget* m_list = nullptr;
};
