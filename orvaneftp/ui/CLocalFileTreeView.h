#pragma once

#include "orvaneftp/ui/CFilePaneView.h"

class CFtpEdit;
class CLocalDriveList;
class CLocalFileTreeCtrl;

// The local folder tree pane: the caption "All folders on HOST (Local)" over the tree. It
// follows the document's local folder and refreshes a drive's part of the tree after the drive
// watcher reported a change there; the folders it shows are the ones the watcher looks at.
class CLocalFileTreeView : public CFilePaneView
{
public:
    CLocalFileTreeView(COrvaneftpApp& app, CFtpDoc& doc, FilePaneHost& host, CLocalDriveList& drives, QWidget* parent);

    void OnUpdate(FtpViewHint hint, int slot) override;
    QWidget* RingControl() const override;
    void SetCaptionActive(bool active) override;

    CLocalFileTreeCtrl& Tree() const { return *m_tree; }
    CFtpEdit& Caption() const { return *m_caption; }

private:
    void WatchShownFolders();

    CLocalDriveList& m_drives;
    CFtpEdit* m_caption = nullptr;
    CLocalFileTreeCtrl* m_tree = nullptr;
};
