// Byte-protocol cases as data: every data/<layer>/NNN-topic.test file beside this test holds cases
// that drive a real session through its public entry points, host bytes in and screen, cursor,
// answers, bell and status out. Each case is a test of its own, run whole, then once with every
// received chunk fed a byte at a time, then once for every point at which one chunk can be cut in
// two; every run must give the same results, because sockets cut data anywhere.
//
// File format (one line each; '#' starts a comment line):
//   !Name                        starts a case
//   INIT <model> [<rows>x<cols>] [TN3270E <codes>]
//                                makes the session for a family ("VT220", "3279", ...; 24x80 by
//                                default), connected, with its current family installed; a 3270
//                                or 5250 model is taken into record mode as the host would (with
//                                TN3270E: the functions whose codes follow, agreed as the host
//                                requests them), and what the session answered is dropped
//   PROFILE <member> <value>     sets a profile member (TerminalOptions, Rows, Columns,
//                                TelnetTerminalType, LUname, TypeAheadBufferSize, LanguageFile: a
//                                code page file relative to this folder, loaded with the
//                                settings, so only before INIT); before INIT it applies to the
//                                session INIT makes, whose settings are then applied as attaching
//                                applies them; after INIT it applies at once
//   HOST <bytes>                 one received chunk
//   TYPE "<text>"                the characters typed one by one
//   KEY <name>                   a key function of the session's family by its name ("Enter",
//                                "PF3", "Tab"), through the session's key path
// and, indented under a command, what must hold after it:
//   ?row <n> = "<text>"          the row's text without trailing blanks
//   ?cursor <row>,<col>          the cursor's address
//   send <bytes>                 bytes sent to the host; several lines are one run of bytes, and
//                                none means that nothing may be sent
//   bell                         one alert sound each; none means no alert
//   status "<text>"              the status text
//   ?cell <row>,<col> = <bytes>  the characters (byte 0) of the cells from there on
//   ?attr <row>,<col> = <bytes>  the cell's bytes from 1 on: field attribute, validation,
//                                outlining, transparency, highlighting, character set,
//                                foreground, background, graphic-escape marker, input control
//   ?size <rows>x<cols>          the screen size
//   ?lock <reason> [<error>]     the 3270 keyboard lock reason, and the last data-stream error
//   ?tn3270e <state>             the TN3270E state
// Bytes are hex pairs and quoted texts, mixed freely: ff fa 18 00 "vt220" ff f0. In quotes \r \n
// \t \a \b \e \0 \\ \" and \xHH are escapes; other characters are their UTF-8 bytes.
#include "testsupport/SessionTestSupport.h"

#include "platform/MessagePump.h"

#include "termora/model/CTermoraStatic.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#ifndef TERMORA_ENGINE_FIXTURES
#error "TERMORA_ENGINE_FIXTURES names the folder of the fixture files"
#endif

namespace {

using sessiontest::SessionBed;
using sessiontest::TestSession;

struct Expectation
{
    enum Kind { Row, Cursor, Send, Bell, Status, Cell, Attr, Size, Lock, State3270E };
    Kind kind = Row;
    int line = 0;
    QString source;
    int row = 0;
    int column = 0;
    QString text;
    QByteArray bytes;
};

struct Command
{
    enum Kind { Init, Profile, Host, Type, Key };
    Kind kind = Host;
    int line = 0;
    TerminalFamily family = 0;
    int rows = 24;
    int columns = 80;
    QString member;
    QString value;
    QByteArray bytes;
    // INIT: the TN3270E functions to agree, or nothing when TN3270E is not used.
    bool tn3270e = false;
    QByteArray functions;
    std::vector<Expectation> expectations;
};

struct FixtureCase
{
    QString path;
    QString name;
    int line = 0;
    std::vector<Command> commands;
    // A fault in the file: the case fails with it instead of running.
    QString error;
    int errorLine = 0;
};

// How one run feeds the HOST chunks: whole, byte by byte, or one chunk cut in two.
struct Feeding
{
    int cutCommand = -1;
    int cutAfter = 0;
    bool bytewise = false;

    std::string Describe(const FixtureCase& fixture) const
    {
        if (bytewise)
            return "every chunk fed a byte at a time";
        if (cutCommand < 0)
            return "every chunk whole";
        return QStringLiteral("HOST of line %1 cut after byte %2")
            .arg(fixture.commands[std::size_t(cutCommand)].line)
            .arg(cutAfter)
            .toStdString();
    }
};

// ---- Reading the files ----

bool ParseQuoted(const QString& text, qsizetype& at, QByteArray& out, QString& error)
{
    ++at; // the opening quote
    while (at < text.size()) {
        const QChar c = text.at(at);
        if (c == u'"') {
            ++at;
            return true;
        }
        if (c != u'\\') {
            qsizetype end = at;
            while (end < text.size() && text.at(end) != u'"' && text.at(end) != u'\\')
                ++end;
            out += text.mid(at, end - at).toUtf8();
            at = end;
            continue;
        }
        if (++at >= text.size())
            break;
        const QChar escaped = text.at(at++);
        switch (escaped.unicode()) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'e': out += '\x1b'; break;
        case '0': out += '\0'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'x': {
            const QString digits = text.mid(at, 2);
            if (digits.size() != 2 || !std::isxdigit(digits.at(0).toLatin1())
                || !std::isxdigit(digits.at(1).toLatin1())) {
                error = QStringLiteral("\\x needs two hex digits");
                return false;
            }
            out += char(digits.toInt(nullptr, 16));
            at += 2;
            break;
        }
        default:
            error = QStringLiteral("unknown escape \\") + escaped;
            return false;
        }
    }
    error = QStringLiteral("unterminated quoted text");
    return false;
}

// Hex pairs and quoted texts, separated by blanks.
bool ParseBytes(const QString& text, QByteArray& out, QString& error)
{
    qsizetype at = 0;
    while (at < text.size()) {
        if (text.at(at).isSpace()) {
            ++at;
        } else if (text.at(at) == u'"') {
            if (!ParseQuoted(text, at, out, error))
                return false;
        } else {
            qsizetype end = at;
            while (end < text.size() && !text.at(end).isSpace() && text.at(end) != u'"')
                ++end;
            static const QRegularExpression hexPairs(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
            const QString word = text.mid(at, end - at);
            if (!hexPairs.match(word).hasMatch()) {
                error = QStringLiteral("not hex bytes: ") + word;
                return false;
            }
            out += QByteArray::fromHex(word.toLatin1());
            at = end;
        }
    }
    return true;
}

// One quoted text and nothing else, as UTF-8.
bool ParseText(const QString& text, QString& out, QString& error)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(u'"')) {
        error = QStringLiteral("a quoted text is needed");
        return false;
    }
    qsizetype at = 0;
    QByteArray bytes;
    if (!ParseQuoted(trimmed, at, bytes, error))
        return false;
    if (at != trimmed.size()) {
        error = QStringLiteral("text after the closing quote");
        return false;
    }
    out = QString::fromUtf8(bytes);
    return true;
}

// The profile members a case may set, from the text after the member's name.
using ProfileSetter = void (*)(CTermoraSessionProfile& profile, const QString& value);
const std::map<QString, ProfileSetter>& ProfileMembers()
{
    static const std::map<QString, ProfileSetter> members = {
        {QStringLiteral("TerminalOptions"),
         [](CTermoraSessionProfile& p, const QString& v) { p.TerminalOptions = v.toUInt(nullptr, 0); }},
        {QStringLiteral("Rows"),
         [](CTermoraSessionProfile& p, const QString& v) { p.Rows = std::uint16_t(v.toUInt()); }},
        {QStringLiteral("Columns"),
         [](CTermoraSessionProfile& p, const QString& v) { p.Columns = std::uint16_t(v.toUInt()); }},
        {QStringLiteral("TelnetTerminalType"),
         [](CTermoraSessionProfile& p, const QString& v) { p.TelnetTerminalType = v; }},
        {QStringLiteral("LUname"),
         [](CTermoraSessionProfile& p, const QString& v) { p.LUname = v; }},
        {QStringLiteral("TypeAheadBufferSize"),
         [](CTermoraSessionProfile& p, const QString& v) {
             p.TypeAheadBufferSize = std::int16_t(v.toInt());
         }},
        // A code page file named relative to the fixture folder.
        {QStringLiteral("LanguageFile"),
         [](CTermoraSessionProfile& p, const QString& v) {
             p.LanguageFile = QStringLiteral(TERMORA_ENGINE_FIXTURES "/") + v;
         }},
    };
    return members;
}

bool ParseCommand(const QString& text, Command& command, QString& error)
{
    const qsizetype space = text.indexOf(u' ');
    const QString word = space < 0 ? text : text.left(space);
    const QString rest = space < 0 ? QString() : text.mid(space + 1).trimmed();
    if (word == u"INIT") {
        command.kind = Command::Init;
        const QStringList parts = rest.split(u' ', Qt::SkipEmptyParts);
        command.family = parts.isEmpty() ? 0 : GetFamilyFromName(parts.front());
        if (command.family == 0) {
            error = QStringLiteral("INIT needs a model such as VT220 or 3279");
            return false;
        }
        if (parts.size() > 1 && parts.at(1) != u"TN3270E") {
            const QRegularExpressionMatch size =
                QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(parts.at(1));
            if (!size.hasMatch()) {
                error = QStringLiteral("the size is <rows>x<columns>");
                return false;
            }
            command.rows = size.captured(1).toInt();
            command.columns = size.captured(2).toInt();
        }
        const qsizetype tn3270e = parts.indexOf(QStringLiteral("TN3270E"));
        if (tn3270e >= 0) {
            command.tn3270e = true;
            return ParseBytes(parts.mid(tn3270e + 1).join(u' '), command.functions, error);
        }
        return true;
    }
    if (word == u"PROFILE") {
        command.kind = Command::Profile;
        const qsizetype gap = rest.indexOf(u' ');
        command.member = rest.left(gap);
        command.value = gap < 0 ? QString() : rest.mid(gap + 1).trimmed();
        if (!ProfileMembers().contains(command.member)) {
            error = QStringLiteral("PROFILE knows no member ") + command.member;
            return false;
        }
        if (command.value.startsWith(u'"'))
            return ParseText(command.value, command.value, error);
        return true;
    }
    if (word == u"HOST") {
        command.kind = Command::Host;
        if (!ParseBytes(rest, command.bytes, error))
            return false;
        if (command.bytes.isEmpty())
            error = QStringLiteral("HOST needs bytes");
        return !command.bytes.isEmpty();
    }
    if (word == u"TYPE") {
        command.kind = Command::Type;
        return ParseText(rest, command.value, error);
    }
    if (word == u"KEY") {
        command.kind = Command::Key;
        command.value = rest;
        if (rest.isEmpty())
            error = QStringLiteral("KEY needs a key-function name");
        return !rest.isEmpty();
    }
    error = QStringLiteral("unknown command ") + word;
    return false;
}

bool ParseExpectation(const QString& text, Expectation& expectation, QString& error)
{
    expectation.source = text;
    static const QRegularExpression row(QStringLiteral("^\\?row (\\d+) = (.*)$"));
    static const QRegularExpression cursor(QStringLiteral("^\\?cursor (\\d+),(\\d+)$"));
    if (const QRegularExpressionMatch m = row.match(text); m.hasMatch()) {
        expectation.kind = Expectation::Row;
        expectation.row = m.captured(1).toInt();
        return ParseText(m.captured(2), expectation.text, error);
    }
    if (const QRegularExpressionMatch m = cursor.match(text); m.hasMatch()) {
        expectation.kind = Expectation::Cursor;
        expectation.row = m.captured(1).toInt();
        expectation.column = m.captured(2).toInt();
        return true;
    }
    if (text.startsWith(QLatin1String("send "))) {
        expectation.kind = Expectation::Send;
        return ParseBytes(text.mid(5), expectation.bytes, error);
    }
    static const QRegularExpression cell(
        QStringLiteral("^\\?(cell|attr) (\\d+),(\\d+) = (.*)$"));
    static const QRegularExpression size(QStringLiteral("^\\?size (\\d+)x(\\d+)$"));
    static const QRegularExpression lock(QStringLiteral("^\\?lock (\\d+)(?: (\\d+))?$"));
    static const QRegularExpression state(QStringLiteral("^\\?tn3270e (\\d+)$"));
    if (const QRegularExpressionMatch m = cell.match(text); m.hasMatch()) {
        expectation.kind = m.captured(1) == u"cell" ? Expectation::Cell : Expectation::Attr;
        expectation.row = m.captured(2).toInt();
        expectation.column = m.captured(3).toInt();
        if (!ParseBytes(m.captured(4), expectation.bytes, error))
            return false;
        if (expectation.kind == Expectation::Attr && expectation.bytes.size() > 10) {
            error = QStringLiteral("a cell has 10 bytes after its character");
            return false;
        }
        return true;
    }
    if (const QRegularExpressionMatch m = size.match(text); m.hasMatch()) {
        expectation.kind = Expectation::Size;
        expectation.row = m.captured(1).toInt();
        expectation.column = m.captured(2).toInt();
        return true;
    }
    if (const QRegularExpressionMatch m = lock.match(text); m.hasMatch()) {
        expectation.kind = Expectation::Lock;
        expectation.row = m.captured(1).toInt();
        expectation.column = m.captured(2).isEmpty() ? -1 : m.captured(2).toInt();
        return true;
    }
    if (const QRegularExpressionMatch m = state.match(text); m.hasMatch()) {
        expectation.kind = Expectation::State3270E;
        expectation.row = m.captured(1).toInt();
        return true;
    }
    if (text == u"bell") {
        expectation.kind = Expectation::Bell;
        return true;
    }
    if (text.startsWith(QLatin1String("status "))) {
        expectation.kind = Expectation::Status;
        return ParseText(text.mid(7), expectation.text, error);
    }
    error = QStringLiteral("unknown expectation");
    return false;
}

std::vector<FixtureCase> ReadFixtureFile(const QString& path)
{
    std::vector<FixtureCase> cases;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        cases.push_back({path, QStringLiteral("unreadable"), 0, {}, file.errorString(), 0});
        return cases;
    }
    const auto fail = [&cases, &path](int line, const QString& message) {
        if (cases.empty())
            cases.push_back({path, QStringLiteral("file"), line, {}, {}, 0});
        if (cases.back().error.isEmpty()) {
            cases.back().error = message;
            cases.back().errorLine = line;
        }
    };
    int number = 0;
    for (const QByteArray& rawLine : file.readAll().split('\n')) {
        ++number;
        const QString line = QString::fromUtf8(rawLine).remove(u'\r');
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        if (trimmed.startsWith(u'!')) {
            cases.push_back({path, trimmed.mid(1).trimmed(), number, {}, {}, 0});
            continue;
        }
        if (cases.empty()) {
            fail(number, QStringLiteral("a case starts with !Name"));
            continue;
        }
        QString error;
        if (line.at(0).isSpace()) {
            Expectation expectation;
            expectation.line = number;
            if (cases.back().commands.empty())
                fail(number, QStringLiteral("an expectation needs a command before it"));
            else if (!ParseExpectation(trimmed, expectation, error))
                fail(number, error);
            else
                cases.back().commands.back().expectations.push_back(expectation);
            continue;
        }
        Command command;
        command.line = number;
        if (!ParseCommand(trimmed, command, error))
            fail(number, error);
        else
            cases.back().commands.push_back(command);
    }
    for (FixtureCase& fixture : cases) {
        if (fixture.error.isEmpty()
            && (fixture.commands.empty() || fixture.commands.front().kind == Command::Host
                || fixture.commands.front().kind == Command::Type
                || fixture.commands.front().kind == Command::Key)) {
            fixture.error = QStringLiteral("a case makes its session with INIT first");
            fixture.errorLine = fixture.line;
        }
    }
    return cases;
}

// ---- Running a case ----

struct Failure
{
    int line;
    std::string what;
};

std::string Hex(const QByteArray& bytes)
{
    return bytes.isEmpty() ? std::string("(nothing)") : bytes.toHex(' ').toStdString();
}

void ApplyProfile(CTermoraSessionProfile& profile, const Command& command)
{
    ProfileMembers().at(command.member)(profile, command.value);
}

class CaseRun
{
public:
    CaseRun(SessionBed& bed, const FixtureCase& fixture) : m_bed(bed), m_fixture(fixture) {}

    std::vector<Failure> Run(const Feeding& feeding)
    {
        std::vector<Failure> failures;
        std::vector<const Command*> pending;
        for (std::size_t i = 0; i < m_fixture.commands.size(); ++i) {
            const Command& command = m_fixture.commands[i];
            const std::size_t alertsBefore = m_bed.frame.alerts.size();
            switch (command.kind) {
            case Command::Init:
                m_session.reset();
                m_bed.SetFamily(command.family, std::uint16_t(command.rows),
                                std::uint16_t(command.columns));
                for (const Command* profile : pending)
                    ApplyProfile(*m_bed.profile, *profile);
                m_session = m_bed.MakeSession();
                // Profile members set before INIT apply with the settings (code page, type-ahead
                // ring), as attaching the session does.
                if (!pending.empty())
                    m_session->OnSettingsChanged();
                pending.clear();
                m_session->PretendConnected();
                m_session->InstallPersonality(m_session->CurrentFamily());
                if (IsRecordFamily(command.family)) {
                    m_session->Receive(RecordModeNegotiation(command));
                    m_session->TakeSent();
                }
                break;
            case Command::Profile:
                if (m_session)
                    ApplyProfile(*m_bed.profile, command);
                else
                    pending.push_back(&command);
                break;
            case Command::Host:
                Feed(command.bytes, feeding, int(i));
                break;
            case Command::Type:
                for (QChar character : command.value)
                    m_session->TypeCharacter(character.unicode());
                break;
            case Command::Key: {
                const int id =
                    CTermoraStatic::GetFunctionIdByName(m_session->CurrentFamily(), command.value);
                if (id < 0)
                    failures.push_back({command.line, "no key function " + command.value.toStdString()});
                else
                    m_session->ExecuteKeyFunction(id);
                break;
            }
            }
            if (m_session)
                Check(command, m_bed.frame.alerts.size() - alertsBefore, failures);
        }
        m_session.reset();
        return failures;
    }

private:
    // What a host sends to take the session into record mode: BINARY and END-OF-RECORD both
    // ways, or TN3270E with the device type taken as asked and the functions requested.
    static QByteArray RecordModeNegotiation(const Command& command)
    {
        if (!command.tn3270e)
            return QByteArray::fromHex("fffb00fffd00fffb19fffd19");
        return QByteArray::fromHex("fffd28" "fffa280802fff0" "fffa280204")
               + QByteArrayLiteral("IBM-3279-2-E") + QByteArray::fromHex("fff0" "fffa280307")
               + command.functions + QByteArray::fromHex("fff0");
    }

    void Feed(const QByteArray& bytes, const Feeding& feeding, int index)
    {
        if (feeding.bytewise) {
            for (char byte : bytes)
                m_session->Receive(QByteArray(1, byte));
        } else if (feeding.cutCommand == index) {
            m_session->Receive(bytes.left(feeding.cutAfter));
            m_session->Receive(bytes.mid(feeding.cutAfter));
        } else {
            m_session->Receive(bytes);
        }
        // What the session posted meanwhile (the type-ahead replay) runs before the checks, as
        // the program's event loop runs it after the socket event.
        platform::pumpMessages();
    }

    void Check(const Command& command, std::size_t alerts, std::vector<Failure>& failures)
    {
        const auto mismatch = [&failures](int line, const QString& source, const std::string& want,
                                          const std::string& got) {
            failures.push_back({line, source.toStdString() + "\n  Expected: " + want
                                          + "\n  Actual:   " + got});
        };
        QByteArray wantSent;
        int sendLine = 0;
        std::size_t bells = 0;
        int bellLine = 0;
        for (const Expectation& e : command.expectations) {
            switch (e.kind) {
            case Expectation::Row: {
                QString row = m_session->ScreenRowText(e.row);
                while (row.endsWith(u' '))
                    row.chop(1);
                if (row != e.text)
                    mismatch(e.line, e.source, '"' + e.text.toStdString() + '"',
                             '"' + row.toStdString() + '"');
                break;
            }
            case Expectation::Cursor: {
                const int columns = std::max(m_session->Columns(), 1);
                const int address = m_session->CursorAddress();
                if (address != e.row * columns + e.column)
                    mismatch(e.line, e.source,
                             std::to_string(e.row) + "," + std::to_string(e.column),
                             std::to_string(address / columns) + ","
                                 + std::to_string(address % columns));
                break;
            }
            case Expectation::Send:
                wantSent += e.bytes;
                sendLine = sendLine ? sendLine : e.line;
                break;
            case Expectation::Bell:
                ++bells;
                bellLine = bellLine ? bellLine : e.line;
                break;
            case Expectation::Cell:
            case Expectation::Attr: {
                const int address = e.row * std::max(m_session->Columns(), 1) + e.column;
                const std::vector<ScreenCell>& cells = m_session->Cells();
                QByteArray got;
                if (e.kind == Expectation::Cell) {
                    for (int i = 0; i < e.bytes.size(); ++i)
                        if (std::size_t(address + i) < cells.size())
                            got += char(cells[std::size_t(address + i)].character);
                } else if (std::size_t(address) < cells.size()) {
                    const auto* bytes =
                        reinterpret_cast<const char*>(&cells[std::size_t(address)]);
                    got = QByteArray(bytes + 1, e.bytes.size());
                }
                if (got != e.bytes)
                    mismatch(e.line, e.source, Hex(e.bytes), Hex(got));
                break;
            }
            case Expectation::Size:
                if (m_session->Rows() != e.row || m_session->Columns() != e.column)
                    mismatch(e.line, e.source,
                             std::to_string(e.row) + "x" + std::to_string(e.column),
                             std::to_string(m_session->Rows()) + "x"
                                 + std::to_string(m_session->Columns()));
                break;
            case Expectation::Lock: {
                const Tn3270State& state = m_session->Tn3270().State();
                const int reason = int(state.lockReason);
                if (reason != e.row || (e.column >= 0 && state.lastError != e.column))
                    mismatch(e.line, e.source,
                             std::to_string(e.row) + " " + std::to_string(e.column),
                             std::to_string(reason) + " " + std::to_string(state.lastError));
                break;
            }
            case Expectation::State3270E:
                if (int(m_session->Get3270EState()) != e.row)
                    mismatch(e.line, e.source, std::to_string(e.row),
                             std::to_string(int(m_session->Get3270EState())));
                break;
            case Expectation::Status:
                if (m_session->StatusMessage() != e.text)
                    mismatch(e.line, e.source, '"' + e.text.toStdString() + '"',
                             '"' + m_session->StatusMessage().toStdString() + '"');
                break;
            }
        }
        const QByteArray sent = m_session->TakeSent();
        if (sent != wantSent)
            mismatch(sendLine ? sendLine : command.line, QStringLiteral("send"), Hex(wantSent),
                     Hex(sent));
        if (alerts != bells)
            mismatch(bellLine ? bellLine : command.line, QStringLiteral("bell"),
                     std::to_string(bells) + " alert(s)", std::to_string(alerts) + " alert(s)");
    }

    SessionBed& m_bed;
    const FixtureCase& m_fixture;
    std::unique_ptr<TestSession> m_session;
};

// ---- The cases as tests ----

struct FixtureParam
{
    std::shared_ptr<const FixtureCase> fixture;
    std::string testName;
};

void PrintTo(const FixtureParam& param, std::ostream* out)
{
    *out << param.fixture->path.toStdString() << ":" << param.fixture->line << " "
         << param.fixture->name.toStdString();
}

std::vector<FixtureParam> AllCases()
{
    const QString root = QStringLiteral(TERMORA_ENGINE_FIXTURES);
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.test")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();

    std::vector<FixtureParam> params;
    std::set<std::string> names;
    const auto add = [&params, &names](FixtureCase fixture, const QString& label) {
        std::string name = label.toStdString();
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        std::string unique = name;
        for (int n = 2; !names.insert(unique).second; ++n)
            unique = name + "_" + std::to_string(n);
        params.push_back({std::make_shared<const FixtureCase>(std::move(fixture)), unique});
    };
    if (files.isEmpty())
        add({root, QStringLiteral("no fixture files"), 0, {}, QStringLiteral("no *.test files"), 0},
            QStringLiteral("missing"));
    for (const QString& path : files) {
        const QString label =
            QFileInfo(path).dir().dirName() + u'_' + QFileInfo(path).completeBaseName();
        for (FixtureCase& fixture : ReadFixtureFile(path)) {
            const QString name = label + u'_' + fixture.name;
            add(std::move(fixture), name);
        }
    }
    return params;
}

class SessionFixture : public ::testing::TestWithParam<FixtureParam>
{
};

TEST_P(SessionFixture, GivesTheSameResultHoweverTheChunksAreCut)
{
    const FixtureCase& fixture = *GetParam().fixture;
    const std::string path = fixture.path.toStdString();
    if (!fixture.error.isEmpty()) {
        ADD_FAILURE_AT(path.c_str(), fixture.errorLine) << fixture.error.toStdString();
        return;
    }

    std::vector<Feeding> feedings = {Feeding(), Feeding{-1, 0, true}};
    for (std::size_t i = 0; i < fixture.commands.size(); ++i)
        if (fixture.commands[i].kind == Command::Host)
            for (qsizetype cut = 1; cut < fixture.commands[i].bytes.size(); ++cut)
                feedings.push_back(Feeding{int(i), int(cut), false});

    SessionBed bed;
    const CTermoraSessionProfile initial(*bed.profile);
    for (const Feeding& feeding : feedings) {
        *bed.profile = initial;
        const std::vector<Failure> failures = CaseRun(bed, fixture).Run(feeding);
        for (const Failure& failure : failures)
            ADD_FAILURE_AT(path.c_str(), failure.line)
                << "!" << fixture.name.toStdString() << " (" << feeding.Describe(fixture)
                << "): " << failure.what;
        // The first run that fails tells it all.
        if (!failures.empty())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Data, SessionFixture, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<FixtureParam>& info) {
                             return info.param.testName;
                         });

} // namespace
