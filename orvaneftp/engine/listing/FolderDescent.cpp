/*
 * Decides, one listing at a time, whether a recursive walk may go further down. Enter() charges
 * the listing to the walk's totals, tests the bounds, the depth and repetition in that order, and
 * on kEnter pushes a fingerprint that the matching Leave() pops. Leave() belongs only after
 * kEnter: a refusal pushes nothing, so a pop would then drop the parent folder.
 */
#include "orvaneftp/engine/listing/FolderDescent.h"

#include "orvaneftp/engine/listing/CSortedFileList.h"

#include <QCryptographicHash>

#include <algorithm>

QByteArray FolderDescent::Fingerprint(const CSortedFileList& listing)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    int position = 0;
    while (const CFileListItem* item = listing.GetNext(position)) {
        const QByteArray name = item->Name.toUtf8();
        const quint64 numbers[3] = {item->Size, item->Modified, item->IsFolder() ? 1u : 0u};
        hash.addData(name);
        // The zero byte ends the name so that it cannot run into the numbers after it; the
        // explicit length keeps it from being taken for an empty string.
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(numbers), sizeof numbers));
    }
    return hash.result();
}

FolderDescent::FolderDescent() : FolderDescent(Limits())
{
}

FolderDescent::FolderDescent(const Limits& limits)
    : m_limits(limits), m_started(std::chrono::steady_clock::now())
{
}

FolderDescent::Verdict FolderDescent::Enter(const CSortedFileList& listing)
{
    if (Ended())
        return kWalkEnded;
    // Counted before depth and repetition are tested, so folders refused for those still use up
    // the bounds. With a limit of 10000, the 10001st listing is the first one stopped.
    ++m_folders;
    m_entries += listing.Count();
    const auto elapsed = std::chrono::steady_clock::now() - m_started;
    if (m_folders > m_limits.folders)
        m_bound = QStringLiteral("%1 folders listed").arg(m_limits.folders);
    else if (m_entries > m_limits.entries)
        m_bound = QStringLiteral("%1 entries listed").arg(m_limits.entries);
    else if (elapsed > m_limits.time)
        m_bound = QStringLiteral("%1 seconds of listing")
                      .arg(std::chrono::duration_cast<std::chrono::seconds>(m_limits.time).count());
    if (Ended())
        return kWalkBound;
    if (Depth() >= kMaxDepth)
        return kTooDeep;
    // An empty folder leads nowhere: it repeats nothing (two missing local folders list alike).
    if (listing.Count() == 0) {
        // The empty placeholder keeps Leave() balanced and can never equal a 32-byte digest.
        m_path.emplace_back();
        return kEnter;
    }
    QByteArray print = Fingerprint(listing);
    // Only the way down is searched, so sibling folders with equal listings can be entered one
    // after the other.
    if (std::find(m_path.begin(), m_path.end(), print) != m_path.end())
        return kRepeated;
    m_path.push_back(std::move(print));
    return kEnter;
}

void FolderDescent::Leave()
{
    if (!m_path.empty())
        m_path.pop_back();
}

QString FolderDescent::RefusalText(Verdict verdict, const QString& folder) const
{
    if (verdict == kWalkBound)
        return QStringLiteral("Stopped the walk into sub-folders at folder %1: it reached its "
                              "bound of %2; the folders after it are left out")
            .arg(folder, m_bound);
    if (verdict == kWalkEnded || verdict == kEnter)
        return QString();
    if (verdict == kTooDeep)
        return QStringLiteral("Not entering folder %1: sub-folders are followed %2 levels deep at most")
            .arg(folder)
            .arg(kMaxDepth);
    return QStringLiteral("Not entering folder %1: it lists the same entries as a folder above it")
        .arg(folder);
}
