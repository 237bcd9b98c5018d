// Keystroke macro files (.mac). The first byte chooses what is checked:
//  even: the rest is a file; a macro that loads must save and load back to the same name, type
//        and text, and its text must split into tokens that cover it and pass the editor's check
//        or be refused with one message;
//  odd:  the rest gives a name, a terminal group and a text (any characters but line breaks),
//        which a save and a load must keep unchanged, blanks and quotes at the ends included.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ModelTexts.h"

#include "termora/model/CTermoraMacro.h"

namespace {

void checkTokens(const CTermoraMacro& macro)
{
    const QString& text = macro.GetText();
    int position = 0;
    QString joined;
    for (;;) {
        const int before = position;
        const QString token = macro.NextToken(position);
        if (token.isEmpty())
            break;
        FUZZ_CHECK(position > before && position <= text.size());
        joined += token;
    }
    FUZZ_CHECK(position == text.size() || text.isEmpty());
    FUZZ_CHECK(joined.size() <= text.size());
    fuzz::resetMessageBoxCount();
    if (!macro.Validate(text))
        FUZZ_CHECK(fuzz::messageBoxCount() == 1);
    else
        FUZZ_CHECK(fuzz::messageBoxCount() == 0);
}

void saveAndCompare(const CTermoraMacro& macro, const QString& folder)
{
    CTermoraMacro copy = macro;
    FUZZ_CHECK(copy.Save(folder, QStringLiteral("out.mac")));
    CTermoraMacro again;
    FUZZ_CHECK(again.Load(folder, QStringLiteral("out.mac")));
    FUZZ_CHECK_MSG(again.GetName() == macro.GetName(), again.GetName());
    FUZZ_CHECK(again.GetGroup() == macro.GetGroup());
    FUZZ_CHECK_MSG(again.GetText() == macro.GetText(), again.GetText());
}

// Text of the fuzzer's bytes without line breaks or NUL (which no profile line can hold).
QString lineText(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    text.remove(u'\r');
    text.remove(u'\n');
    text.remove(QChar(0));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpWithSettings();
    fuzz::installModelTexts();
    const QString folder = fuzz::folder(QStringLiteral("mac"));
    fuzz::FuzzInput input(data, size);
    if (input.byte() % 2 == 0) {
        fuzz::writeFile(folder + QStringLiteral("in.mac"), input.rest());
        CTermoraMacro macro;
        if (!macro.Load(folder, QStringLiteral("in.mac")))
            return 0;
        checkTokens(macro);
        saveAndCompare(macro, folder);
        return 0;
    }
    static constexpr std::uint32_t kFamilies[] = {16, 17, 18, 32, 34, 258, 259, 260};
    const std::uint32_t family = kFamilies[input.below(8)];
    const QString name = lineText(input.take(input.below(24)));
    const QString text = lineText(input.rest());
    if (name.isEmpty())
        return 0;
    CTermoraMacro macro(name, family);
    macro.SetText(text);
    checkTokens(macro);
    saveAndCompare(macro, folder);
    return 0;
}
