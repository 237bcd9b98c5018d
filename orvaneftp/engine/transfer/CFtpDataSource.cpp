/*
 * Builds a file list as one byte block that grows as files are added. The first successful add
 * fixes the list's format, and files of the other kind are refused from then on. A refused add
 * leaves the list as it was. Rendering hands out only the used part of the block, and the drop
 * effect is that of the last file added.
 */
#include "orvaneftp/engine/transfer/CFtpDataSource.h"

#include <algorithm>
#include <cstring>

namespace {

// Lowest byte first, whatever the machine: 0x64 is stored as 64 00 00 00.
void SourcePutWord(QByteArray& block, int offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        block[offset + i] = char((value >> (8 * i)) & 0xFF);
}

uint32_t SourceWord(const QByteArray& block, int offset)
{
    uint32_t value = 0;
    // Without the cast to uint8_t, a byte from 0x80 up could be sign-extended and spoil the higher
    // bytes.
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t(block[offset + i])) << (8 * i);
    return value;
}

// The text into a zero-padded field; false when it (with its zero) does not fit.
bool SourcePutText(QByteArray& block, int offset, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // At most 259 bytes fit, since the closing zero needs one. A zero inside the text would end it
    // early for a reader.
    if (bytes.size() >= CFtpDataSource::kTextField || bytes.contains('\0'))
        return false;
    std::memset(block.data() + offset, 0, CFtpDataSource::kTextField);
    std::memcpy(block.data() + offset, bytes.constData(), size_t(bytes.size()));
    return true;
}

} // namespace

bool CFtpDataSource::AddLocalFile(const QString& path, uint32_t dropEffect)
{
    if (m_format == kFtpDropFiles)
        return false;
    const QByteArray bytes = path.toUtf8();
    if (bytes.isEmpty() || bytes.contains('\0'))
        return false;
    const int length = int(bytes.size());
    if (m_format == kNone) {
        // 22 is the 20-byte header, the path's own zero and the zero that ends the list.
        m_block = QByteArray(std::max(length + 22, 4096), '\0');
        m_format = kHdrop;
        // m_used counts the list's final zero, so each path starts at m_used - 1 and overwrites
        // it. A first path of 6 bytes fills 20 to 25, its zeros go to 26 and 27, and m_used
        // becomes 28.
        m_used = kHdropHeader + 1;
    } else if (m_used + length + 1 > m_block.size()) {
        m_block.resize(m_block.size() + std::max(length + 1, 4096), '\0');
    }
    SourcePutWord(m_block, 0, kHdropHeader);
    std::memcpy(m_block.data() + m_used - 1, bytes.constData(), size_t(length));
    m_block[m_used - 1 + length] = '\0';
    m_block[m_used + length] = '\0';
    m_used += length + 1;
    m_dropEffect = dropEffect;
    return true;
}

bool CFtpDataSource::AddRemoteFile(const QString& sessionName, const QString& host,
                                   const QString& path, uint32_t sizeLow, uint32_t sizeHigh,
                                   uint32_t attributes, uint64_t modified, bool timeKnown,
                                   uint32_t dropEffect)
{
    if (m_format == kHdrop)
        return false;
    QByteArray record(kRecordSize, '\0');
    if (!SourcePutText(record, 72, path))
        return false;
    if (m_format == kNone) {
        // Built aside and kept only when both names fit. The session name lies at 4 and the host
        // at 264, so the records start at 524.
        QByteArray block(4096, '\0');
        if (!SourcePutText(block, 4, sessionName) || !SourcePutText(block, 4 + kTextField, host))
            return false;
        m_block = block;
        m_format = kFtpDropFiles;
        m_used = kListHeader;
    }
    // One step of 4096 is enough, as a record takes 332 bytes.
    if (m_used + kRecordSize > m_block.size())
        m_block.resize(m_block.size() + 4096, '\0');
    SourcePutWord(record, 0, timeKnown ? kFlagsValid | kFlagTimeValid : kFlagsValid);
    SourcePutWord(record, 36, attributes);
    SourcePutWord(record, 56, uint32_t(modified & 0xFFFFFFFFu));
    SourcePutWord(record, 60, uint32_t(modified >> 32));
    SourcePutWord(record, 64, sizeHigh);
    SourcePutWord(record, 68, sizeLow);
    // The first word counts the records and so places the next one: with one stored, it goes to
    // 524 + 332 = 856.
    const uint32_t count = SourceWord(m_block, 0);
    std::memcpy(m_block.data() + kListHeader + kRecordSize * int(count), record.constData(),
                kRecordSize);
    SourcePutWord(m_block, 0, count + 1);
    m_used += kRecordSize;
    m_dropEffect = dropEffect;
    return true;
}

QByteArray CFtpDataSource::RenderData(Format format) const
{
    if (format == kNone || format != m_format)
        return {};
    // The block is allocated in larger steps, so its unused tail is cut off.
    return m_block.left(m_used);
}

QByteArray CFtpDataSource::RenderDropEffect() const
{
    QByteArray effect(4, '\0');
    SourcePutWord(effect, 0, m_dropEffect);
    return effect;
}
