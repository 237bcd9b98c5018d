#pragma once
// One of Orvaneftp's toolbars: a customisable toolbar whose definition (display name, id,
// dockable, buttons per row, the buttons with their optional captions) lives in the settings
// section "FTP\Toolbars\<storage name>". Its buttons are those of the standard button set; a
// right click customises it, and the new arrangement is written back. A definition is checked
// before any of it is used (the suite's shared toolbar definition check); a damaged one is not
// loaded at all.

#include "common/ui/MCCustToolBar.h"
#include "orvaneftp/engine/app/FtpCommandIds.h"

#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class COrvaneftpApp;
class QMainWindow;

class CFtpToolBar : public MCCustToolBar
{
public:
    static constexpr std::uint16_t kBitmapId = 162;
    // The window id of the frame's toolbar, whatever the toolbar's own id.
    static constexpr std::uint16_t kWindowId = 0xE800;
    static constexpr std::int32_t kTransferModeCommand = ftpcommand::ActionTransferMode;

    explicit CFtpToolBar(COrvaneftpApp& app);

    // The stored names of the button commands ("HostNew", ...); empty / -1 when absent.
    static QString GetCommandName(std::int32_t command);
    static std::int32_t FindCommandByName(const QString& name);
    // The standard button set, 0 standing for a separator.
    static const std::vector<std::int32_t>& DefaultButtons();
    // The settings section of a storage name.
    static QString SectionName(const QString& storageName);

    // Reads the definition; false (nothing of it kept) when it is not valid.
    bool Load(const QString& storageName);
    // Rewrites the section: the buttons of the window once it exists, else the saved ones.
    void SaveSettings(const QString& storageName);
    // Makes the window in the frame (docked at the top); false on failure.
    bool CreateInFrame(QMainWindow* frame);
    // Puts the saved buttons (none saved: the current ones) into the window.
    void ApplySavedButtons();
    // Row ends after every n buttons and at separators; 0 for free rows.
    void ApplyColumns(int columns);
    void Customize() override;

    // The storage name; the display name becomes it when it was empty.
    QString GetStorageName();
    void AddCaption(std::int32_t command, const QString& text);
    QString Caption(std::int32_t command) const { return m_captions.value(command); }

    const QString& DisplayName() const { return m_displayName; }
    void SetDisplayName(const QString& name);
    std::uint16_t ToolBarId() const { return m_toolBarId; }
    void SetToolBarId(std::uint16_t id) { m_toolBarId = id; }
    int Dockable() const { return m_dockable; }
    void SetDockable(int dockable) { m_dockable = dockable; }
    int Columns() const { return m_columns; }
    void SetColumns(int columns) { m_columns = columns; }
    int AppliedColumns() const { return m_appliedColumns; }
    const std::vector<ToolbarButton>& SavedButtons() const { return m_savedButtons; }
    bool IsCreated() const { return m_created; }
    bool IsBuiltIn() const { return m_builtIn; }
    void SetBuiltIn(bool builtIn) { m_builtIn = builtIn; }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    // The transfer-mode button's tooltip comes from here (the current mode), when set.
    void SetTransferModeText(std::function<QString()> text) { m_transferModeText = std::move(text); }
    void RefreshTransferModeTip();

    void OnToolBarChange() override;

protected:
    void OnRightClick(const QPoint& point) override;

private:
    COrvaneftpApp& m_app;
    QString m_displayName;
    std::uint16_t m_bitmapId = kBitmapId;
    std::uint16_t m_toolBarId = 0;
    int m_dockable = 0;
    int m_columns = 0;
    std::vector<ToolbarButton> m_savedButtons;
    QMap<std::int32_t, QString> m_captions;
    bool m_created = false;
    bool m_builtIn = false;
    bool m_modified = false;
    QString m_storageName;
    int m_appliedColumns = 0;
    bool m_inChange = false;
    std::function<QString()> m_transferModeText;
};
