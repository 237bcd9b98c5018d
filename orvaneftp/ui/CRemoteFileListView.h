#pragma once

#include "orvaneftp/ui/CFilePaneView.h"

#include <array>

class CFtpButton;
class CFtpEdit;
class CRemoteFileListCtrl;
class QStackedWidget;

// The remote file list pane: per session slot a caption (the listed folder and the connection
// state), the remote filter field, the "Up one level" button and the list; the active slot's set
// is shown. A listing that arrives for a folder the session has already left is ignored.
class CRemoteFileListView : public CFilePaneView
{
public:
    static constexpr int kSlots = 10;

    CRemoteFileListView(COrvaneftpApp& app, CFtpDoc& doc, FilePaneHost& host, QWidget* parent);

    void OnUpdate(FtpViewHint hint, int slot) override;
    QWidget* RingControl() const override;
    void SetCaptionActive(bool active) override;

    int Slot() const { return m_slot; }
    CRemoteFileListCtrl& List(int slot) const { return *m_lists[size_t(slot)]; }
    CRemoteFileListCtrl& CurrentList() const { return List(m_slot); }
    CFtpEdit& Caption(int slot) const { return *m_captions[size_t(slot)]; }
    CFtpEdit& Filter(int slot) const { return *m_filters[size_t(slot)]; }
    CFtpButton& UpButton(int slot) const { return *m_buttons[size_t(slot)]; }

    QString GetRemoteFolder() const;
    void ChangeRemoteFolder(const QString& path, const QString* filter);
    void SortBy(int key);
    bool IsFilterFocused() const;
    void SetViewMode(int style);
    void OnPaste();

private:
    void CreateCommands();
    void CommitFilter(int slot);

    QStackedWidget* m_pages = nullptr;
    std::array<CFtpEdit*, kSlots> m_captions{};
    std::array<CFtpEdit*, kSlots> m_filters{};
    std::array<CFtpButton*, kSlots> m_buttons{};
    std::array<CRemoteFileListCtrl*, kSlots> m_lists{};
    int m_slot = 0;
};
