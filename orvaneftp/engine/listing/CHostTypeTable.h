#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// The kinds of FTP host the program knows, read from "hostlist.dat": each has the system name its
// servers report, a word of listing-parser options and a template of field letters that splits
// its listing lines. A host type is known by its index in the table.
//
// File form, one entry per line: "name=options,template". Empty lines and lines beginning with
// "*" are skipped; the name runs to the first "="; the options are an unsigned number in C
// notation (decimal, 0x hexadecimal, leading 0 octal; 0 when empty or not a number) up to the
// first "," after it; without that "," the options are 0 and the rest is the template. Template
// characters must be field letters; a line that breaks a rule is left out, and the entries after
// it move up by one.
class CHostTypeTable
{
public:
    // Indices that the engine treats specially; the shipped table keeps these rows here.
    static constexpr int kNone = -1;
    static constexpr int kNameFormat0 = 0;   // server with switchable name formats, format 0
    static constexpr int kMvs = 1;           // MVS data sets
    static constexpr int kVms = 3;           // VMS
    static constexpr int kUnix = 4;          // lines with a Unix mode text use this row
    static constexpr int kMvsMemberList = 7; // members of a partitioned data set
    static constexpr int kNameFormat1 = 10;  // the same server, name format 1

    // The field letters a template may hold.
    static constexpr const char* kTemplateLetters = "ABDdILMNnSTt";

    struct Entry
    {
        QString name;
        uint32_t options = 0;
        QByteArray templ;
    };

    // Reads "hostlist.dat" from the first of the folders that has a readable one; false when none
    // has. Rejected lines do not make it fail (see RejectedLines).
    bool Load(const QStringList& folders);
    // Replaces the table with the entries of a file's text.
    void Read(QByteArrayView text);
    // The numbers (from 1, counting every line) of the lines the last read left out.
    const QList<int>& RejectedLines() const { return m_rejected; }

    int Count() const { return int(m_entries.size()); }
    const QList<Entry>& Entries() const { return m_entries; }

    // The options and template of an index from 0 to Count() - 1; false for any other index.
    bool GetHostType(int index, uint32_t& options, QByteArray& templ) const;
    // Whether the host type's file names are blind to case (MVS, VMS, Windows and the like), so
    // that a name written in other letters names the same file. False for Unix-like hosts and for
    // any index without an entry: their names compare exactly.
    bool NamesIgnoreCase(int index) const;
    // The first entry whose name begins the text, without regard to case; -1 when none.
    int FindHostTypeByName(const QString& text) const;
    // The first entry whose name occurs anywhere in the text, without regard to case; -1 when
    // none or the text is empty.
    int FindHostTypeInText(const QString& text) const;

    // The table in file form, one "name=0xOPTIONS,template" line per entry.
    QByteArray Text() const;
    // Writes Text() to a file, replacing it as a whole; false when it could not be written.
    bool Save(const QString& path) const;

    // The table the program ships, in file form.
    static QByteArray ShippedText();

private:
    QList<Entry> m_entries;
    QList<int> m_rejected;
};
