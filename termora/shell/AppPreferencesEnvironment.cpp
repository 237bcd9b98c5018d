/*
 * Serves the Preferences dialog by passing its requests on to the application object, the progress
 * dialog and the frame's callback. The application is looked up at each call and not kept, so a
 * missing one is met where it matters: reads then give the store's folder or an empty string,
 * while writes and help do nothing.
 */
#include "termora/shell/AppPreferencesEnvironment.h"

#include "termora/dialogs/CProgressDialog.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/shell/CTermoraApp.h"
#include "termora/shell/CreateFolder.h"

namespace {

const QString kDataPathSection = QStringLiteral("Configuration");
const QString kDataPathEntry = QStringLiteral("DataPath");

// Null without an application, and also when the running one is a different AppBase; the settings
// functions below need only AppBase and work with either.
CTermoraApp* runningTermoraApp()
{
    return dynamic_cast<CTermoraApp*>(platform::AppBase::instance());
}

} // namespace

// The store is held by reference and the owner as a plain pointer, so the store must outlive this
// object and the owner must still exist when a copy starts.
AppPreferencesEnvironment::AppPreferencesEnvironment(const CTermoraPersistentData& store,
                                                     QWidget* owner,
                                                     std::function<void()> applySettings)
    : m_store(store), m_owner(owner), m_applySettings(std::move(applySettings))
{
}

QString AppPreferencesEnvironment::CurrentDataFolder()
{
    CTermoraApp* app = runningTermoraApp();
    return app ? app->GetDataPath() : m_store.DataFolder();
}

QString AppPreferencesEnvironment::DataPathSetting()
{
    platform::AppBase* app = platform::AppBase::instance();
    return app ? app->GetProfileStringEx(kDataPathSection, kDataPathEntry) : QString();
}

void AppPreferencesEnvironment::WriteDataPathSetting(const QString& folder)
{
    if (platform::AppBase* app = platform::AppBase::instance())
        app->WriteProfileStringEx(kDataPathSection, kDataPathEntry, folder);
}

QString AppPreferencesEnvironment::InstallFolder()
{
    CTermoraApp* app = runningTermoraApp();
    return app ? app->GetInstallPath() : QString();
}

int AppPreferencesEnvironment::CreateFolder(const QString& folder, QString& refusal)
{
    // The leading :: is needed: without it the name finds this member, which takes no pointer.
    return ::CreateFolder(folder, &refusal);
}

bool AppPreferencesEnvironment::CopyConfigurationFiles(const QString& from, const QString& to)
{
    CProgressDialog dialog(m_owner);
    dialog.SetFolders(from, to);
    dialog.DoModal();
    // DoModal's own result is not used; only Failed(), read after the dialog has ended, decides.
    return !dialog.Failed();
}

void AppPreferencesEnvironment::Help(std::uint32_t topic)
{
    if (CTermoraApp* app = runningTermoraApp())
        app->WinHelp(topic);
}

void AppPreferencesEnvironment::ApplySettings()
{
    if (m_applySettings)
        m_applySettings();
}
