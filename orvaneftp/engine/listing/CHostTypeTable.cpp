#include "orvaneftp/engine/listing/CHostTypeTable.h"

#include "platform/FileReading.h"
#include "platform/FileWriting.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Field letters, one per blank-separated token of a listing line:
//   A attribute text (also the type)  t type          B block-size factor of the size
//   D date                            d day of month  M month name
//   N name (one token)                n name, the next token its extension
//   L name and the rest of the line   S size          T time of day, or the year
//   I a token that is skipped
// Option bits: 0x1 Unix dates, 0x2 Unix attributes, 0x4 MVS data sets, 0x8 date yyyy/mm/dd,
// 0x10 date yyyy-mm-dd and time hh:mm:ss, 0x20 VMS date dd-Mon-yyyy; none of these: mm-dd-yy with
// hh:mm and an optional AM/PM.
const char kShippedHostList[] =
    "* Host types of remote FTP servers: name=options,template\r\n"
    "* The name is matched against the start of the server's system type reply, without regard\r\n"
    "* to case. Keep the order: the first rows are known by their position.\r\n"
    "OS/400=0,ISDTtL\r\n"
    "MVS=0xC,tIDIIIIItN\r\n"
    "Windows_NT=0,DTSL\r\n"
    "VMS=0x20,NSDT\r\n"
    "UNIX=0x3,AIIISMdTL\r\n"
    "VM=0x10,nIBSIDTI\r\n"
    "NETWARE=0x3,AIISMdTL\r\n"
    "* Member lists of partitioned data sets; the parser adds the time-stamp option itself.\r\n"
    "MVS PDS=0,NIIDTIIII\r\n"
    "MACOS=0x3,AIIISMdTL\r\n"
    "Windows=0,DTSL\r\n"
    "OS/400 name format 1=0,ISDTtL\r\n";

bool isHostListComment(QByteArrayView line)
{
    return line.startsWith('*');
}

// strtoul's reading: C notation, the digits up to the first that does not belong, 0 when there
// are none; a value too large for 32 bits reads as the largest.
uint32_t parseHostListOptions(QByteArrayView text)
{
    const std::string copy(text.data(), size_t(text.size()));
    errno = 0;
    const unsigned long long value = std::strtoull(copy.c_str(), nullptr, 0);
    if (errno == ERANGE || value > 0xFFFFFFFFULL)
        return 0xFFFFFFFFU;
    return uint32_t(value);
}

bool isHostListTemplate(QByteArrayView text)
{
    for (char c : text)
        if (c == '\0' || !std::strchr(CHostTypeTable::kTemplateLetters, c))
            return false;
    return true;
}

} // namespace

bool CHostTypeTable::Load(const QStringList& folders)
{
    for (const QString& folder : folders) {
        // In the data folder, only the user's own that nobody else may write.
        QByteArray text;
        if (platform::readWholeFile(QDir(folder).filePath(QStringLiteral("hostlist.dat")), text) == 0) {
            Read(text);
            return true;
        }
    }
    return false;
}

void CHostTypeTable::Read(QByteArrayView text)
{
    m_entries.clear();
    m_rejected.clear();
    int number = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(start, end - start);
        start = end + 1;
        ++number;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || isHostListComment(line))
            continue;

        const qsizetype equals = line.indexOf('=');
        if (equals < 0) {
            m_rejected.append(number);
            continue;
        }
        Entry entry;
        entry.name = QString::fromUtf8(line.first(equals));
        const QByteArrayView rest = line.sliced(equals + 1);
        const qsizetype comma = rest.indexOf(',');
        const QByteArrayView templ = comma < 0 ? rest : rest.sliced(comma + 1);
        if (!isHostListTemplate(templ)) {
            m_rejected.append(number);
            continue;
        }
        entry.options = comma < 0 ? 0 : parseHostListOptions(rest.first(comma));
        entry.templ = templ.toByteArray();
        m_entries.append(entry);
    }
}

bool CHostTypeTable::GetHostType(int index, uint32_t& options, QByteArray& templ) const
{
    if (index < 0 || index >= Count())
        return false;
    options = m_entries[index].options;
    templ = m_entries[index].templ;
    return true;
}

bool CHostTypeTable::NamesIgnoreCase(int index) const
{
    if (index < 0 || index >= Count())
        return false;
    // Systems whose file names are blind to case, by the name their servers report.
    static const char* const kCaseBlind[] = {"OS/400", "MVS", "Windows", "VMS", "VM", "NETWARE"};
    const QString& name = m_entries[index].name;
    for (const char* system : kCaseBlind)
        if (name.startsWith(QLatin1StringView(system), Qt::CaseInsensitive))
            return true;
    return false;
}

// An entry without a name would match every system, so lookups pass over it.
int CHostTypeTable::FindHostTypeByName(const QString& text) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString& name = m_entries[i].name;
        if (!name.isEmpty() && text.startsWith(name, Qt::CaseInsensitive))
            return i;
    }
    return kNone;
}

int CHostTypeTable::FindHostTypeInText(const QString& text) const
{
    if (text.isEmpty())
        return kNone;
    for (int i = 0; i < Count(); ++i) {
        const QString& name = m_entries[i].name;
        if (!name.isEmpty() && text.contains(name, Qt::CaseInsensitive))
            return i;
    }
    return kNone;
}

QByteArray CHostTypeTable::Text() const
{
    QByteArray text;
    for (const Entry& entry : m_entries) {
        text += entry.name.toUtf8() + "=0x" + QByteArray::number(entry.options, 16).toUpper()
            + ',' + entry.templ + "\r\n";
    }
    return text;
}

bool CHostTypeTable::Save(const QString& path) const
{
    // Whole or not at all, by the rule for names written for the user.
    return platform::writeFileAtomically(path, Text(), false) == 0;
}

QByteArray CHostTypeTable::ShippedText()
{
    return QByteArray(kShippedHostList, sizeof(kShippedHostList) - 1);
}
