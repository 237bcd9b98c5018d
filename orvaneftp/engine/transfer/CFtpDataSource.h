#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// A list of files for a drag, a clipboard copy or a transfer: local paths in the shell's
// CF_HDROP form, or remote files in the private form "FTP_Dropfiles" (FtpDropList reads both).
// Texts are UTF-8. A text that does not fit its field is refused, never cut.
class CFtpDataSource
{
public:
    enum Format { kNone = 0, kHdrop = 15, kFtpDropFiles = 0xC000 };
    static constexpr const char* kFtpDropFilesName = "FTP_Dropfiles";
    static constexpr const char* kPreferredDropEffectName = "Preferred DropEffect";
    static constexpr uint32_t kDropCopy = 1;
    static constexpr uint32_t kDropMove = 2;

    // Block layouts.
    static constexpr int kHdropHeader = 20;
    static constexpr int kTextField = 260;
    static constexpr int kListHeader = 524;
    static constexpr int kRecordSize = 332;
    static constexpr uint32_t kFlagsValid = 0x44;
    static constexpr uint32_t kFlagTimeValid = 0x20;

    bool AddLocalFile(const QString& path, uint32_t dropEffect);
    bool AddRemoteFile(const QString& sessionName, const QString& host, const QString& path,
                       uint32_t sizeLow, uint32_t sizeHigh, uint32_t attributes,
                       uint64_t modified, bool timeKnown, uint32_t dropEffect);

    // The list's bytes (as many as are used), or the 4-byte drop effect for its format name;
    // empty for any other format.
    QByteArray RenderData(Format format) const;
    QByteArray RenderDropEffect() const;
    Format ListFormat() const { return m_format; }
    uint32_t DropEffect() const { return m_dropEffect; }

private:
    QByteArray m_block;
    int m_used = 0;
    Format m_format = kNone;
    uint32_t m_dropEffect = kDropCopy;
};
