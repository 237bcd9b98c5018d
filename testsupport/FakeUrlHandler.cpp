/*
 * Registers itself with QDesktopServices for each scheme, so openUrl() calls land in open().
 */
#include "testsupport/FakeUrlHandler.h"

#include <QDesktopServices>

FakeUrlHandler::FakeUrlHandler(const QStringList& schemes) : m_schemes(schemes)
{
    // Qt looks the slot up by name at run time, so renaming open() still compiles.
    for (const QString& scheme : m_schemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

FakeUrlHandler::~FakeUrlHandler()
{
    for (const QString& scheme : m_schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void FakeUrlHandler::open(const QUrl& url)
{
    opened.append(url);
}
