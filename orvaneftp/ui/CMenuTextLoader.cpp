/*
 * Apply turns the file name into a path, walks the numbered sections until one carries the wanted
 * id, and passes that section to ApplySection, which calls itself for sub-menus. The path travels
 * in m_iniFile and not as a parameter, so Apply has to come first for ApplySection to read the
 * intended file.
 */
#include "orvaneftp/ui/CMenuTextLoader.h"

#include "platform/AppBase.h"
#include "platform/XdgFolders.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QWidget>

QString CMenuTextLoader::IniPath(const QString& iniFile)
{
    // A name with a slash, even a relative one such as "a/b.ini", is taken as a path as it stands.
    if (iniFile.isEmpty() || iniFile.contains(u'/'))
        return iniFile;
    return platform::XdgFolders::dataHome() + QStringLiteral("/Orvane/Termora/") + iniFile;
}

void CMenuTextLoader::Apply(QWidget* menu, int menuId, const QString& iniFile)
{
    m_iniFile = IniPath(iniFile);
    platform::AppBase* app = platform::AppBase::instance();
    if (menu == nullptr || app == nullptr || m_iniFile.isEmpty())
        return;
    for (int number = 1;; ++number) {
        const QString section = QStringLiteral("Menu_%1").arg(number);
        const int id = app->GetProfileIntEx(section, QStringLiteral("ID"), 0, m_iniFile);
        // A missing "ID" also reads as 0, which is what ends this otherwise endless loop.
        if (id == 0)
            return;
        if (id == menuId) {
            ApplySection(menu, section);
            return;
        }
    }
}

void CMenuTextLoader::ApplySection(QWidget* menu, const QString& section)
{
    platform::AppBase* app = platform::AppBase::instance();
    if (menu == nullptr || app == nullptr)
        return;
    const QList<QAction*> items = menu->actions();
    for (qsizetype position = 0; position < items.size(); ++position) {
        QAction* item = items[position];
        // Positions count from 0 and keys from 1: position 2 reads "Item_3".
        const QString text = app->GetProfileStringEx(section, QStringLiteral("Item_%1").arg(position + 1),
                                                     QString(), m_iniFile)
                                 .left(kTextLimit);
        if (text.isEmpty())
            continue;
        // A separator keeps its place; a sub-menu's holder is renamed as a command is.
        if (!item->isSeparator())
            item->setText(text);
        QMenu* sub = item->menu();
        if (sub == nullptr)
            continue;
        const int k = app->GetProfileIntEx(section, QStringLiteral("Sub_Menu_%1").arg(position + 1),
                                           0, m_iniFile);
        // Each call goes one menu level down, so the menu's depth bounds the recursion.
        if (k != 0)
            ApplySection(sub, QStringLiteral("Sub_Menu_%1").arg(k));
    }
}
