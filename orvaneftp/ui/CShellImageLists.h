#pragma once
// The program's file icons, the stand-in of the shell's image lists: icons of the desktop's icon
// theme by MIME type, kept in one table so that a list row or a tree item carries an index.
// Some indices are fixed pictures the panes ask for by number.

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <vector>

class CShellImageLists
{
public:
    enum Fixed {
        kPlaceholder = 0,
        kFolderClosed = 3,
        kFolderOpen = 4,
        kRemovableDrive = 7,
        kHardDisk = 8,
        kNetworkDrive = 9,
        kOpticalDrive = 11,
        kHome = 12,
        kHost = 15,
    };

    static CShellImageLists& Instance();

    // The icon index of a file: folders get the closed folder; a real file whose content is to
    // be looked at (askFile) is typed by its content, everything else by its name's extension
    // alone (no disk access). A name without an extension gets the empty extension's icon.
    int GetIconIndex(const QString& path, uint32_t attributes, bool realFile, bool askFile);
    QIcon Icon(int index) const;
    // The large picture a dialog shows for a file, typed by its name alone (a folder by its
    // attributes), the generic file's when the theme knows none.
    QPixmap DialogPicture(const QString& path, uint32_t attributes);

private:
    CShellImageLists();
    int IndexOfTheme(const QString& name, const QString& generic);

    std::vector<QIcon> m_icons;
    QHash<QString, int> m_byIconName;
    QHash<QString, int> m_byExtension;
};
