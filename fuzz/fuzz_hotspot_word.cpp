// A word of the host's screen clicked as a hotspot: the bytes (UTF-8) are the word. Whatever it
// holds, only web and mail addresses open at once, only file addresses are asked about, and a
// name that may become a script's file name stays inside its folder.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"
#include "termora/engine/selection/ClipboardText.h"
#include "termora/engine/selection/HotspotTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString word = QString::fromUtf8(fuzz::bytes(data, size));
    const HotspotTarget target = HotspotTarget::Classify(word);
    const QString scheme = target.url.scheme().toLower();
    switch (target.kind) {
    case HotspotTarget::Kind::Open:
        FUZZ_CHECK_MSG(scheme == QStringLiteral("http") || scheme == QStringLiteral("https")
                           || scheme == QStringLiteral("mailto"),
                       word + QStringLiteral(" opens ") + target.url.toString());
        // A mail address carries the fields of a message only, never one that attaches a file.
        if (scheme == QStringLiteral("mailto")) {
            for (const QString& field :
                 target.url.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts)) {
                const QString name =
                    QUrl::fromPercentEncoding(field.section(u'=', 0, 0).toUtf8()).trimmed().toLower();
                FUZZ_CHECK_MSG(name == QStringLiteral("to") || name == QStringLiteral("cc")
                                   || name == QStringLiteral("bcc") || name == QStringLiteral("subject")
                                   || name == QStringLiteral("body"),
                               word + QStringLiteral(" mails ") + target.url.toString());
            }
        }
        break;
    case HotspotTarget::Kind::AskOpen:
        FUZZ_CHECK_MSG(scheme == QStringLiteral("file"), word + QStringLiteral(" asks for ") + target.url.toString());
        break;
    case HotspotTarget::Kind::None:
        break;
    }
    for (const QString& name : {word, HotspotTarget::LeadingName(word)}) {
        if (HotspotTarget::IsPlainFileName(name))
            FUZZ_CHECK_MSG(!name.contains(u'/') && !name.contains(u'\\') && name != QStringLiteral("..")
                               && !name.startsWith(u'.'),
                           name);
    }
    // The clipboard's RTF copy of the word keeps its braces escaped: they balance.
    const QByteArray rtf = ClipboardText::Rtf(word);
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}')
            --depth;
        FUZZ_CHECK_MSG(depth >= 0, word);
    }
    FUZZ_CHECK_MSG(depth == 0, word);
    return 0;
}
