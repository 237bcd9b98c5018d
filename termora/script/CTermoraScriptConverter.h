#pragma once
// CTermoraScriptConverter: rewrites a script of the older line format (a keyword, blanks, a
// double-quoted value, perhaps more text) into the current script language when it is started.
// A "Connect" line of the old format becomes a session profile in the settings store and a
// "Connect" to it; "Transfer" and its kept values become a "FileTransfer" statement.
//
// On disk: after the user agrees (20467), the old text is kept under the ".203" name (an existing
// one replaced after 20468), then the new text (UTF-16 little-endian with a byte-order mark, CR LF
// line ends) replaces the script's, each file written whole by platform::SaveFile: both names and
// the folders above them are taken by the rule for names written for the user, before anything
// is written (another user's link, pipe or file where others may write is refused, said once).
// Any failure leaves the old script where it was and the script does not run; the new profiles
// are stored only after the script was replaced, so a refusal or a failure leaves the settings as
// they were. A new profile never
// replaces an existing one: its name gets a numeric suffix when every name built from the old
// values is taken.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class CTermoraPersistentData;
class CTermoraSessionProfile;
class CTermoraTerminalTypes;
class QWidget;

class CTermoraScriptConverter
{
public:
    enum class Outcome {
        NotOld,    // the script is in the current language: run it as it is
        Converted, // the lines are the converted ones
        Refused,   // the user said no or the conversion failed (the user has been told)
    };

    // The lines of one old line: the keyword (up to the first TAB, blank or double quote), the
    // separator (up to the next double quote; a blank when empty), the value (its quotes
    // removed, "" kept; quoted again when it holds a blank or a double quote) and the rest.
    struct LineParts
    {
        QString keyword;
        QString separator;
        QString value;
        QString rest;
    };

    // store: where "Connect" keeps its profiles and where terminal models are looked up (null:
    // the built-in models, and a "Connect" line cannot be converted).
    CTermoraScriptConverter(CTermoraPersistentData* store, QWidget* dialogParent);
    ~CTermoraScriptConverter();
    CTermoraScriptConverter(const CTermoraScriptConverter&) = delete;
    CTermoraScriptConverter& operator=(const CTermoraScriptConverter&) = delete;

    // Converts the script's lines in place when they are in the old format (see above).
    Outcome Convert(const QString& scriptPath, QStringList& lines);

    // A line's first word (lower-cased) is one of the old format's own keywords.
    static bool IsOldFormat(const QStringList& lines);
    static LineParts SplitLine(const QString& line);
    // The converted lines, no file touched and no profile stored (the profiles of "Connect"
    // lines wait until Convert has put the new script in place); false when a line could not be
    // converted.
    bool ConvertLines(const QStringList& source, QStringList& output);
    // Adds the profiles of the last ConvertLines to the store and saves them.
    void StoreNewProfiles();
    // The name of the kept old file: the path up to its last "." (of the file name) and ".203".
    static QString OldFileName(const QString& scriptPath);

private:
    bool ConvertLine(const QString& line, QStringList& output);
    bool ConvertConnect(const LineParts& parts, QStringList& output);
    bool ConvertTerminal(const QString& line, const LineParts& parts);
    void ConvertTransfer(const LineParts& parts, QStringList& output);
    QString ProfileName() const;
    bool ReportError(const QString& line, const QString& message);
    bool WriteFiles(const QString& scriptPath, const QStringList& output);

    CTermoraPersistentData* m_store;
    QWidget* m_dialogParent;
    CTermoraTerminalTypes* m_builtInTypes = nullptr;
    QString m_path;
    int m_lineNumber = 0;
    int m_port = 23;
    QString m_title;
    QString m_terminal = QStringLiteral("IBM 3278-2 (24x80)");
    QString m_language;
    QString m_logFile;
    QString m_host;
    QString m_pcFile;
    QString m_hostFile;
    QString m_options;
    QString m_opsys;
    QString m_pcOptions;
    QString m_recfm;
    QString m_lrecl;
    QString m_blksize;
    std::vector<std::shared_ptr<CTermoraSessionProfile>> m_newProfiles;
};
