// The session log files of the Log folder as the Log Files list and the log viewer read them:
// whatever the bytes, the session name and the viewer's title and content come from within the
// file, a file too short for the name opens nothing, and the list built from the names keeps its
// order through every resort.
#include "fuzz/FuzzSupport.h"

#include "orvaneftp/engine/app/CLogFilesList.h"
#include "orvaneftp/engine/app/SessionLogText.h"

#include <algorithm>

namespace {

void CheckOrder(const CLogFilesList& list)
{
    for (int index = 1; index < list.Count(); ++index)
        FUZZ_CHECK(list.Compare(list.Item(index - 1), list.Item(index)) <= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray head = bytes.left(SessionLogText::kHeadSize);
    const QString name = SessionLogText::SessionName(head);
    const qsizetype lineEnd = head.contains('\r') ? head.indexOf('\r') : head.size();
    FUZZ_CHECK(name.size() <= std::max<qsizetype>(lineEnd - SessionLogText::kNameOffset, 0));

    QString title;
    QString content;
    const bool opens = SessionLogText::SplitForViewer(bytes, title, content);
    FUZZ_CHECK(opens == (bytes.size() > SessionLogText::kNameOffset));
    if (opens) {
        // The title from the first line, the content from after its CR.
        const qsizetype end = bytes.indexOf('\r');
        const qsizetype lineLength = end < 0 ? bytes.size() : end;
        FUZZ_CHECK(title.size() <= std::max<qsizetype>(lineLength - SessionLogText::kNameOffset, 0));
        FUZZ_CHECK(content.size() <= (end < 0 ? 0 : bytes.size() - end - 1));
        if (lineEnd < head.size() || bytes.size() <= SessionLogText::kHeadSize)
            FUZZ_CHECK(title == name);
    }

    const QString path = QStringLiteral("/logs/") + QString::fromUtf8(bytes.left(64));
    FUZZ_CHECK(SessionLogText::LogNumber(path) >= 0);
    FUZZ_CHECK(SessionLogText::LogNumber(QString::fromUtf8(bytes.left(64)).remove(u'/')) == -1);

    // Every line a log: its name, and a time from its first bytes.
    auto list = std::make_unique<CLogFilesList>();
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype index = 0; index < lines.size() && index < 64; ++index) {
        const QByteArray& line = lines[index];
        CLogFilesListItem item;
        item.number = int(index);
        item.time = QDateTime::fromSecsSinceEpoch(line.isEmpty() ? 0 : uchar(line[0]) % 4, Qt::UTC);
        item.sessionName = SessionLogText::SessionName(line);
        list->AddItem(std::move(item));
    }
    CheckOrder(*list);
    const int count = list->Count();
    for (int column : {1, 1, 0, 0, 7}) {
        list = CLogFilesList::Resort(std::move(list), column);
        FUZZ_CHECK(list->Count() == count);
        CheckOrder(*list);
    }
    return 0;
}
