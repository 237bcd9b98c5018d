/*
 * Holds a newest-first list of quoted text entries in memory and copies it to and from the
 * settings store as a whole. ReadList replaces what is in memory, and changes made by Add and
 * Remove reach the store only when WriteList runs. Names and files are cut out of the entry text
 * on demand, by looking for the separator.
 */
#include "orvaneftp/engine/app/CRecentSessionList.h"

#include "platform/AppBase.h"

namespace {

const QString kRecentSection = QStringLiteral("FTP\\Recent File List");
const QString kEntrySeparator = QStringLiteral("\",\"");

QString ValueName(int number)
{
    return QStringLiteral("File%1").arg(number);
}

} // namespace

CRecentSessionList::CRecentSessionList(int capacity) : m_capacity(std::max(0, capacity)) {}

void CRecentSessionList::ReadList()
{
    m_entries.clear();
    platform::AppBase* app = platform::AppBase::instance();
    if (app == nullptr)
        return;
    for (int number = 1; number <= m_capacity; ++number) {
        const QString entry = app->GetProfileStringEx(kRecentSection, ValueName(number));
        // Empty values are skipped, so gaps close: with File1 and File3 set, the entries get
        // indexes 0 and 1.
        if (!entry.isEmpty())
            m_entries << entry;
    }
}

void CRecentSessionList::WriteList() const
{
    platform::AppBase* app = platform::AppBase::instance();
    if (app == nullptr)
        return;
    app->WriteProfileStringEx(kRecentSection, QString(), QString());
    for (int index = 0; index < Count(); ++index)
        app->WriteProfileStringEx(kRecentSection, ValueName(index + 1), m_entries[index]);
}

void CRecentSessionList::Add(const QString& sessionName, const QString& fileName)
{
    for (int index = 0; index < Count(); ++index) {
        if (GetDisplayName(index) == sessionName) {
            // Removing shifts the later indexes down, so the loop must end here. Doing this before
            // the capacity check keeps a re-added session from pushing out the oldest entry.
            Remove(index);
            break;
        }
    }
    if (m_capacity == 0)
        return;
    if (Count() >= m_capacity)
        Remove(Count() - 1);
    m_entries.prepend(u'"' + sessionName + kEntrySeparator + fileName + u'"');
}

void CRecentSessionList::Remove(int index)
{
    if (index >= 0 && index < Count())
        m_entries.removeAt(index);
}

QString CRecentSessionList::GetDisplayName(int index) const
{
    const QString entry = Entry(index);
    const qsizetype at = entry.indexOf(kEntrySeparator);
    // For "Work","a.ses" the separator is at 5, so four characters from index 1 give Work.
    return at < 1 ? QString() : entry.mid(1, at - 1);
}

QString CRecentSessionList::GetFileName(int index) const
{
    const QString entry = Entry(index);
    const qsizetype at = entry.indexOf(kEntrySeparator);
    if (at < 0)
        return QString();
    const qsizetype start = at + kEntrySeparator.size();
    // Drops the closing quotation mark. The lower bound matters because mid() takes a negative
    // length as everything to the end.
    return entry.mid(start, std::max<qsizetype>(0, entry.size() - 1 - start));
}

std::vector<std::pair<std::uint32_t, QString>> CRecentSessionList::MenuItems() const
{
    std::vector<std::pair<std::uint32_t, QString>> items;
    for (int index = 0; index < Count(); ++index) {
        QString name = GetDisplayName(index);
        name.replace(u'&', QStringLiteral("&&"));
        // The command encodes the position, so a menu must be rebuilt after Add or Remove.
        items.emplace_back(kFirstCommand + std::uint32_t(index),
                           QStringLiteral("&%1 ").arg((index + 1) % 10) + name);
    }
    return items;
}
