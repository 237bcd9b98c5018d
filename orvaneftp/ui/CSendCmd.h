#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class COrvaneftpApp;
class QComboBox;

// "Send Command": a command line for the server, with the recent commands to choose from and the
// FTP command words completed as the user types. OK with a typed command puts it at the front of
// the recent commands (ten at most, no duplicates).
class CSendCmd : public QDialog
{
public:
    explicit CSendCmd(COrvaneftpApp& app, QWidget* parent = nullptr);

    QString m_command;

    int DoModal();
    void accept() override;

    // The completion of a typed text, or an empty text when none applies.
    static QString Completion(const QString& typed);
    // The recent list after a typed command.
    static QStringList RecentAfter(const QString& command, const QStringList& recent);

private:
    void EditChanged(const QString& text);

    COrvaneftpApp& m_app;
    QComboBox* m_combo = nullptr;
    int m_previousLength = 0;
    bool m_completing = false;
};
