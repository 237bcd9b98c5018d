// The session's profile file: reading and writing ".fps", the file name made from the session
// name, the enumeration of the Sessions folder and the scrambling of stored passwords.

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/protocol/CFtpSessionFinder.h"
#include "orvaneftp/engine/protocol/FtpSessionFile.h"
#include "orvaneftp/engine/protocol/FtpSessionInternals.h"
#include "orvaneftp/engine/protocol/FtpSessionServices.h"

#include "common/SettingsPlaceText.h"
#include "common/WriteFailureText.h"
#include "platform/FileReading.h"
#include "platform/KeptFile.h"
#include "platform/SaveFile.h"
#include "platform/Windows1252.h"
#include "orvaneftp/engine/text/FtpStringIds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// The fixed constant of the password scrambling.
constexpr uint8_t kScrambleConstant = 0x2F;

// Prompts of the framework's document errors.
constexpr uint32_t kPromptInvalidFileName = 0xF100;
constexpr uint32_t kPromptFailedToOpen = 0xF101;
constexpr uint32_t kPromptFailedToSave = 0xF102;

// A session file that is there already gets its mode before the save writes it (the save keeps
// the mode a file has): readable by its owner alone when it keeps a password, else by everyone.
// Only what the rule for names written for the user lets the user write.
void SetSessionFileMode(const QString& path, mode_t mode)
{
    platform::WritePlace place;
    struct stat status{};
    int fd = -1;
    // A pipe is never opened here: its reader would see an end.
    if (place.Reach(QFile::encodeName(path).constData()) != 0 || place.Look(status) != 0 || !S_ISREG(status.st_mode)
        || place.OpenName(O_WRONLY, 0, fd) != 0)
        return;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 07777) != mode)
        (void)::fchmod(fd, mode);
    ::close(fd);
}

// Characters a session name may not bring into a file name.
bool IsUnsafeNameCharacter(QChar c)
{
    return c == u'~' || c == u'#' || c == u'%' || c == u';' || c == u'/' || c == u'\\';
}

// The longest file name the folder's file system allows, in bytes; 8 when unknown.
int MaximumNameLength(const QString& folder)
{
    const long length = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return length > 0 ? int(length) : 8;
}

} // namespace

QByteArray CFtpPersistentSession::ScramblePassword(const QString& password)
{
    QByteArray stored = platform::encodeWindows1252(password);
    uint8_t sum = 0;
    for (char& byte : stored) {
        sum = uint8_t(sum + uint8_t(byte) - kScrambleConstant);
        byte = char(sum);
    }
    stored.append('\0');
    return stored;
}

QString CFtpPersistentSession::UnscramblePassword(const QByteArray& stored)
{
    // The stored length tells where the password ends: a running sum that passes through zero
    // is part of it, only the final zero byte is the end.
    QByteArray scrambled = stored;
    if (scrambled.endsWith('\0'))
        scrambled.chop(1);
    QByteArray plain(scrambled.size(), '\0');
    uint8_t previous = 0;
    for (qsizetype i = 0; i < scrambled.size(); ++i) {
        const uint8_t current = uint8_t(scrambled[i]);
        plain[i] = char(uint8_t(current - previous + kScrambleConstant));
        previous = current;
    }
    return platform::decodeWindows1252(plain);
}

void CFtpPersistentSession::SetStoredPasswords(const QByteArray& password,
                                               const QByteArray& firewallPassword)
{
    const bool allowed = m_services == nullptr || m_services->SavePasswordAllowed();
    if (allowed) {
        m_password = m_profile.version < 3 ? platform::decodeWindows1252(password)
                                   : UnscramblePassword(password);
        m_firewallPassword = m_profile.version < 7 ? platform::decodeWindows1252(firewallPassword)
                                           : UnscramblePassword(firewallPassword);
        if (m_profile.version < 7) {
            if (!password.isEmpty()) {
                m_profile.optionFlags |= kOptionSavePassword;
                m_changed = true;
            }
            if (!firewallPassword.isEmpty()) {
                m_profile.optionFlags |= kOptionSaveFirewallPassword;
                m_changed = true;
            }
        }
        // The save bits rule reading as they rule writing: a password kept without its bit is
        // not taken, so the next save drops nothing the session was using.
        if ((m_profile.optionFlags & kOptionSavePassword) == 0)
            m_password.clear();
        if ((m_profile.optionFlags & kOptionSaveFirewallPassword) == 0)
            m_firewallPassword.clear();
        return;
    }
    if (!password.isEmpty()) {
        m_profile.optionFlags &= ~kOptionSavePassword;
        m_changed = true;
    }
    if (!firewallPassword.isEmpty()) {
        m_profile.optionFlags &= ~kOptionSaveFirewallPassword;
        m_changed = true;
    }
}

bool CFtpPersistentSession::Load(const QString& name)
{
    const QString folder = m_services != nullptr ? m_services->SessionsFolder() : QString();
    QString path = name.contains(u'/') ? name : folder + name;
    if (!QFileInfo(path).fileName().contains(u'.'))
        path += QStringLiteral(".fps");
    if (path == m_filePath)
        return true;

    // A session of the Sessions folder is the user's own that nobody else may write: another
    // user's is not opened (nor logged in with).
    QByteArray data;
    if (const int failed = platform::readWholeFile(path, data); failed != 0) {
        if (m_services != nullptr)
            m_services->ReportSessionFileError(kPromptFailedToOpen, path, KeptReadFailureText(path, failed));
        return false;
    }

    m_changed = false;
    m_filePath = path;
    m_password.clear();
    m_firewallPassword.clear();

    // The data's fields replace the profile's; an empty file gives none of the first sixteen, so
    // they stay. The version and the fields after it start from their defaults: a file of an
    // older version, or one that ends early, leaves them so.
    FtpSessionFile stored = m_profile;
    stored.ClearVersionedFields();
    const FtpSessionFile::ReadResult result = stored.Read(data);
    const QByteArray password = std::exchange(stored.password, {});
    const QByteArray firewallPassword = std::exchange(stored.firewallPassword, {});
    m_profile = stored;
    if (!data.isEmpty())
        m_currentFolder = m_profile.remoteFolder;
    if (result == FtpSessionFile::ReadResult::FailedEarly) {
        SetStoredPasswords(password, QByteArray());
        if (m_services != nullptr)
            m_services->ReportSessionFileError(kPromptFailedToOpen, path);
        return false;
    }
    m_optionWord = OptionWordFor(m_profile.optionFlags);
    SetStoredPasswords(password, firewallPassword);
    return result == FtpSessionFile::ReadResult::Complete;
}

bool CFtpPersistentSession::Save(QString* fileName)
{
    if (m_filePath.isEmpty() && !MakeSessionFilePath())
        return false;

    const bool allowed = m_services == nullptr || m_services->SavePasswordAllowed();
    FtpSessionFile stored = m_profile;
    if (allowed && !m_password.isEmpty() && (m_profile.optionFlags & kOptionSavePassword))
        stored.password = ScramblePassword(m_password);
    if (allowed && !m_firewallPassword.isEmpty()
        && (m_profile.optionFlags & kOptionSaveFirewallPassword))
        stored.firewallPassword = ScramblePassword(m_firewallPassword);

    // Written whole or not at all, by the rule for names written for the user: never through
    // another user's link, nor into another user's file or pipe, where other users may write. A
    // file that keeps a password is readable by its owner only.
    const bool secret = !stored.password.isEmpty() || !stored.firewallPassword.isEmpty();
    SetSessionFileMode(m_filePath, secret ? 0600 : 0644);
    platform::SaveFile file(m_filePath, secret);
    // A file that could not be written says why; its changes stay, to be saved elsewhere.
    if (const int failed = file.Open(); failed != 0) {
        if (m_services != nullptr)
            m_services->ReportSessionFileError(kPromptInvalidFileName, m_filePath, WriteFailureText(m_filePath, failed));
        return false;
    }
    const QByteArray data = stored.Write();
    int failed = file.Write(data) == data.size() ? 0 : EIO;
    if (failed == 0)
        failed = file.Commit();
    if (failed != 0) {
        file.Cancel();
        if (m_services != nullptr)
            m_services->ReportSessionFileError(kPromptFailedToSave, m_filePath, WriteFailureText(m_filePath, failed));
        return false;
    }
    m_profile.version = FtpSessionFile::kCurrentVersion;
    m_changed = false;
    if (fileName != nullptr) {
        const qsizetype slash = m_filePath.lastIndexOf(u'/');
        *fileName = slash < 0 ? QString() : m_filePath.mid(slash + 1);
    }
    return true;
}

bool CFtpPersistentSession::MakeSessionFileName(QString& fileName)
{
    const QString folder = m_services != nullptr ? m_services->SessionsFolder() : QString();
    if (folder.isEmpty())
        return false;
    const int maximum = MaximumNameLength(folder);
    const QString extension = QStringLiteral(".fps");
    auto fits = [maximum, &extension](const QString& name) {
        return QFile::encodeName(name + extension).size() <= maximum;
    };
    bool unsafe = false;
    for (QChar c : m_profile.name)
        unsafe = unsafe || IsUnsafeNameCharacter(c);
    const bool shortNameBlank = maximum == 8 && m_profile.name.indexOf(u' ', 1) > 0;
    if (!m_profile.name.isEmpty() && !unsafe && fits(m_profile.name) && !shortNameBlank) {
        fileName = m_profile.name + extension;
        return true;
    }

    QString base;
    for (QChar c : m_profile.name) {
        if (c != u' ' && !IsUnsafeNameCharacter(c))
            base += c;
    }
    if (base.isEmpty())
        base = TableText(ftptext::SessionWord);
    for (int n = 1; n < 1000000; ++n) {
        const QString suffix = u'_' + QString::number(n);
        QString cut = base;
        while (!cut.isEmpty() && !fits(cut + suffix))
            cut.chop(1);
        const QString candidate = cut + suffix + extension;
        if (!QFileInfo::exists(folder + candidate)) {
            fileName = candidate;
            return true;
        }
    }
    return false;
}

bool CFtpPersistentSession::MakeSessionFilePath()
{
    QString fileName;
    if (m_profile.name.isEmpty() || !MakeSessionFileName(fileName))
        return false;
    m_filePath = m_services->SessionsFolder() + fileName;
    return true;
}

bool CFtpPersistentSession::ReadSessionName(const QString& fileName, QString& name)
{
    const QString folder = m_services != nullptr ? m_services->SessionsFolder() : QString();
    // The name is the first text; a file that cannot hold more than a long name is enough.
    QByteArray start;
    if (const int failed = platform::readWholeFile(folder + fileName, start, 0x10000 + 7); failed != 0) {
        if (m_services != nullptr)
            m_services->ReportSessionFileError(kPromptFailedToOpen, folder + fileName,
                                               KeptReadFailureText(folder + fileName, failed));
        return false;
    }
    FtpSessionFile::ReadFirstText(start, name);
    return true;
}

bool CFtpPersistentSession::FindNextSessionFile(CFtpSessionFinder& finder, QString& name,
                                                QString& fileName)
{
    if (!finder.active) {
        const QString folder = m_services != nullptr ? m_services->SessionsFolder() : QString();
        if (folder.isEmpty())
            return false;
        QDir dir(folder);
        dir.setNameFilters({QStringLiteral("*.fps")});
        dir.setFilter(QDir::Files);
        dir.setSorting(QDir::Name);
        finder.remaining = dir.entryList();
        // Another user's sessions in the program's folder are not listed.
        finder.remaining.removeIf([&dir](const QString& file) {
            return platform::KeptFile::Look(QFile::encodeName(dir.filePath(file)).constData()) != 0;
        });
        if (finder.remaining.isEmpty())
            return false;
        finder.active = true;
    }
    if (finder.remaining.isEmpty()) {
        finder.active = false;
        return false;
    }
    fileName = finder.remaining.takeFirst();
    name = fileName.left(fileName.lastIndexOf(u'.'));
    if (fileName.indexOf(u'_', 1) > 0) {
        QString stored;
        if (ReadSessionName(fileName, stored))
            name = stored;
    }
    return true;
}
