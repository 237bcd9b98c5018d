/*
 * Turns the raw bytes of a server's directory listing into entries with name, size, time and
 * folder marks. ParseListing cuts the data into lines, joins continued VMS lines and picks the
 * column template and options for each line: those of the session's host type, of Unix or of a
 * member list. ParseListingLine hands tokens to columns by the template's letters, settles the
 * name and checks it, and then reads date and size. Lines that are no entries are dropped, while
 * names refused by the check go back to the caller in a separate list.
 */
#include "orvaneftp/engine/listing/CFtpListingParser.h"

#include "orvaneftp/engine/listing/CHostTypeTable.h"
#include "orvaneftp/engine/listing/ListingText.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace {

// VMS lines give sizes in blocks, so a listed 3 becomes 1536 bytes.
constexpr uint64_t kVmsBlockBytes = 512;

// Folds ASCII letters alone, so the result depends on no locale and bytes of other encodings pass
// unchanged.
char listingLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool listingStartsWithNoCase(QByteArrayView text, QByteArrayView prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (listingLower(text[i]) != listingLower(prefix[i]))
            return false;
    return true;
}

// "<DIR>", "*DIR": characters 2 to 4 read "dir".
bool listingMarksFolder(QByteArrayView token)
{
    return token.size() >= 4 && listingStartsWithNoCase(token.sliced(1), "dir");
}

// The decimal number the text begins with; none without a leading digit or when it overflows.
std::optional<uint64_t> listingNumber(QByteArrayView text)
{
    if (text.isEmpty() || text[0] < '0' || text[0] > '9')
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        const unsigned digit = unsigned(c - '0');
        // Tests before multiplying, as the product itself would wrap. At 1844674407370955161 a
        // further digit 5 just reaches the 64-bit maximum and passes; for a 6 the limit drops to
        // ...160 and the number is rejected.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// hh:mm or h:mm: the hour and minute; false for any other form.
bool readListingClock(QByteArrayView token, int& hour, int& minute)
{
    const qsizetype colon = token.indexOf(':');
    // The colon's place gives the hour's width: 1 for "9:05", 2 for "14:20". A year such as "2023"
    // has no colon, so indexOf gives -1 and the caller can try it as a year.
    if (colon < 1 || colon > 2)
        return false;
    hour = DigitsAt(token, 0, colon);
    minute = DigitsAt(token, colon + 1, 2);
    return hour >= 0 && minute >= 0;
}

// yyyy?mm?dd with the given separator; day of one or two digits.
bool readListingYearMonthDay(QByteArrayView token, char separator, int& year, int& month,
                             int& day)
{
    if (token.size() < 9 || token[4] != separator || token[7] != separator)
        return false;
    year = DigitsAt(token, 0, 4);
    month = DigitsAt(token, 5, 2);
    // "2024/03/7" has nine characters and a one-digit day; the tenth character is read as part of
    // the day just when it is a digit.
    day = DigitsAt(token, 8, token.size() >= 10 && token[9] >= '0' && token[9] <= '9' ? 2 : 1);
    return year >= 0 && month >= 0 && day >= 0;
}

// hh:mm:ss read as far as the token goes: hour from its first two characters, minute from the
// fourth and fifth, second from the seventh and eighth.
bool readListingTimeOfDay(QByteArrayView token, int& hour, int& minute, int& second)
{
    // Parts beyond the token's end stay 0, so "12:30" gives 12, 30 and 0. After a false return the
    // outputs may hold a negative value, and the caller has to reset them.
    hour = minute = second = 0;
    if (token.size() > 2) {
        hour = DigitsAt(token, 0, 2);
        if (hour < 0)
            return false;
    } else {
        return false;
    }
    if (token.size() > 3) {
        minute = DigitsAt(token, 3, token.size() >= 5 ? 2 : 1);
        if (minute < 0)
            return false;
    }
    if (token.size() > 6) {
        second = DigitsAt(token, 6, token.size() >= 8 ? 2 : 1);
        if (second < 0)
            return false;
    }
    return true;
}

// What the host type's names may hold decides which names could leave the local folder a
// transfer copies them into. Only the library-qualified names of the server with switchable
// name formats ("LIB/FILE.MBR") hold a "/" legitimately.
bool isSafeListedName(QByteArrayView name, int hostType)
{
    // These forms are refused for all host types. The backslash is among them because it separates
    // folders on Windows.
    if (name.isEmpty() || name == "." || name == ".." || name.startsWith('/')
        || name.contains('\\') || CFtpListingParser::IsBlankName(name))
        return false;
    const bool slashAllowed = hostType == CHostTypeTable::kNameFormat0
        || hostType == CHostTypeTable::kNameFormat1;
    if (!name.contains('/'))
        return true;
    if (!slashAllowed)
        return false;
    qsizetype start = 0;
    // The loop runs once more when start equals the size, so that "LIB/" yields the parts "LIB"
    // and "" and is refused for the empty one. "LIB/../X" fails on its second part.
    while (start <= name.size()) {
        qsizetype end = name.indexOf('/', start);
        if (end < 0)
            end = name.size();
        const QByteArrayView part = name.sliced(start, end - start);
        if (part.isEmpty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

// An invalid date is replaced by the current UTC date. It supplies the year for Unix lines that
// show a clock time in place of the year.
CFtpListingParser::CFtpListingParser(const CHostTypeTable& hostTypes, int sessionHostType,
                                     QDate todayUtc)
    : m_hostTypes(hostTypes), m_sessionHostType(sessionHostType),
      m_today(todayUtc.isValid() ? todayUtc : QDateTime::currentDateTimeUtc().date())
{
}

bool CFtpListingParser::IsBlankName(QByteArrayView name)
{
    // all_of is true for an empty range, so emptiness is tested separately: an empty name is not a
    // blank one.
    return !name.isEmpty()
           && std::all_of(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t'; });
}

QString CFtpListingParser::RefusalText(const QString& name)
{
    const bool blank = IsBlankName(name.toUtf8());
    // Both values go into one arg call, which replaces the markers in a single pass; a "%2" inside
    // the remote name is left as it is.
    return QStringLiteral("Refused the remote name '%1': %2")
        .arg(name, blank ? QStringLiteral("it has nothing but blanks")
                         : QStringLiteral("it would leave the target folder"));
}

bool CFtpListingParser::IsUnixListingLine(QByteArrayView line)
{
    if (line.size() < 10 || (line[0] != '-' && line[0] != 'd' && line[0] != 'l'))
        return false;
    // Positions 3 and 6 are the owner's and group's execute places and may hold s or S; position
    // 9, that of the others, may hold t or T. So "drwxr-sr-x" and "drwxrwxrwt" both pass.
    for (qsizetype i = 1; i <= 9; ++i) {
        const char c = line[i];
        if (c == '-' || c == 'r' || c == 'w' || c == 'x')
            continue;
        if ((i == 3 || i == 6) && (c == 's' || c == 'S'))
            continue;
        if (i == 9 && (c == 't' || c == 'T'))
            continue;
        return false;
    }
    // One mark for extended attributes or access lists may follow the ten characters. After it a
    // blank or the line's end is required, so a longer word that merely begins like permissions
    // does not count.
    qsizetype after = 10;
    if (after < line.size() && (line[after] == '+' || line[after] == '@' || line[after] == '.'))
        ++after;
    return after == line.size() || line[after] == ' ' || line[after] == '\t';
}

bool CFtpListingParser::ParseListingLine(QByteArrayView line, uint32_t options,
                                         QByteArrayView templ, int lineHostType,
                                         FtpListingEntry& entry, QByteArray* refused) const
{
    entry = FtpListingEntry();
    // A NUL ends the line, as it would end the server's text anywhere else.
    if (const qsizetype nul = line.indexOf('\0'); nul >= 0)
        line.truncate(nul);
    if (line.isEmpty())
        return false;
    if ((options & kMvsDataSets) && line.startsWith("Volume Unit"))
        return false;
    if (m_sessionHostType == CHostTypeTable::kVms) {
        if (line.startsWith("USR:[") || line.startsWith("Total of"))
            return false;
        // The heading "Directory DISK:[USER]" before the entries.
        qsizetype cursor = 0;
        // Both calls move the same cursor, and && runs them in order, so the second sees the word
        // after "Directory". An entry that merely has that name is not dropped.
        if (NextListingToken(line, cursor) == "Directory"
            && NextListingToken(line, cursor).contains(":["))
            return false;
    }

    // The tokens are views into the line, not copies, and the line's bytes must outlive them.
    // Columns the line does not reach stay empty, which the steps below test for.
    QByteArrayView attributeToken, typeToken, blockToken, dateToken, dayToken, monthToken;
    QByteArrayView nameToken, extensionToken, sizeToken, timeToken, lastToken;
    qsizetype cursor = 0;
    for (char letter : templ) {
        // This is the place right behind the previous token, before any blanks. The 'L' column
        // needs it to tell the separating blank from blanks that belong to the name.
        const qsizetype afterPrevious = cursor;
        const QByteArrayView token = NextListingToken(line, cursor);
        if (token.isEmpty()) {
            // A Unix name of blanks only: all that follows the one blank after the time.
            if (letter == 'L' && (options & kUnixAttributes) && afterPrevious + 1 < line.size()
                && IsBlankName(line.sliced(afterPrevious)))
                nameToken = line.sliced(afterPrevious + 1);
            break;
        }
        lastToken = token;
        switch (letter) {
        // 'A' fills two columns: the whole token is kept as attribute text, and its first letter
        // later serves as the type.
        case 'A':
            attributeToken = token;
            [[fallthrough]];
        case 't':
            typeToken = token;
            // A character device lists two device numbers where the size stands.
            if ((options & kUnixAttributes) && token.startsWith('c'))
                NextListingToken(line, cursor);
            break;
        case 'B': blockToken = token; break;
        case 'D': dateToken = token; break;
        case 'd': dayToken = token; break;
        case 'M': monthToken = token; break;
        case 'N': nameToken = token; break;
        // Name and extension stand in two columns here and are joined with a dot further down:
        // "READ" and "ME" become "READ.ME".
        case 'n':
            nameToken = token;
            extensionToken = NextListingToken(line, cursor);
            if (!extensionToken.isEmpty())
                lastToken = extensionToken;
            break;
        case 'S': sizeToken = token; break;
        case 'T': timeToken = token; break;
        case 'L':
            // A Unix listing puts one blank between the time and the name: blanks after it
            // belong to the name.
            if ((options & kUnixAttributes) && afterPrevious > 0 && afterPrevious < line.size()
                && (line[afterPrevious] == ' ' || line[afterPrevious] == '\t'))
                nameToken = line.sliced(afterPrevious + 1);
            else
                nameToken = line.sliced(token.data() - line.data());
            // The name has taken the rest of the line, so a further template letter finds no token
            // and ends the loop.
            cursor = line.size();
            lastToken = nameToken;
            break;
        default: break;
        }
    }

    QByteArray kind;
    uint32_t attributes = 0;
    uint32_t dateFlags = 0;
    if (m_sessionHostType == CHostTypeTable::kNameFormat0 && sizeToken.startsWith('*')) {
        // A member line: its object type stands in the size column and its name in the date's.
        kind = sizeToken.toByteArray();
        // The size and date columns are emptied once their contents have moved, so the steps below
        // do not read an object type as a size or a name as a date.
        sizeToken = {};
        nameToken = dateToken;
        dateToken = {};
    }
    if (options & kMvsDataSets) {
        // A line too short to reach the name column has its last token taken as the name.
        // "Migrated" is looked for in that case alone; with a name column read, a type beginning
        // with "PO", a partitioned data set, makes a folder because it holds members.
        const bool nameRead = !nameToken.isEmpty();
        if (!nameRead)
            nameToken = lastToken;
        if (!typeToken.isEmpty()) {
            if (nameRead) {
                kind = typeToken.toByteArray();
                if (typeToken.startsWith("PO"))
                    attributes |= FtpListingEntry::kFolder;
            } else if (typeToken.compare("migrated", Qt::CaseInsensitive) == 0) {
                kind = typeToken.toByteArray();
                dateFlags |= FtpListingEntry::kMigrated;
            }
        }
    }
    // Returning here leaves refused unset, so these lines vanish without being reported.
    if (nameToken.isEmpty() || nameToken == "." || nameToken == "..")
        return false;

    QByteArray name = nameToken.toByteArray();
    // The slash is cut before the name check, which would otherwise refuse "docs/" for containing
    // one.
    if (name.endsWith('/')) {
        name.chop(1);
        attributes |= FtpListingEntry::kFolder;
    }
    // Declared outside the block because typeToken becomes a view into it and is read again below.
    // "SUB.DIR;1" gives the type "DIR;1" and becomes the folder "SUB"; "A.TXT;2" keeps its whole
    // name, version included.
    QByteArray vmsType;
    if (typeToken.isEmpty() && name.contains(';') && name.contains('.')) {
        // NAME.TYPE;VERSION
        const qsizetype dot = name.indexOf('.');
        vmsType = name.mid(dot + 1);
        typeToken = vmsType;
        if (listingStartsWithNoCase(vmsType, "dir")) {
            name.truncate(dot);
            attributes |= FtpListingEntry::kFolder;
        }
    }
    if ((options & kUnixAttributes) && typeToken.startsWith('l')) {
        attributes |= FtpListingEntry::kLink | FtpListingEntry::kFolder;
        kind = "Unix Link";
        // "lib -> usr/lib" becomes the name "lib" and the kind "Unix Link -> usr/lib". The line
        // does not tell what the target is, so a target with a dot, as in "a -> b.txt", is taken
        // for a file. Cutting the target off first also keeps its slashes out of the name check.
        const qsizetype arrow = name.indexOf(" -> ");
        if (arrow >= 0) {
            const QByteArray target = name.mid(arrow);
            name.truncate(arrow);
            kind += target;
            if (target.contains('.'))
                attributes &= ~FtpListingEntry::kFolder;
        }
    }
    if (!extensionToken.isEmpty())
        name += '.' + extensionToken.toByteArray();
    // The check runs on the finished name, extension included, and by the line's host type, not
    // the session's: a Unix line may hold no slash even in a session whose own names may.
    if (!isSafeListedName(name, lineHostType)) {
        // "./" and "../" name the folder itself and its parent, as "." and ".." do: no entries,
        // and no names refused either.
        if (refused != nullptr && name != "." && name != "..")
            *refused = name;
        return false;
    }

    // Date and time.
    std::optional<uint64_t> time;
    bool timeOfDay = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (options & kUnixDates) {
        if (!monthToken.isEmpty() && !dayToken.isEmpty() && !timeToken.isEmpty()) {
            month = MonthFromName(monthToken);
            if (month == 0)
                month = 1;
            day = DigitsAt(dayToken, 0, dayToken.size() >= 2 ? 2 : 1);
            if (readListingClock(timeToken, hour, minute)) {
                timeOfDay = true;
                // A clock time means the line names no year. With today in May 2024, "Nov 3 14:20"
                // is placed in 2023, while a date in May or earlier gets 2024.
                year = m_today.year() - (month > m_today.month() ? 1 : 0);
            } else {
                // Otherwise the column holds the year itself, and no time of day is known. The
                // limit of 9999 also keeps the number within an int.
                const std::optional<uint64_t> number = listingNumber(timeToken);
                year = number && *number <= 9999 ? int(*number) : 0;
            }
            time = LocalTimeToFileTime(year, month, day, hour, minute, 0);
        }
    } else if ((options & kSlashDate) && !dateToken.isEmpty()) {
        if (readListingYearMonthDay(dateToken, '/', year, month, day))
            time = LocalTimeToFileTime(year, month, day, 0, 0, 0);
    } else if ((options & (kSlashDateTime | kDashDateTime)) && !dateToken.isEmpty()) {
        const char separator = (options & kSlashDateTime) ? '/' : '-';
        if (readListingYearMonthDay(dateToken, separator, year, month, day)) {
            timeOfDay = !timeToken.isEmpty() && readListingTimeOfDay(timeToken, hour, minute, second);
            // A missing or unreadable time leaves midnight and a date without kTimeKnown. The
            // reset matters because a failed read may have left negative parts behind.
            if (!timeOfDay)
                hour = minute = second = 0;
            time = LocalTimeToFileTime(year, month, day, hour, minute, second);
        }
    } else if ((options & kVmsDate) && !dateToken.isEmpty()) {
        // dd-Mon-yyyy
        const qsizetype first = dateToken.indexOf('-');
        const qsizetype last = dateToken.lastIndexOf('-');
        // In "7-MAR-2024" the dashes are at 1 and 5: one digit of day, the month name between
        // them, and 10 - 5 - 1 = 4 digits of year.
        if (first >= 1 && first <= 2 && last > first && dateToken.size() - last - 1 == 4) {
            day = DigitsAt(dateToken, 0, first);
            month = MonthFromName(dateToken.sliced(first + 1, last - first - 1));
            year = DigitsAt(dateToken, last + 1, 4);
            if (!timeToken.isEmpty() && readListingClock(timeToken, hour, minute))
                timeOfDay = true;
            else
                hour = minute = 0;
            if (day >= 0 && year >= 0)
                time = LocalTimeToFileTime(year, month, day, hour, minute, 0);
        }
    } else if (!(options & (kUnixDates | kSlashDate | kSlashDateTime | kDashDateTime | kVmsDate))
               && !dateToken.isEmpty() && !timeToken.isEmpty()) {
        time = ParseDosListingTime(dateToken, timeToken);
        timeOfDay = true;
    }
    // timeOfDay counts just when a time was obtained. Without one, neither flag is set and
    // modified keeps its default.
    if (time) {
        entry.modified = *time;
        dateFlags |= FtpListingEntry::kDateKnown;
        if (timeOfDay)
            dateFlags |= FtpListingEntry::kTimeKnown;
    }

    // Folder marks and size.
    bool sizeIsFolderMark = false;
    // Unix lines mark folders by the first permission letter. Others use the type column, and the
    // size column is examined for a mark such as "<DIR>" when there is no type.
    if (options & kUnixAttributes) {
        entry.attributeText = attributeToken.toByteArray();
        if (typeToken.startsWith('d'))
            attributes |= FtpListingEntry::kFolder;
    } else if (!typeToken.isEmpty()) {
        if (listingMarksFolder(typeToken))
            attributes |= FtpListingEntry::kFolder;
    } else if (listingMarksFolder(sizeToken)) {
        attributes |= FtpListingEntry::kFolder;
        sizeIsFolderMark = true;
    }
    if (!sizeToken.isEmpty() && !sizeIsFolderMark) {
        std::optional<uint64_t> size = listingNumber(sizeToken);
        // With a block column the size is a count of blocks: 10 blocks of 2048 give 20480. An
        // unreadable factor or an overflow makes the size unknown; a factor of 0 is tested first
        // to avoid dividing by it.
        if (size && !blockToken.isEmpty()) {
            const std::optional<uint64_t> factor = listingNumber(blockToken);
            if (!factor || (*factor != 0 && *size > std::numeric_limits<uint64_t>::max() / *factor))
                size.reset();
            else
                *size *= *factor;
        } else if (size && m_sessionHostType == CHostTypeTable::kVms
                   && lineHostType == CHostTypeTable::kVms) {
            // Reached for lines in the VMS form alone; a Unix-style line in a VMS session is not
            // scaled. A count above 36028797018963967 would overflow and leaves the size unknown.
            if (*size > std::numeric_limits<uint64_t>::max() / kVmsBlockBytes)
                size.reset();
            else
                *size *= kVmsBlockBytes;
        }
        // The flag lets a caller tell an unknown size from a file of 0 bytes.
        if (size) {
            entry.size = *size;
            dateFlags |= FtpListingEntry::kSizeKnown;
        }
    }

    entry.name = name;
    entry.kind = kind;
    entry.attributes = attributes;
    entry.dateFlags = dateFlags;
    return true;
}

QList<FtpListingEntry> CFtpListingParser::ParseListing(QByteArrayView data,
                                                       QList<QByteArray>* refusedNames) const
{
    QList<FtpListingEntry> entries;
    uint32_t sessionOptions = 0;
    QByteArray sessionTemplate = "N";
    // For a host type not in the table, the template "N" with no options takes the first token of
    // each line as its name. The values are set again so that this holds whatever the call left in
    // them.
    if (!m_hostTypes.GetHostType(m_sessionHostType, sessionOptions, sessionTemplate)) {
        sessionOptions = 0;
        sessionTemplate = "N";
    }
    uint32_t unixOptions = 0;
    QByteArray unixTemplate = "N";
    if (!m_hostTypes.GetHostType(CHostTypeTable::kUnix, unixOptions, unixTemplate)) {
        unixOptions = 0;
        unixTemplate = "N";
    }
    // Once the member heading is seen this stays true for the rest of the data, and later lines
    // are no longer tested for the Unix form.
    bool memberList = false;
    uint32_t memberOptions = 0;
    QByteArray memberTemplate;

    // The end of the line that starts at start, and where the next one starts. Lines end with
    // LF or CR LF; a CR of its own is part of a name, unless the listing has no LF at all and
    // ends its lines with CRs.
    const char lineBreak = data.contains('\n') ? '\n' : '\r';
    // For "a\r\nb" the break is at 2, next becomes 3 and the end steps back to 1, giving "a". At
    // the end of the data next equals the size, which ends the loop below.
    const auto lineEnd = [&data, lineBreak](qsizetype start, qsizetype& next) {
        qsizetype end = start;
        while (end < data.size() && data[end] != lineBreak)
            ++end;
        next = end < data.size() ? end + 1 : end;
        if (lineBreak == '\n' && end > start && data[end - 1] == '\r')
            --end;
        return end;
    };

    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype next = 0;
        const qsizetype end = lineEnd(start, next);
        // An own copy is needed because continuation lines may be appended to it.
        QByteArray line = data.sliced(start, end - start).toByteArray();
        start = next;

        uint32_t options = sessionOptions;
        QByteArrayView templ = sessionTemplate;
        int lineHostType = m_sessionHostType;
        if (memberList) {
            options = memberOptions;
            templ = memberTemplate;
            lineHostType = CHostTypeTable::kMvsMemberList;
        } else if (IsUnixListingLine(line)) {
            options = unixOptions;
            templ = unixTemplate;
            lineHostType = CHostTypeTable::kUnix;
        } else if (m_sessionHostType == CHostTypeTable::kMvs && listingStartsWithNoCase(line, " Name")) {
            memberList = true;
            if (m_hostTypes.GetHostType(CHostTypeTable::kMvsMemberList, memberOptions,
                                        memberTemplate)) {
                // The heading line is no entry itself. The slash date form is added to the table's
                // options, so member dates are read as yyyy/mm/dd with a time.
                memberOptions |= kSlashDateTime;
            } else {
                memberOptions = sessionOptions;
                memberTemplate = "N";
            }
            continue;
        }

        // A VMS entry too long for one line goes on in lines that begin with a blank.
        if (lineHostType == CHostTypeTable::kVms) {
            while (start < data.size() && (data[start] == ' ' || data[start] == '\t')) {
                // The added blank keeps the last token of one line from running into the first of
                // the next. start moves past each joined line, so the outer loop does not parse it
                // again.
                line += ' ';
                const qsizetype continuedEnd = lineEnd(start, next);
                line += data.sliced(start, continuedEnd - start);
                start = next;
            }
        }

        FtpListingEntry entry;
        QByteArray refused;
        // Both results are fresh for each line. A null refused means the line was simply no entry;
        // a refused name is recorded when the caller passed a list for it.
        if (ParseListingLine(line, options, templ, lineHostType, entry, &refused))
            entries.append(entry);
        else if (!refused.isNull() && refusedNames != nullptr)
            refusedNames->append(refused);
    }
    return entries;
}
