/*
 * Turns a script of the old line format into the current language and replaces it on disk. Convert
 * detects the format, asks the user, has each line split into parts and rewritten, writes both
 * files, then stores the waiting profiles and hands the new lines back. Setting lines such as
 * "Port" or "Title" give no output; they change members that later "Connect" and "Transfer" lines
 * read, so lines must be converted in script order. A line that fails ends the whole conversion,
 * and the caller's lines change only after everything else has succeeded.
 */
#include "termora/script/ScriptStringIds.h"
#include "termora/script/CTermoraScriptConverter.h"

#include "common/ErrorText.h"
#include "common/FileErrorCause.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/WriteFailureText.h"
#include "platform/MessageBox.h"
#include "platform/SaveFile.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/CTermoraTerminalTypes.h"
#include "termora/model/OldTerminalTypeNames.h"
#include "termora/script/ScriptCommandFrame.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace scriptids;

namespace {

// The first words that mark a script of the old format.
const char16_t* const kOldWords[] = {
    u"connectname",     u"label",          u"language",           u"logfile",
    u"lookfor",         u"looklist",       u"password",           u"port",
    u"prompt",          u"terminal",       u"title",              u"transfer",
    u"transferblksize", u"transferhostfilename", u"transferlrecl", u"transferopsys",
    u"transferoptions", u"transferpcfilename",   u"transferpcoptions", u"transferrecfm",
};

// Compares the whole keyword, so "Transfer" does not match "TransferOpsys" and the tests in
// ConvertLine may stand in any order.
bool Is(const QString& keyword, const char16_t* word)
{
    return keyword.compare(QStringView(word), Qt::CaseInsensitive) == 0;
}

// The value without a leading and then without a trailing double quote (each by itself).
QString Unquoted(QString value)
{
    // Undoes the quoting SplitLine puts round a value with a blank: "a b" in quotes becomes a b.
    // Doubled quotes inside the value stay doubled.
    if (value.startsWith(u'"'))
        value.remove(0, 1);
    if (value.endsWith(u'"'))
        value.chop(1);
    return value;
}

QString ConverterText(std::uint16_t id)
{
    return LoadResourceString(id);
}

// The whole file and its permission bits, read without waiting on a pipe: 0 or the errno.
int ReadWholeFile(const QString& path, QByteArray& bytes, mode_t& mode)
{
    // O_NONBLOCK lets the open of a pipe return at once even when nothing writes to it; the type
    // check below then turns the pipe down.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat status{};
    // Checked on the open descriptor, not on the path, so the file tested is the one read. A
    // folder, pipe or device gives EINVAL. The errno is kept in a variable because close may
    // change it.
    const int failed = ::fstat(fd, &status) != 0 ? errno : S_ISREG(status.st_mode) ? 0 : EINVAL;
    if (failed != 0) {
        ::close(fd);
        return failed;
    }
    mode = status.st_mode & 07777;
    QFile file;
    // Once this open succeeds, the QFile owns the descriptor and closes it when it goes out of
    // scope; only the failure branch has to close it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return EIO;
    }
    bytes = file.readAll();
    // readAll returns whatever it got and has no failure result of its own, so an empty file and a
    // failed read can be told apart only by error().
    return file.error() == QFileDevice::NoError ? 0 : EIO;
}

int Ask(QWidget* parent, const QString& text, unsigned buttons)
{
    return platform::messageBox(text, QString(), buttons, parent);
}

} // namespace

CTermoraScriptConverter::CTermoraScriptConverter(CTermoraPersistentData* store,
                                                 QWidget* dialogParent)
    : m_store(store), m_dialogParent(dialogParent)
{
    // Exactly one of m_store and m_builtInTypes is set for the object's life; ConvertTerminal
    // relies on this when it picks the list to search. The built-in list is owned here, the store
    // is not.
    if (!m_store)
        m_builtInTypes = new CTermoraTerminalTypes();
}

CTermoraScriptConverter::~CTermoraScriptConverter()
{
    delete m_builtInTypes;
}

// One matching line is enough. "Connect", "Goto", "exit" and "wait" are converted by ConvertLine
// but are not in the list, so a script holding only those counts as current and is left alone.
bool CTermoraScriptConverter::IsOldFormat(const QStringList& lines)
{
    for (const QString& line : lines) {
        qsizetype end = 0;
        while (end < line.size() && line[end] != u' ' && line[end] != u'\t' && line[end] != u'\n'
               && line[end] != u'"')
            ++end;
        // The word must be followed by a blank, tab, newline or quote. A line that is nothing but
        // the word, such as "label", does not mark the script as old.
        if (end >= line.size())
            continue;
        const QString word = line.left(end).toLower();
        for (const char16_t* old : kOldWords)
            if (word == QStringView(old))
                return true;
    }
    return false;
}

// For the line Label "top" end, the keyword is Label, the separator one blank, the value top and
// the rest a blank and end. An unclosed quote makes the value run to the end of the line and
// leaves the rest empty.
CTermoraScriptConverter::LineParts CTermoraScriptConverter::SplitLine(const QString& line)
{
    LineParts parts;
    qsizetype i = 0;
    while (i < line.size() && line[i] != u'\t' && line[i] != u' ' && line[i] != u'"')
        ++i;
    parts.keyword = line.left(i);
    const qsizetype quote = line.indexOf(u'"', i);
    // Without a quote, everything after the keyword lands in the separator and the value stays
    // empty. Lines such as "wait 5" therefore come out whole when ConvertLine joins the parts
    // again.
    const qsizetype separatorEnd = quote < 0 ? line.size() : quote;
    parts.separator = line.mid(i, separatorEnd - i);
    if (parts.separator.isEmpty())
        parts.separator = QStringLiteral(" ");
    if (quote < 0)
        return parts;
    i = quote + 1;
    while (i < line.size()) {
        if (line[i] == u'"') {
            // A doubled quote stands for a quote inside the value and does not end it. Both
            // characters are kept, so the value can be put between quotes again as it is.
            if (i + 1 < line.size() && line[i + 1] == u'"') {
                parts.value += QStringLiteral("\"\"");
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        parts.value += line[i];
        ++i;
    }
    parts.rest = line.mid(i);
    // A value without blanks or quotes stays bare, as in Label "top", which becomes top: in the
    // output. Code that needs the plain text of a value calls Unquoted.
    if (parts.value.contains(u' ') || parts.value.contains(u'"'))
        parts.value = u'"' + parts.value + u'"';
    return parts;
}

QString CTermoraScriptConverter::OldFileName(const QString& scriptPath)
{
    // The dot counts only after the last slash: "/d/login.scr" gives "/d/login.203", while
    // "/d.x/login" gives "/d.x/login.203". With neither a dot nor a slash both positions are -1
    // and the suffix is simply added.
    const qsizetype dot = scriptPath.lastIndexOf(u'.');
    const qsizetype slash = std::max(scriptPath.lastIndexOf(u'/'), scriptPath.lastIndexOf(u'\\'));
    return (dot > slash ? scriptPath.left(dot) : scriptPath) + QStringLiteral(".203");
}

CTermoraScriptConverter::Outcome CTermoraScriptConverter::Convert(const QString& scriptPath,
                                                                  QStringList& lines)
{
    m_path = scriptPath;
    m_newProfiles.clear();
    if (!IsOldFormat(lines))
        return Outcome::NotOld;
    const QString oldName = OldFileName(scriptPath);
    if (Ask(m_dialogParent,
            FormatString(ConverterText(IDS_CONVERT_QUESTION), QStringLiteral("Termora"), oldName),
            platform::MB_YESNO | platform::MB_ICONQUESTION)
        != platform::IDYES)
        return Outcome::Refused;
    QStringList output;
    // Conversion runs before any file is touched, so a line that cannot be converted ends here
    // with the script and the store unchanged, and before the user is asked about replacing an
    // older copy.
    if (!ConvertLines(lines, output))
        return Outcome::Refused;
    if (QFileInfo::exists(oldName)
        && Ask(m_dialogParent, FormatString(ConverterText(IDS_CONVERT_REPLACE_OLD), oldName),
               platform::MB_YESNO | platform::MB_ICONQUESTION)
               != platform::IDYES)
        return Outcome::Refused;
    if (!WriteFiles(scriptPath, output))
        return Outcome::Refused;
    // The profiles of "Connect" lines are stored once the new script is in place.
    StoreNewProfiles();
    // The caller's list is set last; on Refused and NotOld it still holds the old lines.
    lines = output;
    return Outcome::Converted;
}

void CTermoraScriptConverter::StoreNewProfiles()
{
    // The flag is true for the last profile alone: three profiles pass false, false, true. Without
    // a store ConvertConnect fails before it adds a profile, so the loop does not run and the null
    // m_store is not used.
    for (std::size_t i = 0; i < m_newProfiles.size(); ++i)
        m_store->AddSessionProfile(m_newProfiles[i], i + 1 == m_newProfiles.size());
    m_newProfiles.clear();
}

// On failure the output is emptied, so a half-converted script cannot be taken for a result. One
// source line may give no output line, one, or several.
bool CTermoraScriptConverter::ConvertLines(const QStringList& source, QStringList& output)
{
    output.clear();
    m_newProfiles.clear();
    for (int i = 0; i < source.size(); ++i) {
        // Counted from 1 for the error box; it numbers the source line, not the output line.
        m_lineNumber = i + 1;
        if (!ConvertLine(source[i], output)) {
            output.clear();
            return false;
        }
    }
    return true;
}

// Statement lines are rebuilt from their parts; setting lines only keep their value, and any text
// after the value is dropped. A kept value holds until a later line of the same keyword replaces
// it, so several "Transfer" lines can share it. A line with an unknown keyword passes through
// unchanged.
bool CTermoraScriptConverter::ConvertLine(const QString& line, QStringList& output)
{
    const LineParts parts = SplitLine(line);
    const QString& k = parts.keyword;
    const QString& sep = parts.separator;
    const QString& value = parts.value;
    const QString& rest = parts.rest;
    if (Is(k, u"Connect"))
        return ConvertConnect(parts, output);
    if (Is(k, u"ConnectName")) {
        output.append(QStringLiteral("Connect") + sep + value + rest);
    } else if (Is(k, u"Goto")) {
        // Labels end in a colon in the new language, so the jump target gets one here just as the
        // label itself does in the next branch.
        output.append(k + sep + value + u':' + rest);
    } else if (Is(k, u"Label")) {
        output.append(value + u':' + rest);
    } else if (Is(k, u"Language")) {
        m_language = Unquoted(value);
    } else if (Is(k, u"LogFile")) {
        m_logFile = Unquoted(value);
    } else if (Is(k, u"Lookfor")) {
        output.append(QStringLiteral("Waitfor") + sep + value + rest);
    } else if (Is(k, u"Looklist")) {
        // Each text is followed by its label in brackets. The value ready[ok]fail[bad] becomes
        // "ready",ok:,"fail",bad: with the texts quoted and the labels given their colon.
        QString list = QStringLiteral("\"");
        for (const QChar c : value) {
            // SplitLine adds quotes round a value with blanks; they are skipped because this loop
            // sets its own.
            if (c == u'"')
                continue;
            if (c == u'[')
                list += QStringLiteral("\",");
            else if (c == u']')
                list += QStringLiteral(":,\"");
            else
                list += c;
        }
        // The last "]" has already opened the next entry with a comma and a quote; these two
        // characters are taken off again.
        list.chop(2);
        output.append(QStringLiteral("Waitfor") + sep + list + rest);
    } else if (Is(k, u"Password")) {
        output.append(QStringLiteral("AskFor") + sep + value + QStringLiteral(",password") + rest);
    } else if (Is(k, u"Port")) {
        m_port = ScriptCommandFrame::ToInt(value);
    } else if (Is(k, u"Prompt")) {
        output.append(QStringLiteral("AskFor") + sep + value + rest);
    } else if (Is(k, u"Terminal")) {
        return ConvertTerminal(line, parts);
    } else if (Is(k, u"Title")) {
        m_title = Unquoted(value);
    } else if (Is(k, u"Transfer")) {
        ConvertTransfer(parts, output);
    } else if (Is(k, u"TransferBlksize")) {
        m_blksize = value;
    } else if (Is(k, u"TransferHostfilename")) {
        m_hostFile = value;
    } else if (Is(k, u"TransferLrecl")) {
        m_lrecl = value;
    } else if (Is(k, u"TransferOpsys")) {
        m_opsys = value;
    } else if (Is(k, u"TransferOptions")) {
        m_options = value;
    } else if (Is(k, u"TransferPCfilename")) {
        m_pcFile = value;
    } else if (Is(k, u"TransferPCoptions")) {
        m_pcOptions = value;
    } else if (Is(k, u"TransferRecfm")) {
        m_recfm = value;
    } else if (Is(k, u"exit") || Is(k, u"key") || Is(k, u"session") || Is(k, u"wait")) {
        output.append(k + sep + value + rest);
    } else {
        output.append(line);
    }
    return true;
}

bool CTermoraScriptConverter::ConvertTerminal(const QString& line, const LineParts& parts)
{
    m_terminal = Unquoted(parts.value);
    // Mapped before the lookup, so an old type name is searched for under its present one.
    // m_terminal keeps the mapped name for later "Connect" lines.
    MapOldTerminalTypeName(m_terminal);
    CTermoraTerminalTypes& types = m_store ? m_store->TerminalTypes() : *m_builtInTypes;
    if (types.FindTypeByName(m_terminal))
        return true;
    // The whole conversion stops here, whichever button the user presses in the box.
    ReportError(line, QStringLiteral("Unknown terminal type:  %1").arg(m_terminal));
    return false;
}

// Builds a free name step by step. With title Prod and host h1 it tries Prod, then Prod_h1, then
// adds the terminal, the port, the language and the log file. With no title it starts at h1
// without an underscore. Needs a store and m_host already set, which ConvertConnect sees to.
QString CTermoraScriptConverter::ProfileName() const
{
    // An empty name is no name a profile can have.
    auto taken = [this](const QString& name) {
        if (name.isEmpty() || m_store->FindSessionProfile(name) != nullptr)
            return true;
        // Profiles of earlier "Connect" lines are not in the store yet, so they are searched too;
        // otherwise two lines of one script could get the same name.
        for (const auto& profile : m_newProfiles)
            if (profile->Name == name)
                return true;
        return false;
    };
    QString name = m_title;
    const QString steps[] = {
        m_host,
        m_terminal,
        QString::number(m_port),
        m_language,
        m_logFile,
    };
    for (int i = 0; i < 5 && taken(name); ++i) {
        // Language and log file are often not set; an empty one is passed over so that it does not
        // add a bare underscore.
        if (i >= 3 && steps[i].isEmpty())
            continue;
        if (i > 0 || !name.isEmpty())
            name += u'_';
        name += steps[i];
    }
    // Never replace a profile the user has: a number makes the name new.
    const QString base = name;
    // The number goes on the full base each time: base_2, then base_3, not base_2_3.
    for (int n = 2; taken(name); ++n)
        name = base + QStringLiteral("_%1").arg(n);
    return name;
}

bool CTermoraScriptConverter::ConvertConnect(const LineParts& parts, QStringList& output)
{
    if (!m_store) {
        ReportError(parts.keyword + parts.separator + parts.value + parts.rest,
                    ConverterText(IDS_NOT_ACTIVE));
        return false;
    }
    // Set before ProfileName is called, which uses the host as its first addition to the title.
    m_host = parts.value;
    auto profile = std::make_shared<CTermoraSessionProfile>(*m_store);
    // An unknown type leaves the new profile's model as its constructor set it. Without a
    // "Terminal" line, the member's initial type name is looked up.
    if (const TERMINALTYPE* type = m_store->TerminalTypes().FindTypeByName(m_terminal)) {
        profile->ModelName = type->name;
        profile->SetTerminalType(*m_store, type->family, type->rows, type->columns);
    }
    // The port is the one from the last "Port" line above, or 23: host h1 gives h1:23.
    profile->Host = m_host + u':' + QString::number(m_port);
    profile->LanguageFile = m_language;
    profile->LogFile = m_logFile;
    const QString name = ProfileName();
    profile->SetName(*m_store, name);
    profile->Modified = true;
    m_newProfiles.push_back(std::move(profile));
    output.append(QStringLiteral("Connect") + parts.separator + u'"' + name + u'"');
    return true;
}

// Writes one statement over several lines, each ending in a comma to show that more follows. The
// file names and the system are written even when empty; the other values only when they are set.
void CTermoraScriptConverter::ConvertTransfer(const LineParts& parts, QStringList& output)
{
    output.append(QStringLiteral("FileTransfer") + parts.separator + QStringLiteral("Operation=")
                  + parts.value + u',');
    output.append(QStringLiteral("\tPCFile=") + m_pcFile + u',');
    output.append(QStringLiteral("\tHostFile=") + m_hostFile + u',');
    output.append(QStringLiteral("\tOpsys=") + m_opsys + u',');
    // Record values describe the host file to be created, so they go out with a send alone, and
    // the block size only for MVS/TSO. The PC options go with the other direction.
    if (parts.value.compare(u"send", Qt::CaseInsensitive) == 0) {
        if (m_opsys == u"MVS/TSO" && !m_blksize.isEmpty())
            output.append(QStringLiteral("\tBlksize=") + m_blksize + u',');
        if (!m_lrecl.isEmpty())
            output.append(QStringLiteral("\tLrecl=") + m_lrecl + u',');
        if (!m_recfm.isEmpty())
            output.append(QStringLiteral("\tRecfm=") + m_recfm + u',');
    } else if (!m_pcOptions.isEmpty()) {
        output.append(QStringLiteral("\tPCOptions=") + m_pcOptions + u',');
    }
    if (!m_options.isEmpty())
        output.append(QStringLiteral("\tOptions=") + m_options);
    // Which line comes last depends on the values set, so the final comma is removed afterwards.
    // If a receive has no options, the "Opsys=" line is last and loses its comma.
    QString& last = output.last();
    while (!last.isEmpty() && last.back().isSpace())
        last.chop(1);
    if (last.endsWith(u','))
        last.chop(1);
}

bool CTermoraScriptConverter::ReportError(const QString& line, const QString& message)
{
    return Ask(m_dialogParent,
               FormatString(ConverterText(IDS_CONVERT_ERROR), m_path, m_lineNumber, line, message),
               platform::MB_OKCANCEL | platform::MB_ICONEXCLAMATION)
           == platform::IDOK;
}

bool CTermoraScriptConverter::WriteFiles(const QString& scriptPath, const QStringList& output)
{
    // The length is given because the mark is raw bytes, not text. Each UTF-16 unit then follows
    // low byte first: "A" is written as 41 00, and a surrogate pair as its two units in order.
    QByteArray bytes("\xFF\xFE", 2);
    for (const QString& line : output) {
        const QString text = line + QStringLiteral("\r\n");
        for (const QChar c : text) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
    }
    // Returns false, so that each failure below can show its message and leave the function in one
    // statement.
    const auto tell = [this](std::uint16_t id, const QString& path, const FormatArg& cause) {
        Ask(m_dialogParent, FormatString(ConverterText(id), path, cause),
            platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return false;
    };
    // The old text as it is on disk, kept under the ".203" name.
    QByteArray oldBytes;
    mode_t oldMode = 0;
    // The bytes are read again from disk instead of being built from the lines, so the kept copy
    // has the old encoding and line ends.
    if (const int failed = ReadWholeFile(scriptPath, oldBytes, oldMode); failed != 0)
        return tell(IDS_FILE_OPEN_FAILURE, scriptPath, GetSystemErrorText(std::uint32_t(failed)));

    // Both names, and every folder above them, are taken by the rule for names written for the
    // user before anything is written: another user's link, pipe or file where others may write
    // is refused, and the user's files stay as they were. The old copy is readable by others only
    // when the script was.
    const QString oldName = OldFileName(scriptPath);
    // True when neither the group nor others may read the script: mode 0600 gives true, 0640 and
    // 0644 give false.
    platform::SaveFile kept(oldName, (oldMode & 0044) == 0);
    platform::SaveFile script(scriptPath);
    // Both files are opened before either is written, so a refused script name is found while the
    // old copy is still unwritten.
    if (const int failed = kept.Open(); failed != 0) {
        if (const QString refused = WriteRefusalText(kept.Place()); !refused.isEmpty())
            return tell(IDS_FILE_OPEN_FAILURE, oldName, refused);
        return tell(IDS_CONVERT_FILE_ERROR, scriptPath, FileErrorCauseFromErrno(failed, oldName));
    }
    if (const int failed = script.Open(); failed != 0) {
        const QString refused = WriteRefusalText(script.Place());
        return tell(IDS_FILE_OPEN_FAILURE, scriptPath,
                    refused.isEmpty() ? GetSystemErrorText(std::uint32_t(failed)) : refused);
    }
    // The old copy first, then the new text in the script's place: a failure of either leaves
    // the script as it was (SaveFile replaces a file whole or not at all).
    for (auto [file, text] : {std::pair{&kept, &oldBytes}, std::pair{&script, &bytes}}) {
        // A short write counts as a failure. The copy is committed before the script's first byte
        // is written, so the new text cannot replace the script until the old text has been kept.
        int failed = file->Write(*text) == text->size() ? 0 : EIO;
        if (failed == 0)
            failed = file->Commit();
        if (failed != 0) {
            kept.Cancel();
            script.Cancel();
            return tell(IDS_FILE_WRITE_FAILURE, file->FileName(),
                        FileExceptionText(FileErrorCauseFromErrno(failed, file->FileName())));
        }
    }
    return true;
}
