#pragma once

#include "orvaneftp/ui/CFilePaneView.h"

#include <array>

class CFtpEdit;
class CRemoteFileTreeCtrl;
class QStackedWidget;

// The remote folder tree pane: per session slot a caption ("All folders on HOST (state)") and
// a tree; the active slot's pair is shown. Each listing of a slot rebuilds its tree.
class CRemoteFileTreeView : public CFilePaneView
{
public:
    static constexpr int kSlots = 10;

    CRemoteFileTreeView(COrvaneftpApp& app, CFtpDoc& doc, FilePaneHost& host, QWidget* parent);

    void OnUpdate(FtpViewHint hint, int slot) override;
    QWidget* RingControl() const override;
    void SetCaptionActive(bool active) override;

    int Slot() const { return m_slot; }
    CRemoteFileTreeCtrl& Tree(int slot) const { return *m_trees[size_t(slot)]; }
    CFtpEdit& Caption(int slot) const { return *m_captions[size_t(slot)]; }

    // Lists a folder on the active session (the tree opens it when the listing arrives).
    void ListFolder(const QString& path);
    // Changes the slot's session to the folder.
    void ChangeFolder(int slot, const QString& path);

private:
    QStackedWidget* m_pages = nullptr;
    std::array<CFtpEdit*, kSlots> m_captions{};
    std::array<CRemoteFileTreeCtrl*, kSlots> m_trees{};
    int m_slot = 0;
};
