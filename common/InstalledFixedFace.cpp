#include "common/InstalledFixedFace.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

bool IsFontInstalled(const QString& family)
{
    // The font database exists only in a program with a GUI application; elsewhere it aborts.
    if (family.isEmpty() || !qGuiApp)
        return false;
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

QString InstalledFixedFace::Or(const QString& face)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return face;
    if (IsFontInstalled(face))
        return face;
    // The system font may name an alias; the face it matches is what is installed.
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}
