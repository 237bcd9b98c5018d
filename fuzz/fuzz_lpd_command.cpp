// The LPD receiver's reading of daemon commands, subcommands and counted files, fed the fuzzer's
// bytes in pieces of varying size, as a socket would hand them over.
//
// The first byte seeds the cut into pieces; the rest is what the client sends before it closes.
// The same bytes are run once in one piece and once cut up, each time against the same empty
// queues, and must give the same answers, the same spool files and the same jobs. Whatever the
// client sends, every file written stays in a spool folder, carries a spool extension and holds a
// run of the bytes sent.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

#include "spoolex/CDataSocket.h"
#include "spoolex/CPrintJob.h"
#include "spoolex/CPrintQueue.h"
#include "spoolex/CSpoolexApp.h"
#include "spoolex/SpoolexStrings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <map>

namespace {

// A connection without a socket: what it would send is kept.
class RecordingConnection : public CDataSocket
{
public:
    explicit RecordingConnection(CSpoolexApp* app) : CDataSocket(nullptr, 5001, app) {}
    QByteArray sent;

protected:
    void SendTraced(const char* bytes, qsizetype length) override { sent.append(bytes, length); }
};

struct Outcome
{
    QByteArray sent;
    std::map<QString, QByteArray> files; // relative path -> content
    int jobs = 0;

    bool operator==(const Outcome& other) const
    {
        return sent == other.sent && files == other.files && jobs == other.jobs;
    }
};

CSpoolexApp& application()
{
    static CSpoolexApp* app = [] {
        InstallSpoolexStringTables();
        auto* created = new CSpoolexApp();
        created->SetDataFolder(fuzz::folder(QStringLiteral("lpd")));
        created->LoadSettings();
        created->SetPreferences(CSpoolexApp::kLoggingDisabled);
        created->GetOrCreateQueue(QStringLiteral("lp"), true);
        CPrintQueue* fallback = created->GetOrCreateQueue(QStringLiteral("fallback"), true);
        fallback->SetOptions(fallback->Options() | CPrintQueue::DefaultQueue);
        return created;
    }();
    return *app;
}

QString root()
{
    return fuzz::folder(QStringLiteral("lpd"));
}

// Every queue empty and every file below the data folder gone.
void reset(CSpoolexApp& app)
{
    for (const auto& [name, queue] : app.Queues())
        queue->DeleteAllJobs();
    app.RebuildJobList();
    QDirIterator files(root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        QFile::remove(files.next());
}

Outcome run(CSpoolexApp& app, const QByteArray& stream, const QList<qsizetype>& pieces)
{
    reset(app);
    Outcome outcome;
    {
        RecordingConnection connection(&app);
        qsizetype at = 0;
        for (const qsizetype piece : pieces) {
            if (!connection.ProcessBytes(stream.constData() + at, piece))
                break;
            at += piece;
        }
        if (!connection.IsEnded())
            connection.HandleClose();
        outcome.sent = connection.sent;
    }
    const QDir base(root());
    QDirIterator files(root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        outcome.files[base.relativeFilePath(path)] = fuzz::readFile(path);
    }
    for (const auto& [name, queue] : app.Queues())
        outcome.jobs += int(queue->Jobs().size());
    return outcome;
}

QString describe(const Outcome& outcome)
{
    QString text = QStringLiteral("sent %1; jobs %2; files")
                       .arg(QString::fromLatin1(outcome.sent.toHex(' ')))
                       .arg(outcome.jobs);
    for (const auto& [path, bytes] : outcome.files)
        text += u' ' + path + u'(' + QString::number(bytes.size()) + u')';
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUp();
    CSpoolexApp& app = application();
    fuzz::FuzzInput input(data, size);
    std::uint32_t seed = input.byte() | 1u;
    const QByteArray stream = input.rest(8192);

    QList<qsizetype> cut;
    for (qsizetype at = 0; at < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype piece = std::min<qsizetype>(1 + (seed >> 16) % 23, stream.size() - at);
        cut.append(piece);
        at += piece;
    }

    const Outcome whole = run(app, stream, stream.isEmpty() ? QList<qsizetype>{}
                                                             : QList<qsizetype>{stream.size()});
    const Outcome pieces = run(app, stream, cut);
    FUZZ_CHECK_MSG(whole == pieces,
                   QStringLiteral("whole: ") + describe(whole) + QStringLiteral("\npieces: ")
                       + describe(pieces));

    for (const auto& [path, bytes] : whole.files) {
        // A file holds bytes the client sent, as one run of them: a file sent with count 0 whose
        // NUL did not end it holds the NUL and every byte after its subcommand line, none twice,
        // none left out.
        FUZZ_CHECK_MSG(stream.contains(bytes), QStringLiteral("not sent as it is: ") + path);
        const bool spoolFile = path.endsWith(QStringLiteral(".cfa"))
                               || path.endsWith(QStringLiteral(".dfa"));
        const bool inQueueFolder = path.startsWith(QStringLiteral("lp/"))
                                   || path.startsWith(QStringLiteral("fallback/"));
        FUZZ_CHECK_MSG(spoolFile && inQueueFolder && path.count(u'/') == 1,
                       QStringLiteral("a file outside the spool folders: ") + path);
    }
    // A print job is answered with one-byte acknowledgements up to the first refusal (after
    // which the connection reads daemon commands again).
    if (!stream.isEmpty() && stream[0] == '\x02') {
        for (const char c : whole.sent) {
            if (c == CDataSocket::kNak)
                break;
            FUZZ_CHECK_MSG(c == CDataSocket::kAck, describe(whole));
        }
    }
    reset(app);
    return 0;
}
