#include "termora/model/CTermoraMacro.h"

#include "termora/model/CTermoraStatic.h"
#include "termora/model/ProfileFileWriter.h"

#include "common/FileNames.h"
#include "platform/AppBase.h"

QString CTermoraMacro::GetFilePath()
{
    if (m_fileName.isEmpty())
        m_fileName = MakeFileName(m_name, QString::fromLatin1(kExtension));
    return m_fileName;
}

bool CTermoraMacro::Load(const QString& dataFolder, const QString& fileName)
{
    platform::AppBase* app = platform::AppBase::instance();
    if (app == nullptr)
        return false;
    const QString path = PathInFolder(dataFolder, fileName);
    const QString name = app->GetProfileStringEx(QString::fromLatin1(kSection),
                                                 QStringLiteral("Name"), QString(), path);
    if (name.isEmpty())
        return false;
    m_name = name;
    m_fileName = fileName;
    m_modified = false;
    return true;
}

bool CTermoraMacro::Save(const QString& dataFolder, const QString& fileName)
{
    if (!m_modified)
        return true;
    ProfileFileWriter file(PathInFolder(dataFolder, fileName));
    if (!file.ok())
        return false;
    m_fileName = fileName;
    const QString section = QString::fromLatin1(kSection);
    file.clearSection(section);
    file.write(section, QStringLiteral("Name"), m_name);
    if (!file.commit())
        return false;
    m_modified = false;
    return true;
}

void CTermoraMacro::RecordChar(char16_t character)
{
    if (character >= 32) {
        m_text += QChar(character);
        if (character == u'<')
            m_text += QLatin1Char('<');
    } else {
        m_text += QStringLiteral("<^%1>").arg(QChar(char16_t(character + 64)));
    }
}

void CTermoraMacro::RecordKey(int functionId, std::uint32_t family)
{
    constexpr int kCursorTo = 50000;
    if (functionId == -1)
        return;
    if (functionId >= 0 && functionId < 256 && family != 0) {
        RecordChar(char16_t(functionId));
        return;
    }
    if (functionId >= kCursorTo && family != 0) {
        m_text += QStringLiteral("<%1 %2>")
                      .arg(CTermoraStatic::GetFunctionName(family, kCursorTo))
                      .arg(functionId - kCursorTo);
        return;
    }
    const QString name = functionId < 0
        ? QString()
        : CTermoraStatic::GetFunctionName(family, std::uint32_t(functionId));
    m_text += QLatin1Char('<') + name + QLatin1Char('>');
}

QString CTermoraMacro::NextToken(int& position) const
{
    const QStringView text = QStringView(m_text).mid(qBound(0, position, int(m_text.size())));
    const qsizetype n = text.size();
    qsizetype i = 0;
    QString token;
    while (i < n) {
        if (text[i] != u'<') {
            token += text[i++];
            continue;
        }
        if (i + 1 < n && text[i + 1] == u'<') {
            token += QLatin1Char('<');
            i += 2;
            break;
        }
        if (!token.isEmpty())
            break;
        // A key token up to its closing ">"; ">>" inside it stands for ">", and the character
        // after such a pair is passed over, so that "<a>>>" is the token of the content "a>".
        while (i < n) {
            const QChar c = text[i];
            token += c;
            if (c == u'>') {
                if (i + 1 < n && text[i + 1] == u'>') {
                    token += QLatin1Char('>');
                    i += 3;
                    continue;
                }
                ++i;
                break;
            }
            ++i;
        }
        break;
    }
    position = qBound(0, position, int(m_text.size())) + int(qMin(i, n));
    return token;
}
