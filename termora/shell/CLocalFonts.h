#pragma once
// Font files that lie beside the program or in the data folder, made available to this process
// for the life of the object (private fonts) and removed again at its end.

#include <QList>
#include <QString>

class CLocalFonts
{
public:
    CLocalFonts();
    virtual ~CLocalFonts();
    CLocalFonts(const CLocalFonts&) = delete;
    CLocalFonts& operator=(const CLocalFonts&) = delete;

    // Adds the "*.fnt", "*.fon" and "*.ttf" files of the folder (the program's folder when
    // empty), in that order; the extensions match without regard to case. A file that cannot be
    // loaded is not kept. Returns the number of font families the added files bring.
    int AddFolderFonts(const QString& folder = QString());

    // The font files added so far, in order.
    QStringList Files() const;

private:
    struct AddedFont
    {
        QString path;
        int id;
    };

    QString m_programFolder;
    QList<AddedFont> m_fonts;
};
