#include "common/InstalledFixedFace.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

QString InstalledFixedFace::Or(const QString& face)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return face;
    if (!face.isEmpty() && QFontDatabase::families().contains(face, Qt::CaseInsensitive))
        return face;
    // The system font may name an alias; the face it matches is what is installed.
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}
