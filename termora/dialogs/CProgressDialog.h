#pragma once
// The copy of the configuration files (dialog 352, "Copy Files Progress - Termora"): when the user
// moves the data folder in the preferences, this dialog copies the user's settings files (the INI
// settings, session profiles, keyboard maps, colour schemes, toolbars, macros and scripts) from
// the current folder into the new one, with a progress bar, and lets the user stop between files.
// The files are copied, not moved; the settings archive and every other file stay behind.
//
// OK starts the copy and, once it has ended, closes the dialog; Cancel closes it before the start
// (nothing copied, not failed) and asks whether to stop while files are being copied. A copy that
// failed, was stopped or found nothing sets Failed(); the caller records the new folder only when
// it is clear. Questions and errors go through the platform's message boxes.
//
// A target is emptied only after it is known not to be its source, so a folder copied onto itself
// keeps every file whole. A copy keeps the permission bits of its source (a profile that holds a
// secret stays private). Controls keep their dialog ids (Control below) as object names. For the
// GUI thread only.

#include "common/ControlId.h"

#include <QDialog>
#include <QStringList>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

class CProgressDialog : public QDialog
{
    Q_OBJECT

public:
    // The dialog's controls by their dialog ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Status = 1836,
            Bar = 1835,
        };
    };

    // The file kinds copied, in this order.
    static const QStringList kExtensions;

    enum class State { Idle = 0, Copying = 2, Finished = 3, StopRequested = 4 };

    explicit CProgressDialog(QWidget* parent = nullptr);

    // The folders; a missing trailing separator is added.
    void SetFolders(const QString& source, const QString& target);
    // Runs the dialog modally (platform::runModalDialog).
    int DoModal();

    bool Failed() const { return m_failed; }
    State GetState() const { return m_state; }
    QLabel* Status() const { return m_status; }
    QProgressBar* Bar() const { return m_bar; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    // The names of the source folder's files to copy: per kind in the order above, those whose
    // name ends with "." and the kind exactly (case counts), in name order within a kind.
    static QStringList CollectFiles(const QString& folder);

    void accept() override;
    void reject() override;

private:
    void SetStatus(const QString& text);
    bool CopyAll();
    bool CopyFiles(const QStringList& files);
    // Copies one file; on failure the errno value is in error. A target that is the source itself
    // (the same device and inode, reached through a link or another spelling of the folder) is
    // left whole and counts as copied.
    static bool CopyFile(const QString& source, const QString& target, bool overwrite, int& error);

    QString m_sourceFolder;
    QString m_targetFolder;
    bool m_failed = false;
    QLabel* m_status;
    QProgressBar* m_bar;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    State m_state = State::Idle;
};
