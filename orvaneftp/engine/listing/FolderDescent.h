#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <vector>

class CSortedFileList;

// The folders a walk into sub-folders has entered, from its top down. A folder is not entered
// when the walk is already kMaxDepth folders deep, nor when its listing is the listing of a
// folder on the way down to it: a folder that lists itself (a server's loop, a symbolic link
// to a folder above) would lead the walk on for ever. An empty folder repeats nothing.
//
// The whole walk is bounded too, in breadth: the folders it lists, the entries they hold and its
// time. A server whose every folder lists new folders would otherwise keep it going for ever.
// Once a bound is reached no folder is entered any more: the first refusal says where the walk
// stopped, the later ones are silent.
class FolderDescent
{
public:
    static constexpr int kMaxDepth = 64;

    struct Limits
    {
        int folders = 10000;
        qint64 entries = 1000000;
        std::chrono::seconds time = std::chrono::hours(1);
    };

    enum Verdict { kEnter, kTooDeep, kRepeated, kWalkBound, kWalkEnded };

    FolderDescent();
    explicit FolderDescent(const Limits& limits);

    // Whether the folder with this listing may be entered where the walk stands; kEnter enters
    // it, and Leave() goes back up.
    Verdict Enter(const CSortedFileList& listing);
    void Leave();
    int Depth() const { return int(m_path.size()); }
    // Whether a bound of the whole walk was reached.
    bool Ended() const { return !m_bound.isEmpty(); }

    // The log line of a folder that is not entered; empty when there is nothing more to say.
    QString RefusalText(Verdict verdict, const QString& folder) const;

private:
    static QByteArray Fingerprint(const CSortedFileList& listing);

    std::vector<QByteArray> m_path;
    Limits m_limits;
    std::chrono::steady_clock::time_point m_started;
    int m_folders = 0;
    qint64 m_entries = 0;
    // Which bound ended the walk.
    QString m_bound;
};
