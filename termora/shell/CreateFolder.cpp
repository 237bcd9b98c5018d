#include "termora/shell/CreateFolder.h"

#include "common/WriteFailureText.h"
#include "platform/WritePlace.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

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

    // The folder above is reached by the rule for links; the last name is made there.
    platform::WritePlace place;
    const auto refused = [&](int failed) {
        if (refusal)
            *refusal = WriteRefusalText(place);
        return failed;
    };
    if (const int failed = place.Reach(native.constData()); failed != 0)
        return refused(failed);
    struct stat status {};
    if (const int looked = place.Look(status); looked == ENOENT) {
        // Another process may make it in the meantime: what is there is then checked as well.
        if (::mkdirat(place.Folder(), place.Name().c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    } else if (looked != 0) {
        return looked;
    } else if (!S_ISDIR(status.st_mode) && !S_ISLNK(status.st_mode)) {
        return kNotAFolder;
    }
    const int checked = place.CheckOwnFolder(native.constData());
    return checked == ENOTDIR ? kNotAFolder : refused(checked);
}
