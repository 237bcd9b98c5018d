/*
 * Builds the throw-away surroundings of a fuzz run and tears them down again. The state is one
 * Process record and two globals, and setUp fills it on the first call; folder and
 * setUpWithSettings call setUp themselves, so any of the three may come first. The temporary
 * folder is removed at normal exit by a registered handler and, before an abort, by fail itself.
 */
#include "fuzz/FuzzSupport.h"

#include "common/CommonStrings.h"
#include "platform/AppBase.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace fuzz {

namespace {

std::atomic<int> g_messageBoxes{0};

// Qt's objects live until the process ends and are never destroyed: at exit, Qt's own globals go
// first, and an application destroyed after them crashes. Only the temporary folder is removed.
struct Process {
    QString root;
    QApplication* application = nullptr;
    platform::AppBase* settings = nullptr;
};

Process& process()
{
    static Process instance;
    return instance;
}

// Outside Process because the exit handler, a plain function without arguments, needs it.
std::string g_temporaryFolder;

void removeTemporaryFolder()
{
    // The error_code overload reports failure without throwing; an exception leaving an exit
    // handler would end the process through std::terminate.
    std::error_code ignored;
    std::filesystem::remove_all(g_temporaryFolder, ignored);
}

void redirect(const char* variable, const QString& path)
{
    QDir().mkpath(path);
    qputenv(variable, QFile::encodeName(path));
}

} // namespace

const QString& setUp()
{
    Process& p = process();
    if (p.application)
        return p.root;

    // The system's temporary folder is looked up before TMPDIR is redirected below. mkdtemp then
    // replaces the X's in place, so pattern holds the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "termora-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "fuzz: no temporary folder\n");
        std::abort();
    }
    g_temporaryFolder = pattern;
    std::atexit(removeTemporaryFolder);
    p.root = QFile::decodeName(QByteArray::fromStdString(pattern));
    // Temporary folders made later (the session tests' sandbox among them) go inside this one.
    redirect("TMPDIR", p.root + QStringLiteral("/tmp"));
    redirect("HOME", p.root + QStringLiteral("/home"));
    redirect("XDG_CONFIG_HOME", p.root + QStringLiteral("/home/.config"));
    redirect("XDG_DATA_HOME", p.root + QStringLiteral("/home/.local/share"));
    redirect("XDG_STATE_HOME", p.root + QStringLiteral("/home/.local/state"));
    redirect("XDG_CACHE_HOME", p.root + QStringLiteral("/home/.cache"));
    redirect("XDG_CONFIG_DIRS", p.root + QStringLiteral("/site"));
    redirect("XDG_RUNTIME_DIR", p.root + QStringLiteral("/runtime"));
    // The XDG rules want the runtime folder open to its owner only, which mkpath does not ensure.
    QFile::setPermissions(p.root + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Must be set before the QApplication is made, which picks its platform then.
    qputenv("QT_QPA_PLATFORM", "offscreen");

    // Static because QApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    p.application = new QApplication(argc, argv);

    platform::StringTable::install(kCommonStrings, kCommonStringCount);
    platform::setMessageBoxHandler([](const platform::MessageBoxRequest& request) {
        ++g_messageBoxes;
        return platform::defaultAnswer(request.style);
    });
    return p.root;
}

const QString& setUpWithSettings()
{
    const QString& root = setUp();
    Process& p = process();
    // Checked apart from setUp's own guard, since setUp may already have run without settings.
    if (!p.settings)
        p.settings = new platform::AppBase();
    return root;
}

QString folder(const QString& name)
{
    const QString path = setUp() + u'/' + name + u'/';
    QDir().mkpath(path);
    return path;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    const QString staging = path + QStringLiteral(".new");
    QFile file(staging);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("the input file can be written", __FILE__, __LINE__, staging);
    file.close();
    // std::rename replaces an existing target on POSIX, whereas QFile::rename refuses to.
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(path).constData())
        != 0)
        fail("the input file can be renamed", __FILE__, __LINE__, path);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray content = file.readAll();
    // An empty file must not come back as a null array, which stands for a file that could not be
    // read.
    return content.isNull() ? QByteArray("") : content;
}

int messageBoxCount() { return g_messageBoxes; }
void resetMessageBoxCount() { g_messageBoxes = 0; }

void fail(const char* condition, const char* file, int line, const QString& detail)
{
    std::fprintf(stderr, "\nFUZZ CHECK FAILED at %s:%d: %s\n", file, line, condition);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    std::fflush(stderr);
    // abort() skips the exit handlers.
    removeTemporaryFolder();
    std::abort();
}

} // namespace fuzz
