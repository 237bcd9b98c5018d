#pragma once
// INI files with the semantics Windows programs rely on.
//
// Section and key look-up ignores case and blanks around the names. Reading gives the default
// when the key is missing; one pair of enclosing quotes (double or single) around a value is
// removed. Writing a key replaces its line in place (or appends it at the end of its section,
// creating the section at the end of the file), keeping every other line, comment and blank line
// as it stood. A whole section can be written, deleted, listed.
//
// Files are read as UTF-16LE with a byte-order mark, UTF-8 (with or without mark) or, when the
// bytes are not valid UTF-8, Windows-1252. They are written as UTF-8 with the line ends the file
// already used (CRLF for a new file), always atomically: a temporary file in the same folder, then
// rename. A file's mode is kept; a new file is created with mode 0600 when asked (secrets). A path
// with a NUL names no file: loading and saving it fail with EINVAL. In a folder a program keeps,
// only a file of the user's own that nobody else may write is loaded (else EACCES), never a pipe
// waited on (KeptFile).
//
// The free functions below are the private-profile calls: each reads the file (cached by path,
// size and modification time) and writes it at once, unless an IniBatch is open on the thread, in
// which case all writes to one file become one write when the batch ends. A write reads the file
// again under a lock that other programs' writes take too (IniFileLock), so none loses another's
// changes.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace platform {

class IniFile
{
public:
    struct Line
    {
        QString text;      // the line as it stands, without its line end
    };

    IniFile() = default;

    // Loads the file; false when it cannot be read (a missing file gives false and an empty
    // document). errorCode() tells why (errno).
    bool load(const QString& path);
    // Parses text already decoded.
    void parse(const QString& text);
    // Writes atomically to the path it was loaded from (or the given one).
    bool save(const QString& path = QString());
    int errorCode() const { return m_error; }

    std::optional<QString> value(const QString& section, const QString& key) const;
    // The value as it is to be written so that value() reads it back unchanged: a value with
    // blanks at its ends, or enclosed in a pair of quotes itself, gets one pair of double quotes
    // around it; any other value stands as it is.
    static QString quoteValue(const QString& value);
    void setValue(const QString& section, const QString& key, const QString& value);
    bool removeKey(const QString& section, const QString& key);
    bool removeSection(const QString& section);
    // Replaces the section's lines with the given "key=value" lines (creating it when missing).
    void setSection(const QString& section, const QStringList& lines);

    QStringList sectionNames() const;
    // Every line of the section that is not empty, as it stands but for surrounding blanks (which
    // the profile reader ignores too), comments included.
    QStringList sectionLines(const QString& section) const;
    // The section's key=value entries as pairs, in file order (comments and blank lines skipped);
    // values as written, quotes included.
    std::vector<std::pair<QString, QString>> entries(const QString& section) const;
    bool hasSection(const QString& section) const;

    QString toText() const;
    bool isModified() const { return m_modified; }
    void setSecret(bool secret) { m_secret = secret; }

private:
    int findSection(const QString& section) const;    // index of the [section] line, -1
    int sectionEnd(int headerIndex) const;            // index after the section's last line
    int findKey(int headerIndex, const QString& key) const;

    QString m_path;
    QStringList m_lines;
    QString m_lineEnd = QStringLiteral("\r\n");
    bool m_modified = false;
    bool m_secret = false;
    int m_error = 0;
    bool m_finalLineEnd = true;    // the text ends with a line end
    bool m_utf8Bom = false;        // the file began with a UTF-8 byte-order mark (kept on writing)
};

// Keeps the writes of the calling thread to each file in memory until it ends, then writes each
// changed file once. Batches nest; the outermost one writes. Reads of the thread see the pending
// writes. The changes are made to the file as it is when it is written, so what other threads or
// programs wrote to it meanwhile stays. A failure at the end of the batch can only be logged: call flush() before the end to
// learn of it.
class IniBatch
{
public:
    IniBatch();
    ~IniBatch();
    IniBatch(const IniBatch&) = delete;
    IniBatch& operator=(const IniBatch&) = delete;
    // Writes now (the batch stays open); returns 0 or the first errno.
    int flush();
    // Writes now what the thread's batches hold for that one file, as one write; 0 or the errno.
    // The changes are gone from the batch either way.
    int flush(const QString& path);
    // Drops what the thread's batches hold for that one file: it stays as it is on disk.
    void discard(const QString& path);
};

// The private-profile calls. Reads return the default for a missing file, section or key.
QString iniReadString(const QString& path, const QString& section, const QString& key,
                      const QString& defaultValue = QString());
// The number at the start of the value (decimal, or hexadecimal after 0x), else the default.
int iniReadInt(const QString& path, const QString& section, const QString& key, int defaultValue);
// Writes the value; a null key deletes the section (every section of that name), a null value
// deletes the key. Returns 0 or the errno of the failed write; EINVAL for a line break anywhere, a
// ']' in the section name or a '=' in the key, which would change the file's structure.
int iniWriteString(const QString& path, const QString& section, const QString& key,
                   const QString& value);
// Replaces a whole section with "key=value" lines. Returns 0 or the errno (EINVAL as above, or for
// a line that would start a section).
int iniWriteSection(const QString& path, const QString& section, const QStringList& lines);
QStringList iniSectionNames(const QString& path);
QStringList iniSectionLines(const QString& path, const QString& section);
// Marks a path as holding secrets: a new file made for it gets mode 0600.
void iniMarkSecret(const QString& path);

} // namespace platform
