// The INI reader and writer. A file that loads saves to a file that loads to the same text and
// values. Writing one key through the private-profile calls changes that key and nothing else, and
// leaves the same text as the same change made in memory to the document of the file.
#include "fuzz/FuzzSupport.h"

#include "platform/IniFile.h"

#include <cerrno>
#include <optional>
#include <vector>

using platform::IniFile;

namespace {

// Names as the reader matches them: blanks around them ignored, case too.
bool sameName(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The two texts with their control characters visible, for a failure message.
QString compared(const QString& expected, const QString& actual)
{
    const auto visible = [](const QString& text) {
        return QString::fromLatin1(text.toUtf8().toPercentEncoding(" =[];\"'"));
    };
    return QStringLiteral("expected: ") + visible(expected) + QStringLiteral("\nactual:   ")
        + visible(actual);
}

// The text without the carriage returns that end its lines. Lines are written with the line end
// of the file's first line, so in a file of LF lines a CR LF comes back as LF; the reader trims
// such a CR from every name and value anyway.
QString withoutEndingReturns(const QString& text)
{
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        while (line.endsWith(u'\r'))
            line.chop(1);
    return lines.join(u'\n');
}

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

struct Value {
    QString section;
    QString key;
    std::optional<QString> value;
};

// The value of every key of every section, as value() finds it.
std::vector<Value> allValues(const IniFile& file)
{
    std::vector<Value> values;
    for (const QString& section : file.sectionNames())
        for (const auto& entry : file.entries(section))
            values.push_back({section, entry.first, file.value(section, entry.first)});
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString folder = fuzz::folder(QStringLiteral("ini"));
    const QString input = folder + QStringLiteral("in.ini");
    const QString output = folder + QStringLiteral("out.ini");
    fuzz::writeFile(input, fuzz::bytes(data, size));

    IniFile original;
    FUZZ_CHECK(original.load(input));
    const QString text = original.toText();
    // Text that is no valid UTF-16 (a lone surrogate of a UTF-16 file) cannot be written as UTF-8
    // unchanged; such a file is no text to begin with.
    if (!text.isValidUtf16())
        return 0;
    const std::vector<Value> before = allValues(original);
    // Whatever the reader gives back, the writer can write again.
    for (const Value& v : before)
        FUZZ_CHECK_MSG(!v.value || !hasLineBreak(*v.value), v.section + u'/' + v.key);

    FUZZ_CHECK(original.save(output));
    IniFile reloaded;
    FUZZ_CHECK(reloaded.load(output));
    FUZZ_CHECK_MSG(withoutEndingReturns(reloaded.toText()) == withoutEndingReturns(text),
                   compared(text, reloaded.toText()));
    for (const Value& v : before)
        FUZZ_CHECK_MSG(reloaded.value(v.section, v.key) == v.value, v.section + u'/' + v.key);

    // One key replaced (the first of the first section, when there is one) and one added.
    const QStringList sections = original.sectionNames();
    const QString section = sections.isEmpty() ? QStringLiteral("Fuzz") : sections.first();
    const auto entries = original.entries(section);
    const QString replaced = entries.empty() ? QString() : entries.front().first;
    const QString added = QStringLiteral("FuzzAdded");
    const QString replacedValue = QStringLiteral("edited value");
    const QString addedValue = QStringLiteral("added value");

    bool replacedWritten = false;
    if (!replaced.isNull()) {
        const int result = platform::iniWriteString(output, section, replaced, replacedValue);
        FUZZ_CHECK_MSG(result == 0 || (result == EINVAL && (hasLineBreak(section)
                                                            || hasLineBreak(replaced))),
                       QString::number(result));
        if (result == 0) {
            reloaded.setValue(section, replaced, replacedValue);
            replacedWritten = true;
        }
    }
    const int result = platform::iniWriteString(output, section, added, addedValue);
    FUZZ_CHECK_MSG(result == 0 || (result == EINVAL && hasLineBreak(section)),
                   QString::number(result));
    const bool addedWritten = result == 0;
    if (addedWritten)
        reloaded.setValue(section, added, addedValue);

    IniFile edited;
    FUZZ_CHECK(edited.load(output));
    FUZZ_CHECK_MSG(withoutEndingReturns(edited.toText()) == withoutEndingReturns(reloaded.toText()),
                   compared(reloaded.toText(), edited.toText()));
    if (replacedWritten) {
        FUZZ_CHECK(edited.value(section, replaced) == replacedValue);
        FUZZ_CHECK(platform::iniReadString(output, section, replaced) == replacedValue);
    }
    if (addedWritten) {
        FUZZ_CHECK(edited.value(section, added) == addedValue);
        FUZZ_CHECK(platform::iniReadString(output, section, added) == addedValue);
    }
    for (const Value& v : before) {
        std::optional<QString> expected = v.value;
        if (sameName(v.section, section) && replacedWritten && sameName(v.key, replaced))
            expected = replacedValue;
        else if (sameName(v.section, section) && addedWritten && sameName(v.key, added))
            expected = addedValue;
        FUZZ_CHECK_MSG(edited.value(v.section, v.key) == expected, v.section + u'/' + v.key);
    }
    return 0;
}
