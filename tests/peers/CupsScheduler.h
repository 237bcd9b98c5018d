#pragma once
// A private CUPS scheduler for the printing tests: cupsd in the foreground on a free port of
// 127.0.0.1, with its own configuration, spool, logs and state in a temporary folder (the
// system's /etc/cups and /var/spool/cups are not touched), and queues whose device is a file, so
// a test can compare what it printed with what the queue wrote.
//
// While it runs, CUPS_SERVER in this process's environment points at it: lp, lpstat, lpadmin and
// libcups in the code under test find it there. The previous value comes back when it stops.
//
// Usage in a test's SetUp:
//     REQUIRE_PEER(CupsScheduler::missing());
//     ASSERT_TRUE(cups.start()) << cups.describe().toStdString();
//     ASSERT_TRUE(cups.addQueue("testq")) << cups.describe().toStdString();

#include "tests/peers/PeerProcess.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <optional>

class CupsScheduler
{
public:
    // The queues' default paper source and the other one of their PPD, as the PPD names them
    // and as a user sees them.
    static constexpr char kDefaultBin[] = "Tray1";
    static constexpr char kDefaultBinText[] = "Tray 1";
    static constexpr char kOtherBin[] = "Manual";
    static constexpr char kOtherBinText[] = "Manual Feed";

    CupsScheduler() = default;
    ~CupsScheduler() { stop(); }
    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    // Why the scheduler cannot run here ("cupsd (package cups-daemon) is not installed"), or an
    // empty text.
    static QString missing();

    // A PPD whose one filter copies every job unchanged (raw, PDF, PostScript and text jobs land
    // in the device file byte for byte), with A4 paper and two paper sources (the bins above).
    // The filter is in the scheduler's folder: available once start() made it.
    QByteArray passThroughPpd() const;

    // Writes the configuration, starts cupsd and waits until it answers; sets CUPS_SERVER.
    bool start();
    // SIGTERM, waits for its end and restores CUPS_SERVER. Also done by the destructor.
    void stop();
    bool running() const { return m_cupsd.running(); }

    unsigned port() const { return m_port; }
    // "127.0.0.1:PORT", the value of CUPS_SERVER while it runs.
    QString server() const;

    // Adds an enabled queue that accepts jobs and writes them to outputFile(name), with the PPD
    // (the pass-through PPD when empty).
    bool addQueue(const QString& name, const QByteArray& ppd = QByteArray());
    // The file the queue's device writes (created by cupsd as root, mode 0600).
    QString outputFile(const QString& queue) const;
    // The queue's output so far; nothing when the file does not exist.
    QByteArray output(const QString& queue) const;

    // The text of the queue's output read as a PDF (pdftotext -layout, package poppler-utils),
    // or nothing when it is no PDF or cannot be read (the reason goes to describe()).
    std::optional<QString> pdfText(const QString& queue);

    // Waits until the queue has no job left that is not completed, cancelled or aborted.
    bool waitUntilIdle(const QString& queue, std::uint32_t timeoutMs = PeerProcess::kDeadlineMs);
    // Runs a CUPS client program (lp, lpstat, cancel, ...) against the scheduler; its output, or
    // nothing when it failed (its errors then go to describe()).
    std::optional<QByteArray> client(const QString& program, const QStringList& arguments);

    // The attributes of the queue's newest job as the scheduler holds them, each as its first
    // value in text.
    QMap<QString, QString> newestJobAttributes(const QString& queue) const;

    // The scheduler's state, the last client failure and the end of its error log, for failure
    // messages.
    QString describe();

private:
    QString path(const QString& name) const { return m_folder->filePath(name); }
    bool writeFile(const QString& name, const QByteArray& contents) const;
    bool prepareFolder();
    bool answers();

    std::optional<QTemporaryDir> m_folder;
    PeerProcess m_cupsd;
    unsigned m_port = 0;
    QString m_failure;
    // CUPS_SERVER before start(), to restore it.
    bool m_hadServer = false;
    QByteArray m_previousServer;
    bool m_serverSet = false;
};
