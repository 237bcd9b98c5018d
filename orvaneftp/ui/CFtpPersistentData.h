#pragma once
// Orvaneftp's toolbar store: every toolbar named in the settings ("FTP\Toolbars", value "Names",
// the storage names joined with ':'), each with its definition, and always one named "Standard"
// (the default button set when the settings have none). Keyed by the upper-cased storage name;
// it owns its toolbars. It also keeps the frame's bar state ("FTP\Release <v>\ToolBars"), which
// is loaded only when every bar it names exists.

#include <QString>

#include <map>
#include <memory>
#include <optional>

class COrvaneftpApp;
class CFtpToolBar;

class CFtpPersistentData
{
public:
    explicit CFtpPersistentData(COrvaneftpApp& app);
    ~CFtpPersistentData();
    CFtpPersistentData(const CFtpPersistentData&) = delete;
    CFtpPersistentData& operator=(const CFtpPersistentData&) = delete;

    // Loads every valid toolbar named in the settings, then makes sure of "Standard".
    bool LoadToolBars();
    void EnsureStandardToolBar();
    // Keeps the toolbar under its upper-cased storage name (one there before is deleted); with
    // save, writes the settings of the modified toolbars and the names.
    void AddToolBar(std::unique_ptr<CFtpToolBar> toolBar, bool save);
    CFtpToolBar* GetToolBar(const QString& name) const;
    // At the frame's close: the modified toolbars and the names.
    bool SaveToolBars();
    void SaveToolBarSettings(bool all);
    int Count() const { return int(m_toolBars.size()); }

    // The frame's bar state. The section is "Release <version with two decimals, the last one
    // dropped>\ToolBars" (4.008 gives "Release 4.0\ToolBars").
    static QString BarStateSection(double version);
    void SaveBarState(const QString& section, bool standardVisible);
    // Whether the saved state may be loaded: every bar it names is a frame bar or a toolbar of
    // the store (a missing id ends the list, which is rewritten that long). Its Standard bar's
    // visibility when it may and says, else nothing.
    std::optional<bool> LoadBarStateChecked(const QString& section);

private:
    COrvaneftpApp& m_app;
    std::map<QString, std::unique_ptr<CFtpToolBar>> m_toolBars;
};
