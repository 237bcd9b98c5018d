// Termora's command line, as another instance of the same user hands it over on the local
// socket: the bytes are the message (a magic number and a string list), decoded the way the
// receiving window decodes it; a list that decodes is then parsed as a command line. The bytes
// split at NUL are parsed as an argument vector too.
#include "fuzz/FuzzSupport.h"
#include "termora/shell/CommandLineParser.h"
#include "termora/shell/InstanceSection.h"

#include <QStringList>

namespace {

void parse(const QStringList& arguments)
{
    const TermoraCommandLine line = CommandLineParser::Parse(arguments);
    // Reading again what was read gives the same: nothing depends on state left behind.
    FUZZ_CHECK(CommandLineParser::Parse(arguments) == line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        quint32 magic = 0;
        QStringList arguments;
        if (InstanceSection::DecodeMessage(bytes, magic, arguments)
            == InstanceSection::MessageState::Complete)
            parse(QStringList {QStringLiteral("termora")} + arguments);
    }
    QStringList arguments {QStringLiteral("termora")};
    for (const QByteArray& part : bytes.split('\0'))
        arguments.append(QString::fromUtf8(part));
    parse(arguments);
    return 0;
}
