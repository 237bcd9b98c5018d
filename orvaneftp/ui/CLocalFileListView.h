#pragma once

#include "orvaneftp/ui/CFilePaneView.h"

class CFtpButton;
class CFtpEdit;
class CLocalFileListCtrl;

// The local file list pane: a caption with the folder, the file filter field, the "Up one
// level" button and the list. It turns the document's hints into a full refill (the folder or
// its listing changed) or a partial one (a watched drive changed), and carries the pane's
// commands, which act on the filter field while it has the focus.
class CLocalFileListView : public CFilePaneView
{
public:
    CLocalFileListView(COrvaneftpApp& app, CFtpDoc& doc, FilePaneHost& host, QWidget* parent);

    void OnUpdate(FtpViewHint hint, int slot) override;
    QWidget* RingControl() const override;
    void SetCaptionActive(bool active) override;

    CLocalFileListCtrl& List() const { return *m_list; }
    CFtpEdit& Caption() const { return *m_caption; }
    CFtpEdit& Filter() const { return *m_filter; }

    QString GetLocalFolder() const;
    void ChangeLocalFolder(const QString& path);
    void SortBy(int key);
    bool IsFilterFocused() const;
    void SetViewMode(int style);
    void OnPaste();
    void OnRefresh();

    // The caption of a folder: "Contents of 'FOLDER'" with the folder as it is.
    static QString CaptionText(const QString& folder);

private:
    void CreateCommands();
    void CommitFilter();

    CFtpEdit* m_caption = nullptr;
    CFtpEdit* m_filter = nullptr;
    CFtpButton* m_up = nullptr;
    CLocalFileListCtrl* m_list = nullptr;
};
