#pragma once

#include "orvaneftp/engine/listing/FtpListingEntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>

class CHostTypeTable;

// Turns the text a server sends for LIST into entries. Listings have no standard form, so each
// host type of the host-type table gives a template of field letters and option bits; a line's
// blank-separated tokens are taken in template order and the rules the bits select are applied.
// Lines with a Unix mode text are read as Unix lines whatever the session's host type is.
//
// The server is outside input: a name that could leave the local folder it is copied into (a
// leading "/", a "\", a ".." component, or a "/" where the host type's names hold none), and a
// name of blanks only, is refused (no entry; the caller is told the name, to say so), and dates
// are read only inside their tokens.
class CFtpListingParser
{
public:
    // Listing-parser option bits of a host type.
    static constexpr uint32_t kUnixDates = 0x1;
    static constexpr uint32_t kUnixAttributes = 0x2;
    static constexpr uint32_t kMvsDataSets = 0x4;
    static constexpr uint32_t kSlashDate = 0x8;
    static constexpr uint32_t kDashDateTime = 0x10;
    static constexpr uint32_t kVmsDate = 0x20;
    static constexpr uint32_t kSlashDateTime = 0x40;

    // todayUtc dates Unix lines that give a time of day instead of a year.
    CFtpListingParser(const CHostTypeTable& hostTypes, int sessionHostType,
                      QDate todayUtc = QDate());

    // The entries of a whole listing, in the server's order. Lines end at CR, LF or CR LF. The
    // names refused go to refusedNames, when given, in the same order.
    QList<FtpListingEntry> ParseListing(QByteArrayView data,
                                        QList<QByteArray>* refusedNames = nullptr) const;

    // One line read with the given options and template; lineHostType is the host type whose
    // template it is. False when the line is no entry; when it names an entry whose name is
    // refused, that name goes to refused (given).
    bool ParseListingLine(QByteArrayView line, uint32_t options, QByteArrayView templ,
                          int lineHostType, FtpListingEntry& entry,
                          QByteArray* refused = nullptr) const;

    // Whether a name is nothing but blanks (and not empty).
    static bool IsBlankName(QByteArrayView name);
    // The log's line for a refused name, with the reason.
    static QString RefusalText(const QString& name);

    // Whether a line begins with a Unix mode text: "-", "d" or "l", nine of "-rwx" (with the
    // set-id marks s/S in the execute places of owner and group and the sticky marks t/T in the
    // last), optionally one of the marks "+", "@" or "." (access list, extended attributes,
    // security context), then a blank or the end.
    static bool IsUnixListingLine(QByteArrayView line);

private:
    const CHostTypeTable& m_hostTypes;
    int m_sessionHostType;
    QDate m_today;
};
