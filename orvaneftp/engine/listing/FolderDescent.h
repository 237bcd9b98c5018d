#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class CSortedFileList;

// The folders a walk into sub-folders has entered, from its top down. A folder is not entered
// when the walk is already kMaxDepth folders deep, nor when its listing is the listing of a
// folder on the way down to it: a folder that lists itself (a server's loop, a symbolic link
// to a folder above) would lead the walk on for ever. An empty folder repeats nothing.
class FolderDescent
{
public:
    static constexpr int kMaxDepth = 64;

    enum Verdict { kEnter, kTooDeep, kRepeated };

    // Whether the folder with this listing may be entered where the walk stands; kEnter enters
    // it, and Leave() goes back up.
    Verdict Enter(const CSortedFileList& listing);
    void Leave();
    int Depth() const { return int(m_path.size()); }

    // The log line of a folder that is not entered.
    static QString RefusalText(Verdict verdict, const QString& folder);

private:
    static QByteArray Fingerprint(const CSortedFileList& listing);

    std::vector<QByteArray> m_path;
};
