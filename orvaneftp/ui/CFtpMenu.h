#pragma once
// The pictures beside Orvaneftp's menu items: every item of a menu and its sub-menus whose
// command is in the command table shows the table's picture of that command. A checked item
// without a picture shows the check mark; a checked one with a picture shows the picture.

#include <QIcon>
#include <QList>

#include <cstdint>
#include <vector>

class QWidget;

class CFtpMenu
{
public:
    // The frame's command table: the position is the picture's index (0: the check mark).
    static const std::vector<std::int32_t>& CommandTable();

    // Takes the pictures (one per table entry) and gives them to the menu's items (the menu is a
    // menu bar or a menu). Nothing happens without pictures or menu.
    void Attach(QWidget* menu, const QList<QIcon>& images,
                const std::vector<std::int32_t>& table);
    // The picture of a command; none when the table has no such command.
    QIcon ImageOf(std::int32_t command) const;

private:
    void MakeOwnerDraw(QWidget* menu);

    QList<QIcon> m_images;
    std::vector<std::int32_t> m_table;
};
