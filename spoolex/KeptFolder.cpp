#include "spoolex/KeptFolder.h"

#include "common/ErrorText.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/WriteFailureText.h"
#include "platform/KeptFile.h"
#include "platform/WritePlace.h"
#include "spoolex/SpoolexStrings.h"

#include <QFile>

#include <cerrno>

using namespace spoolex_strings;

KeptFolder::KeptFolder(const QString& folder, platform::WritePlace::OpenFolder open)
{
    QString path = folder;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    platform::WritePlace place;
    m_error = place.MakeOwnFolder(QFile::encodeName(path).constData(), 0700, open);
    // A file at the name: no folder can be made there.
    if (m_error == EEXIST)
        m_error = ENOTDIR;
    m_refusal = WriteRefusalText(place);
    // Spoolex's own from now on: only the user's own files that nobody else may write are read or
    // written there.
    if (m_error == 0)
        platform::KeptFile::Keep(place);
    if (m_error == 0 && place.Closed())
        m_closedLine = FormatString(LoadResourceString(IDS_FOLDER_CLOSED), folder);
}

QString KeptFolder::Cause() const
{
    return IsRefused() ? m_refusal : GetSystemErrorText(static_cast<std::uint32_t>(m_error));
}
