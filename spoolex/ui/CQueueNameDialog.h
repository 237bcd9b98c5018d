#pragma once
// The small dialog that asks for the name of a new print queue: a prompt, the name edit ("name")
// and OK and Cancel. The checks of the name are the caller's (QueueNames.h).

#include <QDialog>
#include <QString>

class QLineEdit;

class CQueueNameDialog : public QDialog
{
public:
    CQueueNameDialog(const QString& caption, const QString& prompt, const QString& name,
                     QWidget* parent = nullptr);
    QString Name() const;

private:
    QLineEdit* m_name;
};
