/*
 * Puts refusals and failures around the programs' own files into words for the user. Each text is
 * a numbered string-table format filled with the path and, for a failed save, the system's error
 * text. Nothing is shown here: the caller gets the text, and an empty one means there is nothing
 * to say.
 */
#include "common/SettingsPlaceText.h"

#include "common/ErrorText.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/KeptFile.h"

#include <QFile>

#include <cerrno>
#include <cstdint>

namespace {

constexpr std::uint16_t kLinkRefused = 20972;
constexpr std::uint16_t kFolderRefused = 20975;
constexpr std::uint16_t kKeptNameNotUsed = 20979;
constexpr std::uint16_t kStoreNotUsed = 20980;
constexpr std::uint16_t kStoreNotSaved = 20981;

} // namespace

QString KeptNameNotUsedText(const QString& path)
{
    return FormatString(LoadResourceString(kKeptNameNotUsed), path);
}

QString KeptReadFailureText(const QString& path, int error)
{
    // The read's EACCES is not enough by itself: Look must give EACCES for the same name too. Any
    // other outcome returns an empty text.
    return error == EACCES && platform::KeptFile::Look(QFile::encodeName(path).constData()) == EACCES
               ? KeptNameNotUsedText(path)
               : QString();
}

QString KeptNamesNotUsedText(const QStringList& paths)
{
    QStringList lines;
    for (const QString& path : paths) {
        if (platform::KeptFile::FirstRefusal(QFile::encodeName(path).toStdString()))
            lines << KeptNameNotUsedText(path);
    }
    // The line feed goes only between entries, so one name gives a single unterminated line.
    return lines.join(u'\n');
}

QString SettingsStoreRefusalText(const platform::ProfileStore::Refusal& refusal)
{
    if (refusal.path.empty())
        return QString();
    using Refused = platform::WritePlace::Refusal;
    const QString path = QFile::decodeName(QByteArray::fromStdString(refusal.path));
    QString cause;
    switch (refusal.refused) {
    case Refused::Link: cause = FormatString(LoadResourceString(kLinkRefused), path); break;
    case Refused::Folder: cause = FormatString(LoadResourceString(kFolderRefused), path); break;
    // Every refusal other than Link and Folder gets the general kept-name sentence.
    default: cause = KeptNameNotUsedText(path); break;
    }
    // The finished cause sentence becomes the argument of the outer message.
    return FormatString(LoadResourceString(kStoreNotUsed), cause);
}

QString SettingsStoreWriteFailureText(const QString& storePath, int error)
{
    return FormatString(LoadResourceString(kStoreNotSaved), storePath,
                        GetSystemErrorText(static_cast<std::uint32_t>(error)).trimmed());
}
