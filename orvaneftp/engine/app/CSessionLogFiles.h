#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTimer>

#include <array>
#include <memory>

class COrvaneftpApp;

// The sessions' log files: one numbered file of the Log folder per session slot while the slot is
// connected or runs a script. The first line names the session; every further line is a line the
// session logged, each with the local time "YYYY/MM/DD HH:MM:SS  " before it and CR LF after it.
// Lines go to the file in one write of whole lines within a fifth of a second: a transfer of many
// files logs many lines a second.
class CSessionLogFiles
{
public:
    static constexpr int kSlots = 10;

    explicit CSessionLogFiles(COrvaneftpApp& app);
    ~CSessionLogFiles();
    CSessionLogFiles(const CSessionLogFiles&) = delete;
    CSessionLogFiles& operator=(const CSessionLogFiles&) = delete;

    // Closes the slot's log, creates the next numbered file and writes the session line. A file
    // that cannot be created leaves the slot without a log: false, with the text that says why
    // (none when the run has no Log folder, which the user was told at start).
    bool Open(int slot, const QString& sessionName, QString& failure);
    void Write(const QString& text, int slot);
    // Closes the slot's log, its lines written first.
    void Close(int slot);
    // Writes out the lines every open log holds.
    void Flush();
    bool IsOpen(int slot) const;
    QString FileName(int slot) const;

    // The stamp before a line.
    static QString Stamp(const QDateTime& local);

private:
    // The stamp of the current second: made once a second, not for every line.
    const QString& CurrentStamp();
    void FlushSlot(int slot);

    COrvaneftpApp& m_app;
    std::array<std::unique_ptr<QFile>, kSlots> m_files;
    // Each slot's lines not yet in its file.
    std::array<QByteArray, kSlots> m_pending;
    QTimer m_flushTimer;
    qint64 m_stampSecond = -1;
    QString m_stamp;
};
