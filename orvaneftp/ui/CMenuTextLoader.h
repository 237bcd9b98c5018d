#pragma once
// Rewords menu items from an INI file, so that menus can be renamed without a new program. The
// sections "Menu_1", "Menu_2", ... name the menu they are for in "ID" (the first without a non-zero
// "ID" ends the search); "Item_<n>" gives the n-th item (counted from 1, separators included) a
// new text, and for an item that opens a sub-menu "Sub_Menu_<n>" = k takes the sub-menu's texts
// from the section "Sub_Menu_<k>". An empty or missing text leaves the item as it is. A bare file
// name is looked up in the suite's data folder ($XDG_DATA_HOME/Orvane/Termora).

#include <QString>

class QWidget;

class CMenuTextLoader
{
public:
    static constexpr int kTextLimit = 99; // a text is read into 100 bytes

    // The menu is a menu bar or a menu; its actions are its items.
    void Apply(QWidget* menu, int menuId, const QString& iniFile);
    void ApplySection(QWidget* menu, const QString& section);

    static QString IniPath(const QString& iniFile);

private:
    QString m_iniFile;
};
