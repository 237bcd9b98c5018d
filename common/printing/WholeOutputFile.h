#pragma once
// A print job's output file that shows under its name only once the job has printed whole.
//
// The job writes a temporary file: an unnamed one where the file system allows it (nothing is
// left of it however the program ends), else a hidden one. It is made beside the named file only
// where the output may become a file of that folder (a new file, a regular file replaced, the
// first output of an append); output that is written into what the name holds (an append to a
// file that is there, a device, a pipe) keeps its temporary file in the program's own folder, so
// a folder the user may not write is never needed for it. Commit then gives the output its place,
// by the open mode, by what the name holds at that moment:
//   New      a new file under the name, or under the first free numbered one (NumberedOutputName),
//            never over a file that exists; a pipe or a device under the name is written into;
//   Replace  the named file (created when missing) holds the output instead of what it held: a
//            regular file by a complete file renamed over it (it keeps its permission bits; a
//            link to it stays a link), so the old content stays whole until the new is there
//            whole; anything else (a device, a pipe) by writing the output into it;
//   Append   the output is added at the end of the named file, which must be there and writable
//            when the job starts (Open fails otherwise, as an append job always has) and when it
//            commits (a file removed or moved meanwhile fails the commit, ENOENT);
//   AppendOrNew  the output is added at the end of the named file, or is a new file under the
//            name when none is there once the job has printed.
// A pipe is opened only at the commit, so its reader never sees an end before the output; it is
// opened and written through OutputTarget: with no reader the commit waits
// OutputTarget::kReaderWaitMs for one, then fails with ENXIO, and so it does when the reader
// takes nothing for OutputTarget::kStallMs; while it waits the cancel check is asked (true fails
// with ECANCELED). A reader that goes away fails the commit with EPIPE (no signal).
// The name and the folders above it are taken by platform::WritePlace's rule (EACCES otherwise,
// from Open when the name holds it then, else from Commit; Place() tells what was refused): the
// folder reached at Open is the one the output is committed into.
// A job that stops, fails or is cancelled calls Discard (or lets the object go): the named file
// stays as it was. Worker thread of the printer only.

#include "common/printing/OutputTarget.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>

class WholeOutputFile
{
public:
    enum class Mode { New, Replace, Append, AppendOrNew };

    WholeOutputFile() = default;
    ~WholeOutputFile();
    WholeOutputFile(const WholeOutputFile&) = delete;
    WholeOutputFile& operator=(const WholeOutputFile&) = delete;

    // Makes the temporary file for the output named `path`; one not beside it goes into
    // `ownFolder` (empty: the system's temporary folder). 0, or the errno of the failure.
    int Open(const QString& path, Mode mode, const QString& ownFolder = QString());
    // Asked while the commit waits for a pipe: true gives up the wait.
    void SetCancelCheck(std::function<bool()> cancelled) { m_cancelled = std::move(cancelled); }
    // Where the name led at Open, or what was refused there.
    const platform::WritePlace& Place() const { return m_place; }
    // Told while the commit writes into a pipe, after each piece the pipe took and once more when
    // it ends (whole or not): the bytes written into the pipe, those of them its reader has taken,
    // and the output's size.
    using PipeProgress =
        std::function<void(std::int64_t written, std::int64_t taken, std::int64_t size)>;
    void SetPipeProgress(PipeProgress progress) { m_pipeProgress = std::move(progress); }
    // What the job writes its output to.
    QFile& File() { return m_file; }
    // Gives the output its place; `path` becomes the name used. 0, or the errno of the failure
    // (a named regular file is then as it was). The temporary file is gone either way.
    int Commit(QString& path);
    void Discard();

private:
    // Makes the temporary file a file of the name in the output's folder: 0, EEXIST when the
    // name is taken, or another errno when the file system cannot link it.
    int LinkAs(const QByteArray& name);
    // Makes the output a new file of the name in the output's folder, never over one that exists:
    // linked, or copied where linking is not to be had. 0, EEXIST when the name is taken, or
    // another errno.
    int CreateAs(const QByteArray& name);
    int CommitNewOrInto(QString& path);
    int CommitNew(QString& path);
    // AppendOrNew without a file at the start.
    int CommitAppendOrNew();
    // Replace over a regular file, or where no file is: the output, under a hidden name beside
    // the file, is renamed over it.
    int CommitByRename();
    // The output written into what the name holds now: at its end (the appending modes), or over
    // it (Replace, New into a device or a pipe).
    int CommitInto();
    // How the named target is opened and written: the cancel check and the rule.
    OutputTarget::Rules TargetRules() const;
    // The output under a hidden name in the folder of the file it replaces: 0 or the errno.
    int NameBeside(QByteArray& hidden);
    // Writes the temporary file's bytes to the descriptor: 0 or the errno.
    int CopyTo(int target);

    QFile m_file;
    QString m_path;
    // The output's folder and name.
    platform::WritePlace m_place;
    // The temporary file's folder, and its hidden name there; empty for an unnamed one.
    int m_temporaryFolder = -1;
    QByteArray m_temporaryName;
    Mode m_mode = Mode::New;
    // Replace: the output is renamed over the named regular file (or takes the free name), rather
    // than written into what the name holds.
    bool m_byRename = false;
    std::function<bool()> m_cancelled;
    PipeProgress m_pipeProgress;
};
