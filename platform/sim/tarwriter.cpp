#include "platform/sim/tarwriter.h"

#include <cstring>

namespace platform::sim
{

namespace
{

constexpr int kBlock = 512;
constexpr int kRecord = 20 * kBlock;

// Writes `value` as zero-padded octal digits filling `width` - 1 bytes,
// followed by a NUL, at `field`.
void octal(char *field, int width, qint64 value)
{
    const QByteArray digits = QByteArray::number(value, 8).rightJustified(width - 1, '0');
    std::memcpy(field, digits.constData(), size_t(width - 1));
    field[width - 1] = '\0';
}

QByteArray header(const QByteArray &name, qint64 size, qint64 mtime)
{
    char h[kBlock] = {};
    std::memcpy(h, name.constData(), size_t(name.size())); // name[100]
    octal(h + 100, 8, 0644);                               // mode
    octal(h + 108, 8, 0);                                  // uid
    octal(h + 116, 8, 0);                                  // gid
    octal(h + 124, 12, size);                              // size
    octal(h + 136, 12, mtime);                             // mtime
    std::memset(h + 148, ' ', 8);                          // checksum, counted as spaces
    h[156] = '0';                                          // regular file
    std::memcpy(h + 257, "ustar", 6);                      // magic with its NUL
    std::memcpy(h + 263, "00", 2);                         // version
    std::memcpy(h + 265, "root", 4);                       // uname
    std::memcpy(h + 297, "root", 4);                       // gname
    unsigned sum = 0;
    for (int i = 0; i < kBlock; ++i)
        sum += static_cast<unsigned char>(h[i]);
    octal(h + 148, 7, sum); // six digits and a NUL; the space after stays
    return QByteArray(h, kBlock);
}

} // namespace

QByteArray tarArchive(const QList<QPair<QString, QByteArray>> &files, const QDateTime &mtime)
{
    QByteArray archive;
    const qint64 seconds = qMax<qint64>(0, mtime.toSecsSinceEpoch());
    for (const auto &file : files) {
        const QByteArray name = file.first.toUtf8();
        if (name.isEmpty() || name.size() > 100)
            return QByteArray();
        archive += header(name, file.second.size(), seconds);
        archive += file.second;
        archive += QByteArray((kBlock - file.second.size() % kBlock) % kBlock, '\0');
    }
    archive += QByteArray(2 * kBlock, '\0'); // end of archive
    archive += QByteArray((kRecord - archive.size() % kRecord) % kRecord, '\0');
    return archive;
}

} // namespace platform::sim
