#include "termora/model/CTermoraMacro.h"

#include "termora/model/ProfileFileWriter.h"

#include "common/FileNames.h"
#include "platform/AppBase.h"

QString CTermoraMacro::GetFilePath()
{
    if (m_fileName.isEmpty())
        m_fileName = MakeFileName(m_name, QString::fromLatin1(kExtension));
    return m_fileName;
}

bool CTermoraMacro::Load(const QString& dataFolder, const QString& fileName)
{
    platform::AppBase* app = platform::AppBase::instance();
    if (app == nullptr)
        return false;
    const QString path = PathInFolder(dataFolder, fileName);
    const QString name = app->GetProfileStringEx(QString::fromLatin1(kSection),
                                                 QStringLiteral("Name"), QString(), path);
    if (name.isEmpty())
        return false;
    m_name = name;
    m_fileName = fileName;
    m_modified = false;
    return true;
}

bool CTermoraMacro::Save(const QString& dataFolder, const QString& fileName)
{
    if (!m_modified)
        return true;
    ProfileFileWriter file(PathInFolder(dataFolder, fileName));
    if (!file.ok())
        return false;
    m_fileName = fileName;
    const QString section = QString::fromLatin1(kSection);
    file.clearSection(section);
    file.write(section, QStringLiteral("Name"), m_name);
    if (!file.commit())
        return false;
    m_modified = false;
    return true;
}
