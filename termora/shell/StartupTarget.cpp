/*
 * Sorts the start-up text into a kind by testing it in a fixed order, where the first match wins.
 * A profile name is tested before the disk, so a file of the same name cannot hide the profile.
 */
#include "termora/shell/StartupTarget.h"

#include "platform/AppBase.h"

#include <QFileInfo>

StartupTarget StartupTarget::Resolve(const QString& text, const QString& scriptExtension,
                                     const std::function<bool(const QString&)>& hasProfile)
{
    if (text.isEmpty())
        return {};
    if (hasProfile(text))
        return {Kind::Profile, text};

    const QFileInfo file(text);
    if (!file.isFile())
        return {Kind::Connection, text};

    // Without an application object the name stays empty and only the extension test remains.
    QString profileName;
    if (platform::AppBase* app = platform::AppBase::instance())
        profileName = app->GetProfileStringEx(QStringLiteral("Session Profile"),
                                              QStringLiteral("Name"), QString(), text);
    if (!profileName.isEmpty() && hasProfile(profileName))
        return {Kind::Profile, profileName};
    // Extensions match without regard to case, so scripts copied from Windows still run.
    if (!scriptExtension.isEmpty()
        && file.suffix().compare(scriptExtension, Qt::CaseInsensitive) == 0)
        return {Kind::Script, text};
    return {Kind::RefusedFile, text};
}
