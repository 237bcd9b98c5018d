/*
 * Loads, keeps and saves the toolbars, and reads and writes the frame's bar state through the same
 * application settings. LoadToolBars has to run before LoadBarStateChecked, because the saved bar
 * ids are compared with the toolbars then in the map. Saving goes through SaveToolBarSettings,
 * which rewrites changed definitions and the list of names together.
 */
#include "orvaneftp/ui/CFtpPersistentData.h"

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/ui/CFtpToolBar.h"

namespace {

const QString kToolbars = QStringLiteral("Toolbars");
const QString kStandard = QStringLiteral("Standard");

} // namespace

CFtpPersistentData::CFtpPersistentData(COrvaneftpApp& app) : m_app(app) {}

CFtpPersistentData::~CFtpPersistentData() = default;

bool CFtpPersistentData::LoadToolBars()
{
    const QStringList names = m_app.FtpString(kToolbars, QStringLiteral("Names")).split(u':');
    for (const QString& name : names) {
        // Splitting an empty setting still gives one empty name, as does a doubled colon.
        if (name.isEmpty())
            continue;
        auto toolBar = std::make_unique<CFtpToolBar>(m_app);
        if (toolBar->Load(name))
            AddToolBar(std::move(toolBar), false);
    }
    EnsureStandardToolBar();
    return true;
}

void CFtpPersistentData::EnsureStandardToolBar()
{
    if (GetToolBar(kStandard) != nullptr)
        return;
    auto toolBar = std::make_unique<CFtpToolBar>(m_app);
    toolBar->SetDisplayName(kStandard);
    toolBar->SetToolBarId(CFtpToolBar::kBitmapId);
    toolBar->SetDockable(1);
    toolBar->SetColumns(0);
    toolBar->SetBuiltIn(true);
    AddToolBar(std::move(toolBar), false);
}

void CFtpPersistentData::AddToolBar(std::unique_ptr<CFtpToolBar> toolBar, bool save)
{
    if (!toolBar)
        return;
    // The key is taken before the move, which leaves toolBar empty. Asking for the storage name
    // also fixes it when only a display name was set.
    const QString key = toolBar->GetStorageName().toUpper();
    m_toolBars[key] = std::move(toolBar);
    if (save)
        SaveToolBarSettings(false);
}

CFtpToolBar* CFtpPersistentData::GetToolBar(const QString& name) const
{
    const auto found = m_toolBars.find(name.toUpper());
    return found == m_toolBars.end() ? nullptr : found->second.get();
}

bool CFtpPersistentData::SaveToolBars()
{
    SaveToolBarSettings(false);
    return true;
}

void CFtpPersistentData::SaveToolBarSettings(bool all)
{
    QStringList names;
    for (const auto& [key, toolBar] : m_toolBars) {
        const QString name = toolBar->GetStorageName();
        // An unmodified toolbar keeps its stored section as it is, but its name still goes into
        // the list, which is written anew each time.
        if (all || toolBar->IsModified()) {
            toolBar->SaveSettings(name);
            toolBar->SetModified(false);
        }
        names << name;
    }
    m_app.WriteFtpString(kToolbars, QStringLiteral("Names"), names.join(u':'));
}

QString CFtpPersistentData::BarStateSection(double version)
{
    QString number = QString::asprintf("%.2f", version);
    // The number is rounded to two decimals before the last is cut: 4.008 becomes 4.01 and then
    // 4.0, while 4.096 becomes 4.10 and then 4.1.
    number.chop(1);
    return QStringLiteral("Release %1\\ToolBars").arg(number);
}

void CFtpPersistentData::SaveBarState(const QString& section, bool standardVisible)
{
    const QString bar = section + QStringLiteral("-Bar0");
    m_app.WriteProfileStringEx(QStringLiteral("FTP\\") + bar, QString(), QString());
    m_app.WriteFtpInt(section + QStringLiteral("-Summary"), QStringLiteral("Bars"), 1);
    m_app.WriteFtpInt(bar, QStringLiteral("BarID"), CFtpToolBar::kWindowId);
    m_app.WriteFtpInt(bar, QStringLiteral("Visible"), standardVisible ? 1 : 0);
}

std::optional<bool> CFtpPersistentData::LoadBarStateChecked(const QString& section)
{
    const QString summary = section + QStringLiteral("-Summary");
    const int bars = m_app.FtpInt(summary, QStringLiteral("Bars"), 0);
    std::optional<bool> visible;
    for (int i = 0; i < bars; ++i) {
        const QString bar = section + QStringLiteral("-Bar%1").arg(i);
        const int id = m_app.FtpInt(bar, QStringLiteral("BarID"), -1);
        // With five bars counted and no id for bar 2, the stored count becomes 2; what bars 0 and
        // 1 gave still stands.
        if (id == -1) {
            m_app.WriteFtpInt(summary, QStringLiteral("Bars"), i);
            break;
        }
        // Ids from 0xE800 to 0xE8FF pass without a lookup, kWindowId among them. Another id, such
        // as 162, passes only if a toolbar in the store has it; one unknown id rejects the whole
        // state.
        if (id < 0xE800 || id > 0xE8FF) {
            bool known = false;
            for (const auto& [key, toolBar] : m_toolBars)
                known = known || toolBar->ToolBarId() == id;
            if (!known)
                return std::nullopt;
        }
        if (id == CFtpToolBar::kWindowId)
            visible = m_app.FtpInt(bar, QStringLiteral("Visible"), 1) != 0;
    }
    return visible;
}
