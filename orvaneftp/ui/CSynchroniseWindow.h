#pragma once

#include "orvaneftp/engine/app/FtpCommandIds.h"
#include "orvaneftp/engine/synchronise/CSynchroniser.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class CFtpDoc;
class COrvaneftpApp;
class CSyncListCtrl;
class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The synchronise window, shown by the main frame in place of the file panes: the document's
// local folder against the active session's remote folder, the direction and the options, and the
// result list with one row per pair of entries. Compare and Synchronize run on this thread while
// the remote waits keep the program responsive; Close reads Cancel meanwhile and stops the work.
// The rows can be cut, copied, pasted (also between two such windows), deleted and restored
// before synchronising.
class CSynchroniseWindow : public QWidget
{
public:
    // Edit commands of the rows.
    static constexpr uint32_t kCopy = ftpcommand::EditCopy, kCut = ftpcommand::EditCut,
                              kDelete = ftpcommand::EditDelete, kPaste = ftpcommand::EditPaste,
                              kUndo = ftpcommand::EditUndo;

    CSynchroniseWindow(COrvaneftpApp& app, CFtpDoc& doc, QWidget* parent);
    ~CSynchroniseWindow() override;

    // Hint 6 (the window was shown for a slot) loads the folders of the slot.
    void OnUpdate(int code, int slot);
    void LoadFolders(int slot);

    void OnCompare();
    void Synchronise();
    // Close, or Cancel while work runs.
    void OnClose();
    void OnOptionChanged(uint32_t bit, bool on);
    bool IsWorking() const { return m_working; }

    // Shows the synchroniser's rows as they stand.
    void ShowRows();

    // The edit commands and their enable states.
    QAction* Action(uint32_t command) const;
    void UpdateCommands();

    CSyncListCtrl& ResultList() const { return *m_list; }
    CSynchroniser* Synchroniser() const { return m_sync.get(); }
    const QString& LocalFolderText() const { return m_localFolderText; }
    const QString& RemoteFolderText() const { return m_remoteFolderText; }
    bool Synchronised() const { return m_sync != nullptr && m_sync->synchronised; }

    // What the frame gives: the status bar's idle message, and the synchronise command (hide the window).
    std::function<void(const QString&)> setIdleMessage;
    std::function<void()> hideWindow;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowOptions();
    void ReadOptions();
    void ShowRow(int index);
    void SetWorking(bool working, const QString& status);
    // Compare or Synchronize: the controls set for the work, the work, the result shown.
    void RunWork(const QString& status, const std::function<void()>& work, bool compares,
                 const QString& endStatus);
    void SetStatus(const QString& text);
    void RunEdit(uint32_t command);
    void SizeColumns();

    COrvaneftpApp& m_app;
    CFtpDoc& m_doc;
    std::unique_ptr<CSynchroniser> m_sync;
    int m_slot = -1;
    bool m_working = false;
    bool m_compared = false;
    QString m_localFolderText;
    QString m_remoteFolderText;
    // Direction and options as the controls show them, kept across loads.
    int m_direction = -1;
    std::array<QRadioButton*, 3> m_directions{};
    QCheckBox* m_subfolders = nullptr;
    QCheckBox* m_ignoreCase = nullptr;
    QCheckBox* m_smaller = nullptr;
    QCheckBox* m_larger = nullptr;
    QCheckBox* m_older = nullptr;
    QCheckBox* m_newer = nullptr;
    QLabel* m_localLabel = nullptr;
    QLabel* m_remoteLabel = nullptr;
    CSyncListCtrl* m_list = nullptr;
    QPushButton* m_compare = nullptr;
    QPushButton* m_synchronize = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_help = nullptr;
    std::array<QAction*, 5> m_actions{};
};
