#include "termora/script/ScriptStringIds.h"
#include "termora/script/ScriptFileCommands.h"

#include "common/ErrorText.h"
#include "common/FileErrorCause.h"
#include "common/FormatString.h"
#include "common/NumberText.h"
#include "common/ResourceText.h"
#include "common/TextEncoding.h"
#include "common/TextFiles.h"
#include "common/WriteFailureText.h"
#include "common/printing/OutputTarget.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptAutomationState.h"
#include "termora/script/ScriptCommandFrame.h"
#include "termora/script/ScriptFrame.h"
#include "termora/script/ScriptLineReader.h"
#include "termora/script/ScriptStatement.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace scriptids;

namespace {

using F = ScriptCommandFrame;

const QString kFileError = QStringLiteral("$FILEERROR");

enum class Encoding { Ansi, Utf16Le, Utf16Be, Utf8 };

QByteArray Encode(const QString& text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        QByteArray bytes;
        bytes.reserve(text.size() * 2);
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            const char low = char(u & 0xFF);
            const char high = char(u >> 8);
            if (encoding == Encoding::Utf16Le) {
                bytes.append(low);
                bytes.append(high);
            } else {
                bytes.append(high);
                bytes.append(low);
            }
        }
        return bytes;
    }
    case Encoding::Utf8:
        return text.toUtf8();
    default:
        return WideToMultiByte(text, 1252);
    }
}

// How long "putstring" waits, on the window's thread, for a pipe's reader to take the line.
constexpr int kPipeStallMs = 2000;

// The encoding of an existing file that a Unicode append keeps (what was opened is given); none
// for an empty file, a pipe or a device.
std::optional<Encoding> ExistingEncoding(const QString& path, const struct stat& opened)
{
    if (!S_ISREG(opened.st_mode) || opened.st_size == 0)
        return std::nullopt;
    switch (DetectTextFileEncoding(path)) {
    case TEXT_FILE_UTF16LE:
        return Encoding::Utf16Le;
    case TEXT_FILE_UTF16BE:
        return Encoding::Utf16Be;
    case TEXT_FILE_UTF8:
        return Encoding::Utf8;
    default:
        return Encoding::Ansi;
    }
}

// The outcome of a failed file command: "$FILEERROR" is set; the error label, else the report
// with Abort, Retry and Ignore.
ScriptResult FileFailure(CTermoraScript& script, ScriptStatement& statement, const QString& label,
                         int number, const QString& message)
{
    script.SetVariable(kFileError, QString::number(number));
    if (!label.isEmpty())
        return script.JumpToLabel(statement, label);
    return script.ReportError(statement, message, true);
}

// `cause`: what the user is told of the error; the system's text when empty.
ScriptResult OpenFailure(CTermoraScript& script, ScriptStatement& statement, const QString& label,
                         const QString& path, int error, const QString& cause = QString())
{
    return FileFailure(script, statement, label, ScriptFileCommands::RuntimeErrorNumber(error),
                       FormatString(LoadResourceString(IDS_FILE_OPEN_FAILURE), path,
                                    cause.isEmpty() ? GetSystemErrorText(std::uint32_t(error))
                                                    : cause));
}

// The access bits of a "filestat" modes text; false for a word that is not one of the seven (the
// empty word included).
bool ParseModes(QString modes, int& access)
{
    access = 0;
    do {
        const qsizetype plus = modes.indexOf(u'+');
        const QString word = plus < 0 ? modes : modes.left(plus);
        modes = plus < 0 ? QString() : modes.mid(plus + 1);
        static const struct {
            const char16_t* name;
            int bits;
        } kModes[] = {{u"modeRead", 0},         {u"modeWrite", 0x1},       {u"modeReadWrite", 0x2},
                      {u"shareDenyNone", 0x40}, {u"shareDenyRead", 0x30},  {u"shareDenyWrite", 0x20},
                      {u"shareExclusive", 0x10}};
        bool known = false;
        for (const auto& mode : kModes)
            if (word.compare(QStringView(mode.name), Qt::CaseInsensitive) == 0) {
                access |= mode.bits;
                known = true;
            }
        if (!known)
            return false;
    } while (!modes.isEmpty());
    return true;
}

} // namespace

int ScriptFileCommands::RuntimeErrorNumber(int error)
{
    // The classic numbers 1 to 34 are the same in both run-times.
    if (error >= 1 && error <= 34 && error != 15 && error != 26)
        return error;
    switch (error) {
    case ETXTBSY:
        return EACCES;
    case ENAMETOOLONG:
        return 38;
    case ELOOP:
        return 114;
    case EDQUOT:
        return ENOSPC;
    default:
        return EINVAL;
    }
}

int ScriptFileCommands::TryOpen(const QString& path, int access)
{
    if (!QFileInfo::exists(path))
        return FILE_ERROR_FILE_NOT_FOUND;
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    int error = 0;
    if (access == 0) {
        // Opened as what is read to be sent out is (platform::WritePlace::OpenToRead): another
        // user's link, pipe or device where others may write is refused (access denied), and a
        // pipe opens at once, without waiting for a writer.
        platform::WritePlace place;
        struct stat status{};
        error = place.OpenToRead(native.constData(), fd, status);
    } else {
        // Opened as every name written for the user is (platform::WritePlace): another user's
        // link, pipe or file where others may write is refused (access denied), nothing waits
        // for a pipe's reader, nothing is made or emptied.
        platform::WritePlace place;
        error = place.Open(native.constData(), access == 1 ? O_WRONLY : O_RDWR, 0, fd);
    }
    struct stat opened{};
    // A folder is no file to open.
    if (fd >= 0 && ::fstat(fd, &opened) == 0 && S_ISDIR(opened.st_mode))
        error = EISDIR;
    if (fd >= 0)
        ::close(fd);
    return error == 0 ? FILE_ERROR_NONE : FileErrorCauseFromErrno(error, path);
}

ScriptResult ScriptFileCommands::CmdGetString(CTermoraScript& script, ScriptStatement& statement)
{
    QString target;
    if (auto result = F::BeginUnchecked(script, statement, 3, 4, target))
        return *result;
    const QString path = F::Value(script, statement, 1);
    const QString lineText = F::Value(script, statement, 2);
    const QString label = statement.parameters.value(3);
    if (!target.startsWith(u'$'))
        return F::NotVariable(script, statement);
    if (!IsDecimalNumber(lineText, false) || F::ToInt64(lineText) < 1)
        return F::Invalid(script, statement, 3);
    const qint64 line = F::ToInt64(lineText);
    ScriptAutomationState& state = script.Automation();
    // The same statement again, once the pipe it waited on gave the line (or its writers went).
    std::unique_ptr<ScriptLineReader> reader;
    if (state.lineReader && state.lineReader->Done()
        && state.lineReaderStatement == script.CurrentStatement())
        reader = std::move(state.lineReader);
    state.lineReader.reset();
    script.SetVariable(kFileError, QStringLiteral("0"));
    if (!reader) {
        reader = std::make_unique<ScriptLineReader>(path, line);
        if (const int error = reader->Open(); error != 0)
            return OpenFailure(script, statement, label, path, error, reader->Refusal());
        if (!reader->Done()) {
            // A pipe whose writer has not written the line yet: the script waits for it, the
            // window goes on. An expression needs the value at once and cannot wait.
            if (statement.flags & ScriptStatement::kInExpression)
                return ScriptSuspended;
            CTermoraScript* owner = &script;
            const int index = script.CurrentStatement();
            reader->WhenDone([owner, index] {
                owner->SetCurrentStatement(index - 1);
                owner->Resume();
            });
            state.lineReader = std::move(reader);
            state.lineReaderStatement = index;
            return ScriptSuspended;
        }
    }
    if (const int failed = reader->ReadError(); failed != 0)
        return OpenFailure(script, statement, label, path, failed);
    const std::optional<QString> text = reader->Line();
    script.SetVariable(target, text.value_or(QString()));
    if (text)
        return ScriptContinue;
    script.SetVariable(kFileError, QString::number(FILE_ERROR_END_OF_FILE));
    return label.isEmpty() ? ScriptContinue : script.JumpToLabel(statement, label);
}

ScriptResult ScriptFileCommands::CmdPutString(CTermoraScript& script, ScriptStatement& statement)
{
    if (auto result = F::CheckCount(script, statement, 3, 4))
        return *result;
    const QString text = F::Value(script, statement, 0);
    const QString path = F::Value(script, statement, 1);
    const QString mode = F::Value(script, statement, 2).toUpper();
    const QString label = statement.parameters.value(3);
    if (mode != u"CREATE" && mode != u"APPEND" && mode != u"CREATEU" && mode != u"APPENDU")
        return F::Invalid(script, statement, 3);
    const bool unicode = mode.endsWith(u'U');
    // Appended to only when it exists: a new file is made either way.
    const bool appending = mode.startsWith(u"APPEND");
    script.SetVariable(kFileError, QStringLiteral("0"));
    // The name and every folder above it by the rule for names written for the user: another
    // user's link, pipe or file where others may write is refused, with what was refused said
    // once. A pipe without a reader fails at once; one whose reader takes nothing, soon. The
    // file's folder is kept from one line to the next.
    OutputTarget file(OutputTarget::Rules{0, kPipeStallMs, {}});
    file.ReachThrough(&script.WrittenFolder());
    if (int failed = file.Open(path, O_CREAT | (appending ? O_APPEND : O_TRUNC)); failed != 0) {
        // A folder is no file to write.
        if (failed == EISDIR)
            failed = EACCES;
        return OpenFailure(script, statement, label, path, failed, WriteRefusalText(file.Place()));
    }
    const bool append = appending && file.Status().st_size > 0;
    Encoding encoding = unicode ? Encoding::Utf16Le : Encoding::Ansi;
    bool mark = unicode;
    if (append && unicode) {
        const auto existing = ExistingEncoding(path, file.Status());
        mark = !existing;
        encoding = existing.value_or(Encoding::Utf16Le);
    } else if (append) {
        mark = false;
    }
    QString lines = CollapseCrLf(QString(text + QStringLiteral("\r\n")));
    lines.replace(u'\n', QStringLiteral("\r\n"));
    QByteArray bytes;
    if (mark)
        bytes = encoding == Encoding::Utf16Le ? QByteArray("\xFF\xFE", 2)
                                              : QByteArray("\xEF\xBB\xBF", 3);
    bytes += Encode(lines, encoding);
    int writeError = file.Write(bytes);
    if (const int closed = file.Close(); writeError == 0)
        writeError = closed;
    if (writeError != 0) {
        const int cause = FileErrorCauseFromErrno(writeError, path);
        return FileFailure(script, statement, label, cause,
                           FormatString(LoadResourceString(IDS_FILE_WRITE_FAILURE), path,
                                        FileExceptionText(cause)));
    }
    return ScriptContinue;
}

ScriptResult ScriptFileCommands::CmdFileStat(CTermoraScript& script, ScriptStatement& statement)
{
    QString name;
    if (auto result = F::Begin(script, statement, 3, 3, name))
        return *result;
    const QString path = F::Value(script, statement, 1);
    int access = 0;
    if (!ParseModes(F::Value(script, statement, 2), access))
        return F::Invalid(script, statement, 3);
    script.SetVariable(name, QString::number(TryOpen(path, access & 0x3)));
    return ScriptContinue;
}

ScriptResult ScriptFileCommands::CmdFileSpec(CTermoraScript& script, ScriptStatement& statement)
{
    SessionAutomation* session = script.Session();
    if (!session)
        return F::NotActive(script, statement);
    if (auto result = F::CheckCount(script, statement, 2, 3))
        return *result;
    const QString output = statement.parameters[0];
    const QString path = F::Value(script, statement, 1);
    bool append = false;
    if (statement.parameters.size() > 2) {
        if (statement.parameters[2].compare(u"append", Qt::CaseInsensitive) != 0)
            return F::Invalid(script, statement, 3);
        append = true;
    }
    static const char16_t* const kOutputs[] = {u"Log", u"Printer", u"Clipboard"};
    int which = -1;
    for (int i = 0; i < 3; ++i)
        if (output.compare(QStringView(kOutputs[i]), Qt::CaseInsensitive) == 0)
            which = i;
    if (which < 0)
        return F::Invalid(script, statement, 1);
    ScriptFrame::OutputFile& saved = script.SavedOutputFile(which);
    if (saved.name.isEmpty())
        saved = script.Frame().SessionOutputFile(*session, which);
    script.Frame().SetSessionOutputFile(*session, which, {path, append});
    return ScriptContinue;
}
