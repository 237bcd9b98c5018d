#pragma once

#include "orvaneftp/ui/FilePaneHost.h"
#include "orvaneftp/engine/protocol/FtpViewHint.h"
#include "orvaneftp/engine/app/FtpCommandIds.h"

#include <QKeySequence>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class CFtpDoc;
class COrvaneftpApp;
class CSortedFileList;
class QAction;
class QStackedWidget;

// What the four file panes share: the document's update hints, the pane's caption drawn as
// active while the focus is inside it, and the pane's commands (actions named by their command
// id, with their keys and enable rules), which the host's context menu shows.
class CFilePaneView : public QWidget
{
public:
    // Command ids of the panes.
    enum Command : uint32_t {
        kCopy = ftpcommand::EditCopy,
        kCut = ftpcommand::EditCut,
        kPaste = ftpcommand::EditPaste,
        kUndo = ftpcommand::EditUndo,
        kSelectAll = ftpcommand::EditSelectAll,
        kSelectAllFiles = ftpcommand::EditSelectAllFiles,
        kUpload = ftpcommand::ActionUpload,
        kDownload = ftpcommand::ActionDownload,
        kRefresh = ftpcommand::ViewRefresh,
        kDelete = ftpcommand::EditDelete,
        kRename = ftpcommand::EditRename,
        kRun = ftpcommand::ActionRun,
        kUpOneLevel = ftpcommand::ActionUpOneLevel,
        kNewFolder = ftpcommand::ActionNewFolder,
        kAscending = ftpcommand::ViewAscending,
        kDescending = ftpcommand::ViewDescending,
        kSortByName = ftpcommand::ViewSortByName,
        kSortByOrigin = ftpcommand::ViewSortByOrigin,
        kSortBySize = ftpcommand::ViewSortBySize,
        kSortByType = ftpcommand::ViewSortByType,
        kSortByDate = ftpcommand::ViewSortByDate,
        kProperties = ftpcommand::EditProperties,
        kChangeFolder = ftpcommand::ActionChangeFolder,
        kView = ftpcommand::ActionView,
        kSmallIcons = ftpcommand::ViewSmallIcons,
        kLargeIcons = ftpcommand::ViewLargeIcons,
        kListMode = ftpcommand::ViewList,
        kDetail = ftpcommand::ViewDetails,
    };

    CFilePaneView(COrvaneftpApp& app, CFtpDoc& doc, FilePaneHost& host, QWidget* parent);

    // The window around the pane: its context menu, focus ring and captions.
    FilePaneHost& Host() const { return m_host; }

    virtual void OnUpdate(FtpViewHint hint, int slot) = 0;
    // The control of the pane that takes part in the frame's focus ring.
    virtual QWidget* RingControl() const = 0;
    virtual void SetCaptionActive(bool active) = 0;

    QAction* PaneAction(uint32_t id) const;
    // Enables the pane's commands as their rules say (before a menu shows and after changes).
    void UpdateCommands();
    // Every command enabled again (its rule is asked when it runs), so that keys reach them.
    void EnableAll();

protected:
    // What a session slot shows: its host, current folder, the folder of its listing, its
    // remote filter and the listing (with a reference for the caller; null without a session).
    struct SlotListing
    {
        QString host;
        QString current;
        QString listed;
        QString filter;
        CSortedFileList* listing = nullptr;
    };
    SlotListing ReadSlotListing(int slot);
    // The remote panes' slot change (hint 2): the slot's page is shown and its control becomes
    // the focus ring's entry. True when the hint was a slot change.
    bool ShowSlotPage(QStackedWidget* pages, int& shown, FtpViewHint hint, int slot,
                      FilePaneHost::FilePane ringIndex,
                      QWidget* control);

    QAction* AddCommand(uint32_t id, const QString& text, const QKeySequence& keys,
                        std::function<void()> run, std::function<bool()> enabled = nullptr);
    // The view modes (Large Icons, Small Icons, List, Details), the sort keys and the sort
    // direction; sortOrder gives the current key (-1 without a listing) and direction.
    void AddArrangeCommands(int currentStyle, std::function<void(int style)> setMode,
                            std::function<void(int key)> sortBy,
                            std::function<int(bool& ascending)> sortOrder);
    // Checks the action of the id and unchecks the other ids.
    void CheckOne(const std::vector<uint32_t>& ids, uint32_t checked);

    COrvaneftpApp& m_app;
    CFtpDoc& m_doc;
    FilePaneHost& m_host;

private:
    struct Entry
    {
        QAction* action;
        std::function<bool()> enabled;
    };
    std::vector<Entry> m_commands;
};
