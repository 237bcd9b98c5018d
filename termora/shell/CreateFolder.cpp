#include "termora/shell/CreateFolder.h"

#include "common/WriteFailureText.h"
#include "platform/MakeFolder.h"
#include "platform/WritePlace.h"

#include <QFile>

#include <cerrno>

namespace {

// The error number callers compare with: a file, not a folder, stands where the folder should be.
constexpr int kNotAFolder = 161;

} // namespace

int CreateFolder(const QString& folder, QString* refusal)
{
    if (refusal)
        refusal->clear();
    QString path = folder;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        return ENOENT;
    const QByteArray native = QFile::encodeName(path);

    // The folder above is reached by the rule for links; the last name is made there, or taken
    // as the rule reaches it when another process made it first.
    platform::WritePlace place;
    const auto refused = [&](int failed) {
        if (refusal)
            *refusal = WriteRefusalText(place);
        return failed;
    };
    if (const int made = platform::makeFolder(native, 0700, true, place); made != 0)
        return made == EEXIST ? kNotAFolder : refused(made);
    const int checked = place.CheckOwnFolder(native.constData());
    return checked == ENOTDIR ? kNotAFolder : refused(checked);
}
