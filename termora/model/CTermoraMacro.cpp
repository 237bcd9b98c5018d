/*
 * Turns keystrokes into macro text, macro text into tokens, and both ways between the text and a
 * profile file. RecordChar and RecordKey append to m_text in the notation that NextToken takes
 * apart again, so a change to one side needs the same change on the other. Validate walks a given
 * text with NextToken and looks up each key token, using the group that Load or the constructor
 * set. Save writes that group's name as the Type from which Load finds the group again.
 */
#include "termora/model/CTermoraMacro.h"

#include "termora/model/CTermoraStatic.h"
#include "termora/model/KeyFunctionIds.h"
#include "termora/model/ProfileFileWriter.h"
#include "termora/model/TerminalFamilies.h"

#include "common/FileNames.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/AppBase.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

namespace {

// A value of a macro file ends at a NUL or a lone carriage return, as a profile line does: what
// follows one could never be written back on the line.
QString ProfileText(const QString& value)
{
    // A line feed ends the value too: "ab\rcd" and "ab\ncd" both give "ab".
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QChar(0) || value[i] == u'\r' || value[i] == u'\n')
            return value.left(i);
    }
    return value;
}

constexpr std::uint16_t IDS_UNTITLED = 20817;
constexpr std::uint16_t IDS_INVALID_PAUSE = 20458;
constexpr std::uint16_t IDS_INVALID_KEY = 20459;

} // namespace

CTermoraMacro::CTermoraMacro() : m_name(LoadResourceString(IDS_UNTITLED)) {}

// The family goes through its group's name and back, so that m_group holds the same number Load
// would find for the Type that Save writes.
CTermoraMacro::CTermoraMacro(const QString& name, std::uint32_t family)
    : m_name(name.isEmpty() ? LoadResourceString(IDS_UNTITLED) : name),
      m_group(GetGroupFromName(GetGroupName(family)))
{
}

QString CTermoraMacro::GetFilePath()
{
    // SetName leaves a name made earlier in place; after a rename ClearFilePath must come first,
    // or the macro keeps its old file.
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
    const QString name = ProfileText(app->GetProfileStringEx(
        QString::fromLatin1(kSection), QStringLiteral("Name"), QString(), path));
    if (name.isEmpty())
        return false;
    const QString type = ProfileText(app->GetProfileStringEx(
        QString::fromLatin1(kSection), QStringLiteral("Type"), QString(), path));
    const std::uint32_t group = GetGroupFromName(type);
    if (group == 0)
        return false;
    // Members change only from here on, after name and type have passed, so a failed load leaves
    // the macro as it was.
    m_name = name;
    m_typeName = type;
    m_group = group;
    m_text = ProfileText(app->GetProfileStringEx(QString::fromLatin1(kSection),
                                                 QStringLiteral("Data"), QString(), path));
    m_fileName = fileName;
    m_modified = false;
    return true;
}

bool CTermoraMacro::Save(const QString& dataFolder, const QString& fileName)
{
    ProfileFileWriter file(dataFolder, fileName);
    if (!file.ok())
        return false;
    m_fileName = fileName;
    const QString section = QString::fromLatin1(kSection);
    // The section is emptied first because Data is not written for an empty text; an old Data
    // value would otherwise come back with the next Load.
    if (!file.clearSection(section))
        return false;
    // Values with blanks at their ends or in quotes are quoted, so that they read back the same.
    file.write(section, QStringLiteral("Name"), platform::IniFile::quoteValue(m_name));
    file.write(section, QStringLiteral("Type"), GetGroupName(m_group));
    if (!m_text.isEmpty())
        file.write(section, QStringLiteral("Data"), platform::IniFile::quoteValue(m_text));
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
        // Adding 64 gives the letter of the control key: 13 becomes 77, "M", recorded as "<^M>".
        m_text += QStringLiteral("<^%1>").arg(QChar(char16_t(character + 64)));
    }
}

void CTermoraMacro::RecordKey(int functionId, std::uint32_t family)
{
    if (functionId == -1)
        return;
    if (functionId >= 0 && functionId < 256 && family != 0) {
        RecordChar(char16_t(functionId));
        return;
    }
    // The number is the distance from KeyCursorTo, so an id 5 above it is recorded with the name
    // and "5". This test must precede the name look-up, which would get the raw id.
    if (functionId >= keysshared::KeyCursorTo && family != 0) {
        m_text += QStringLiteral("<%1 %2>")
                      .arg(CTermoraStatic::GetFunctionName(family, keysshared::KeyCursorTo))
                      .arg(functionId - keysshared::KeyCursorTo);
        return;
    }
    const QString name = functionId < 0
        ? QString()
        : CTermoraStatic::GetFunctionName(family, std::uint32_t(functionId));
    m_text += QLatin1Char('<') + name + QLatin1Char('>');
}

bool CTermoraMacro::Validate(const QString& text) const
{
    int position = 0;
    for (QString token = NextToken(text, position); !token.isEmpty();
         token = NextToken(text, position)) {
        // Plain runs need no check. A token of one character is plain too, such as the "<" that
        // NextToken makes of "<<".
        if (token.size() < 2 || !token.startsWith(u'<') || !token.endsWith(u'>'))
            continue;
        const QString content = token.mid(1, token.size() - 2);
        if (content.startsWith(u',')) {
            if (content.count(u',') == content.size())
                continue;
            platform::messageBox(FormatString(LoadResourceString(IDS_INVALID_PAUSE), content),
                                 QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
            return false;
        }
        // The macro's own group is asked first, then the general table (0), and last the control
        // sequence parser; one match is enough.
        if (CTermoraStatic::GetFunctionIdByName(m_group, content) >= 0
            || CTermoraStatic::GetFunctionIdByName(0, content) >= 0
            || CTermoraStatic::ParseControlSequence(QStringView(content)))
            continue;
        platform::messageBox(FormatString(LoadResourceString(IDS_INVALID_KEY), content),
                             QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

QString CTermoraMacro::NextToken(QStringView whole, int& position)
{
    const QStringView text = whole.mid(qBound(0, position, int(whole.size())));
    const qsizetype n = text.size();
    qsizetype i = 0;
    QString token;
    while (i < n) {
        if (text[i] != u'<') {
            token += text[i++];
            continue;
        }
        // The run ends here so that "<<a>" comes out as "<" and "a>". In one piece it would be
        // "<a>", which Validate would take for a key token.
        if (i + 1 < n && text[i + 1] == u'<') {
            token += QLatin1Char('<');
            i += 2;
            break;
        }
        // Plain text before a key token is returned first, with the position left on the "<":
        // "ab<X>cd" takes three calls, giving "ab", "<X>" and "cd".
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
    // The step of 3 can pass the end: in "<a>>" i goes from 2 to 5 with n at 4, so the smaller
    // value is added.
    position = qBound(0, position, int(whole.size())) + int(qMin(i, n));
    return token;
}
