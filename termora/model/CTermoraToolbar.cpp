#include "termora/model/CTermoraToolbar.h"

#include "termora/model/ProfileFileWriter.h"

#include "common/FileNames.h"
#include "platform/AppBase.h"

CTermoraToolbar::CTermoraToolbar(const QString& name, std::uint32_t type, std::uint16_t id,
                                 int dockable, int columns, int labels)
    : m_name(name), m_type(type), m_id(id), m_dockable(dockable), m_columns(columns),
      m_labels(labels)
{
}

QString CTermoraToolbar::GetFilePath()
{
    if (m_fileName.isEmpty())
        m_fileName = MakeFileName(m_name, QString::fromLatin1(kExtension));
    return m_fileName;
}

bool CTermoraToolbar::ReadFile(const QString& dataFolder, const QString& fileName)
{
    platform::AppBase* app = platform::AppBase::instance();
    if (app == nullptr)
        return false;
    const QString path = PathInFolder(dataFolder, fileName);
    const QString section = QString::fromLatin1(kSection);
    const QString name = app->GetProfileStringEx(section, QStringLiteral("Name"), QString(), path);
    if (name.isEmpty())
        return false;
    m_name = name;
    m_fileName = fileName;
    m_type = static_cast<std::uint32_t>(app->GetProfileIntEx(section, QStringLiteral("Type"), 0, path));
    m_id = static_cast<std::uint16_t>(app->GetProfileIntEx(section, QStringLiteral("Id"), 0, path));
    m_dockable = app->GetProfileIntEx(section, QStringLiteral("Dockable"), 0, path);
    m_columns = app->GetProfileIntEx(section, QStringLiteral("Columns"), 0, path);
    m_labels = app->GetProfileIntEx(section, QStringLiteral("Labels"), 0, path);
    m_modified = false;
    return true;
}

bool CTermoraToolbar::WriteFile(const QString& dataFolder, const QString& fileName)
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
    file.writeInt(section, QStringLiteral("Type"), static_cast<int>(m_type));
    file.writeInt(section, QStringLiteral("Id"), m_id);
    file.writeInt(section, QStringLiteral("Dockable"), m_dockable);
    file.writeInt(section, QStringLiteral("Columns"), m_columns);
    file.writeInt(section, QStringLiteral("Labels"), m_labels);
    if (!file.commit())
        return false;
    m_modified = false;
    return true;
}
