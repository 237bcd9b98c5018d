// The control-file parser of the print jobs. A model of the file says whether it makes a job and
// with how many data-file lines; the job must agree, name only data files of its spool folder,
// print each data-file line once, and give as the files it names those of its print and U lines.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

#include "spoolex/CPrintJob.h"
#include "spoolex/CPrintQueue.h"
#include "spoolex/CSpoolexApp.h"
#include "spoolex/LpdNames.h"
#include "spoolex/SpoolexStrings.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

// The data files the spool folder holds: in the form RFC 1179 gives, one whose client name
// begins with a digit as this version stores it ("0." before it) and one as the previous version
// stored it (the client's name as it stands).
const char* const kDataFiles[] = {"dfA001host", "dfA002host", "dfA003host", "0.456report",
                                  "123report"};

bool known(const QString& name)
{
    for (const char* dataFile : kDataFiles) {
        if (name == QLatin1String(dataFile))
            return true;
    }
    return false;
}

CSpoolexApp& application()
{
    static CSpoolexApp* app = [] {
        InstallSpoolexStringTables();
        auto* created = new CSpoolexApp();
        created->SetDataFolder(fuzz::folder(QStringLiteral("control")));
        created->LoadSettings();
        created->SetPreferences(CSpoolexApp::kLoggingDisabled);
        CPrintQueue* queue = created->GetOrCreateQueue(QStringLiteral("lp"), true);
        for (const char* name : kDataFiles)
            fuzz::writeFile(queue->GetDataSpoolPath(QString::fromLatin1(name)), "data\n");
        return created;
    }();
    return *app;
}

struct Model
{
    bool loads = true;
    int dataLines = 0;
    // The data files its print and U lines name, each once, in order.
    QStringList named;
};

Model model(const QByteArray& file)
{
    Model result;
    int entries = 0;
    // None before the first data-file line: that line always names a file, even an empty name.
    std::optional<QString> previous;
    QList<QByteArray> lines = file.split('\n');
    if (file.endsWith('\n'))
        lines.removeLast();
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > lpd::kMaxLineLength)
            return {false, 0, {}};
        if (line.isEmpty())
            continue;
        const char letter = line[0];
        // The job's control file has no collision prefix: a name that begins with a digit is
        // read with "0." before it, as the receiver stores such a file, unless only the file of
        // the name as it stands is there (stored so by the previous version).
        const QString value = lpd::FromWire(line.mid(1));
        QString name = lpd::WithCollisionPrefix(QString(), value);
        if (name != value && !known(name) && known(value) && lpd::IsSafeSpoolName(name))
            name = value;
        const bool prints = letter == 'f' || letter == 'l' || letter == 'o' || letter == 'p'
                            || letter == 'r' || letter == 'v';
        if ((prints || letter == 'U') && !result.named.contains(name))
            result.named.append(name);
        if (!prints)
            continue;
        ++result.dataLines;
        if (name == previous)
            continue;
        previous = name;
        ++entries;
        if (!known(name))
            return {false, 0, {}};
    }
    result.loads = entries > 0;
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUp();
    CSpoolexApp& app = application();
    CPrintQueue* queue = app.FindQueue(QStringLiteral("lp"));
    const QByteArray file = fuzz::bytes(data, size).left(64 * 1024);
    fuzz::writeFile(queue->GetControlSpoolPath(QStringLiteral("cfA001host")), file);

    const Model expected = model(file);
    CPrintJob job(&app);
    const bool loaded = job.LoadControlFile(queue, QStringLiteral("cfA001host.cfa"));
    FUZZ_CHECK_MSG(loaded == expected.loads,
                   QStringLiteral("loaded %1, the model says %2").arg(loaded).arg(expected.loads));
    if (!loaded)
        return 0;

    // The files the job names are the ones it may claim: every file it prints is among them.
    const QStringList named = job.NamedDataFiles();
    FUZZ_CHECK_MSG(named == expected.named, named.join(u'|'));
    int copies = 0;
    for (const DataFileEntry& entry : job.DataFiles()) {
        FUZZ_CHECK_MSG(named.contains(entry.spoolName), entry.spoolName);
        FUZZ_CHECK_MSG(lpd::IsSafeSpoolName(entry.spoolName), entry.spoolName);
        FUZZ_CHECK_MSG(QFileInfo(queue->GetDataSpoolPath(entry.spoolName)).isFile(),
                       entry.spoolName);
        copies += entry.copies;
    }
    FUZZ_CHECK_MSG(copies == expected.dataLines,
                   QStringLiteral("%1 copies for %2 data-file lines").arg(copies).arg(
                       expected.dataLines));
    FUZZ_CHECK(job.GetTotalSize() == std::int64_t(copies) * 5);

    job.Print();
    const QStringList inputs = job.Request().inputFiles;
    FUZZ_CHECK_MSG(inputs.size() == expected.dataLines,
                   QStringLiteral("%1 input files for %2 lines").arg(inputs.size()).arg(
                       expected.dataLines));
    for (const QString& path : inputs)
        FUZZ_CHECK_MSG(QFileInfo(path).absolutePath() + u'/' == queue->SpoolFolder(), path);
    return 0;
}
