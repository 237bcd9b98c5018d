// The item names a DDE client asks a session for. Whatever the name, the answer is no data or
// the text with its terminating zero in the asked format, and the row, field and range items
// never give more than the screen holds (nor read outside it). The first byte chooses the
// family (a 3270 model with a screen record, or VT220 without field attributes); the rest is a
// 3270 record, then the item names, one per line after the first 0x0A.
#include "fuzz/FuzzInput.h"
#include "termora/engine/dde/DdeItems.h"
#include "fuzz/FuzzModels.h"
#include "fuzz/FuzzSessionBed.h"
#include "fuzz/FuzzSupport.h"

#include "platform/DdeCodes.h"
#include "termora/model/TerminalFamilies.h"

#include <QtEndian>

namespace dde = platform::dde;

namespace {

QByteArray negotiation()
{
    return QByteArray::fromHex("fffb00fffd00fffb19fffd19");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    static constexpr fuzz::Model kModels[] = {
        {kFamily3278, 24, 80}, {kFamily3279, 27, 132}, {kFamilyVt220, 24, 80}};
    const fuzz::Model model = kModels[input.below(3)];
    fuzz::useModel(model);
    const QByteArray rest = input.rest(8192);
    const qsizetype newline = rest.indexOf('\n');
    const QByteArray record = newline < 0 ? rest : rest.left(newline);
    const QList<QByteArray> items =
        newline < 0 ? QList<QByteArray>() : rest.mid(newline + 1).split('\n');

    auto session = fuzz::sessionBed().MakeSession();
    session->PretendConnected();
    if (IsCharacterFamily(model.family)) {
        session->ApplySettings();
        session->InstallPersonality(model.family);
    } else {
        session->InstallPersonality(session->CurrentFamily());
        session->Receive(negotiation());
        FUZZ_CHECK(session->CurrentFamily() == model.family);
        session->Personality().HostData(
            *session, int(record.size()), reinterpret_cast<const std::uint8_t*>(record.constData()));
    }
    const qsizetype cells = qsizetype(session->Rows()) * session->Columns();

    for (const QByteArray& name : items) {
        const QString item = QString::fromLatin1(name);
        for (const std::uint32_t format : {dde::CF_TEXT, dde::CF_UNICODETEXT}) {
            const auto answer = session->Dde().Request(format, item, QStringLiteral("pane"), 1);
            if (!answer)
                continue;
            const qsizetype unit = format == dde::CF_TEXT ? 1 : 2;
            FUZZ_CHECK_MSG(answer->size() >= unit && answer->size() % unit == 0
                               && answer->endsWith(QByteArray(unit, '\0')),
                           QStringLiteral("item %1: no terminating zero").arg(item));
            const QChar first = item.isEmpty() ? QChar() : item[0].toUpper();
            if (first == u'R' || first == u'F' || first == u'P')
                FUZZ_CHECK_MSG(answer->size() / unit - 1 <= cells,
                               QStringLiteral("item %1: %2 bytes from a screen of %3 cells")
                                   .arg(item)
                                   .arg(answer->size())
                                   .arg(cells));
        }
        session->Dde().Poke(QStringLiteral("Cursor"), item);
        FUZZ_CHECK(session->CursorAddress() >= 0 && session->CursorAddress() < cells);
    }
    return 0;
}
